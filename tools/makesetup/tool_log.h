// makesetup's log and its one way to fail.
//
// The setup's reader and file layer report through the Log; here an error
// becomes one line on stderr ("makesetup: " and, while one is set, the place
// it concerns, such as the manifest line), then the abort ends the command
// with exit status 1. The tool's own checks throw ToolError the same way.
#pragma once

#include <string>

#include "files/log.h"

class ToolLog : public Log {
 public:
  ToolLog();
  ~ToolLog() override;

  void LogError(const char* text) override;
  void LogMessage(const char* text) override;
  void LogToFile(const char* text) override {}
  void ShowMessage(const char* text) override { LogMessage(text); }

  // Prefixes the next error lines, e.g. "demo.toml:12: ".
  void SetPlace(std::string place) { this->place = std::move(place); }

 private:
  std::string place;
  Log* previous;
};

// A failure of the tool itself; what() is the complete line without the
// "makesetup: " prefix.
struct ToolError {
  std::string text;
};

[[noreturn]] void Fail(std::string text);
// The place that prefixes the active ToolLog's error lines; "" for none.
void SetErrorPlace(std::string place);
// Prints "makesetup: text" on stderr.
void PrintError(const std::string& text);
// How many error lines have been printed so far.
int PrintedErrors();
