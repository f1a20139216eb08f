// A log for tests: records every line by kind and becomes CurrentLog for its
// lifetime. Errors are recorded and then raise the abort like the setup log.
#pragma once

#include <string>
#include <vector>

#include "files/log.h"

class CaptureLog : public Log {
 public:
  CaptureLog() : previous(CurrentLog) { CurrentLog = this; }
  ~CaptureLog() override { CurrentLog = previous; }

  void LogError(const char* text) override {
    errors.push_back(text);
    lines.push_back(text);
    throw AbortException{};
  }
  void LogMessage(const char* text) override {
    messages.push_back(text);
    lines.push_back(text);
  }
  void LogToFile(const char* text) override { fileOnly.push_back(text); }
  void WriteRaw(const char* text) override { raw += text; }
  void ShowMessage(const char* text) override { shown.push_back(text); }

  void Clear() {
    errors.clear();
    messages.clear();
    lines.clear();
    fileOnly.clear();
    shown.clear();
    raw.clear();
  }

  std::vector<std::string> errors;
  std::vector<std::string> messages;
  std::vector<std::string> lines;  // errors and messages in order
  std::vector<std::string> fileOnly;
  std::vector<std::string> shown;
  std::string raw;

 private:
  Log* previous;
};
