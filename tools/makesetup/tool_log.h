// makesetup's log and its ways to fail.
//
// The setup's reader and file layer report through the Log in German; here
// each of their lines becomes one English line on stderr ("makesetup: ", the
// place it concerns while one is set, such as "demo.toml:12: ", then the
// text), and the abort ends the command with exit status 1. A refusal of the
// setup's package reader keeps the setup's own German reason, quoted. The
// tool's own checks throw ToolError: Fail for a failed command (status 1),
// FailUsage for a command line that cannot be carried out (status 2).
#pragma once

#include <string>

#include "files/log.h"

// The exit statuses of every command.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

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
  // Messages that name the file `hidden` name `shown` instead (a temporary
  // output is reported under the name the user gave).
  void SetAlias(std::string hidden, std::string shown);
  const std::string& Place() const { return place; }

 private:
  std::string place;
  std::string hidden;
  std::string shown;
  Log* previous;
};

// A failure of the tool itself; text is the complete line without the
// "makesetup: " prefix.
struct ToolError {
  std::string text;
  bool usage = false;  // the command line is wrong: exit status 2
};

[[noreturn]] void Fail(std::string text);
[[noreturn]] void FailUsage(std::string text);
// The place that prefixes the active ToolLog's error lines; "" for none.
void SetErrorPlace(std::string place);
// See ToolLog::SetAlias; an empty hidden name ends the alias.
void SetErrorAlias(std::string hidden, std::string shown);
std::string ErrorPlace();
// Prints "makesetup: text" on stderr.
void PrintError(const std::string& text);
// Prints "makesetup: warning: text" on stderr.
void PrintWarning(const std::string& text);
// How many error lines have been printed so far.
int PrintedErrors();
