#include "tool_log.h"

#include <cstdio>

#include "ansi_text.h"

namespace {

ToolLog* activeLog = nullptr;
int printedErrors = 0;

}  // namespace

ToolLog::ToolLog() : previous(CurrentLog) {
  CurrentLog = this;
  activeLog = this;
}

ToolLog::~ToolLog() {
  CurrentLog = previous;
  activeLog = nullptr;
}

void SetErrorPlace(std::string place) {
  if (activeLog) activeLog->SetPlace(std::move(place));
}

void ToolLog::LogError(const char* text) {
  PrintError(place + AnsiToUtf8(text));
  throw AbortException{};
}

void ToolLog::LogMessage(const char* text) { std::printf("%s\n", AnsiToUtf8(text).c_str()); }

void Fail(std::string text) { throw ToolError{std::move(text)}; }

int PrintedErrors() { return printedErrors; }

void PrintError(const std::string& text) {
  ++printedErrors;
  std::fflush(stdout);
  std::fprintf(stderr, "makesetup: %s\n", text.c_str());
}
