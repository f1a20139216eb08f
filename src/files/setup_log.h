// The setup log: time-stamped lines into a log file in the temporary folder
// and, while it is attached, into the setup window's message list.
#pragma once

#include "base/text.h"
#include "files/log.h"

// What the log needs of the message list: trim to the newest lines, add one.
class LineSink {
 public:
  virtual void Trim(int keep) = 0;
  virtual void AddLine(const char* line) = 0;

 protected:
  ~LineSink() = default;
};

// What the log needs of the message box.
class NoticeSink {
 public:
  virtual void ShowNotice(const char* text) = 0;

 protected:
  ~NoticeSink() = default;
};

// The log file may grow to this size; a larger file is left for the next name.
inline constexpr unsigned long long LogFileLimit = 10485760;
inline constexpr int LogFileNames = 1000;

// The n-th log file name: base.log, base1.log, base2.log, ... Returns false
// when the name does not fit.
bool LogFileName(const char* folder, const char* baseName, int n, Text& name);

class SetupLog : public Log {
 public:
  SetupLog() = default;
  ~SetupLog() override;
  SetupLog(const SetupLog&) = delete;
  SetupLog& operator=(const SetupLog&) = delete;

  void LogError(const char* text) override;
  void LogMessage(const char* text) override;
  void LogToFile(const char* text) override;
  void WriteRaw(const char* text) override;
  void ShowMessage(const char* text) override;

  // Opens the log file in folder and makes this log CurrentLog; without a
  // usable file name the log still feeds the message list.
  void OpenLogFile(const char* folder);
  // Closes the file and makes SilentLog current again.
  void CloseLogFile();
  void SetMessageList(LineSink* list) { messageList = list; }
  void SetNoticeBox(NoticeSink* box) { noticeBox = box; }
  const char* FileName() const { return fileName.c_str(); }
  bool HasFile() const { return file != nullptr; }

 private:
  void WriteLine(const char* text, bool toList);

  void* file = nullptr;  // platform file handle of the log, null when none
  Text fileName;
  NoticeSink* noticeBox = nullptr;
  LineSink* messageList = nullptr;
};

// The user's date order and separator, with the fallback where unreadable.
DateFormat UserDateFormat();
