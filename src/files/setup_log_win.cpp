#include "base/windows_api.h"
#include "files/setup_log.h"

#include <cstring>

#include "files/paths.h"
#include "files/working_folders.h"

DateFormat UserDateFormat() {
  char order[8] = "";
  char separator[8] = "";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, sizeof order) == 0 ||
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator) == 0)
    return DateFormat{};
  if (order[0] < '0' || order[0] > '2' || order[1] != 0) return DateFormat{};
  return MakeDateFormat(order[0] - '0', separator[0]);
}

SetupLog::~SetupLog() { CloseLogFile(); }

void SetupLog::OpenLogFile(const char* folder) {
  CloseLogFile();
  CurrentLog = this;
  for (int n = 0; n < LogFileNames; ++n) {
    if (!LogFileName(folder, ExeBaseName.c_str(), n, fileName)) break;
    // The temporary folder belongs to the user, who may have put a link
    // where the log goes; an elevated setup appending to what it points to
    // would write into files the user cannot write. The name is opened as
    // what it is (a link opens as the link), and a link of any kind, a
    // second hard link included, means: take the next name.
    HANDLE handle = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;  // locked by another program: next name
    LARGE_INTEGER size;
    LARGE_INTEGER end = {};
    if (OpenedAsNamed(handle, fileName.c_str()) && GetFileSizeEx(handle, &size) &&
        size.QuadPart < LONGLONG(LogFileLimit) && SetFilePointerEx(handle, end, nullptr, FILE_END)) {
      file = handle;
      return;
    }
    CloseHandle(handle);
  }
  fileName.clear();
}

void SetupLog::CloseLogFile() {
  if (file) CloseHandle(static_cast<HANDLE>(file));
  file = nullptr;
  if (CurrentLog == this) CurrentLog = &SilentLog;
}

void SetupLog::WriteLine(const char* text, bool toList) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LocalTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  char line[MessageCapacity + 40];
  std::size_t length = FormatLogLine(line, sizeof line - 2, time, UserDateFormat(), text);
  if (toList && messageList) {
    messageList->Trim(500);
    messageList->AddLine(line);
  }
  if (!file) return;
  line[length] = '\r';
  line[length + 1] = '\n';
  // One write per line; a failed write is ignored.
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(file), line, DWORD(length + 2), &written, nullptr);
}

void SetupLog::LogError(const char* text) {
  WriteLine(text, true);
  throw AbortException{};
}

void SetupLog::LogMessage(const char* text) { WriteLine(text, true); }

void SetupLog::LogToFile(const char* text) { WriteLine(text, false); }

void SetupLog::WriteRaw(const char* text) {
  if (!file) return;
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(file), text, DWORD(std::strlen(text)), &written, nullptr);
}

void SetupLog::ShowMessage(const char* text) {
  if (noticeBox) noticeBox->ShowNotice(text);
}
