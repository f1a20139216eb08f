/*
 * Wraps process, file and naming calls of the platform for tests and reports failure through the
 * return value: -1, false or an empty string. ReadLines builds on ReadWholeFile, so a file that
 * cannot be opened and an empty one both yield no lines.
 */
#include "support/win_helpers.h"

#include "base/windows_api.h"

std::string UserTempFolder() {
  char path[MAX_PATH + 1] = "";
  DWORD length = GetTempPathA(sizeof path, path);
  std::string folder(path, length);
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

int RunAndWait(const std::string& program, const std::string& arguments,
               unsigned timeoutMilliseconds) {
  // The quotes keep a program path with spaces together as the first argument. The string is not
  // const because CreateProcess takes a writable command line.
  std::string commandLine = "\"" + program + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return -1;
  CloseHandle(process.hThread);
  DWORD code = DWORD(-1);
  // A program still running at the limit is ended, so that it does not outlive the test; the
  // caller gets -1, not the exit code 1 set here.
  if (WaitForSingleObject(process.hProcess, timeoutMilliseconds) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return -1;
  }
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return int(code);
}

std::string ReadWholeFile(const std::string& path) {
  // Sharing for writing lets a file be read while another process still has it open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes = ReadWholeFile(path);
  std::size_t start = 0;
  // "a\r\nb" gives two lines, and so does "a\r\nb\r\n", because start then equals the size and no
  // empty last line is added. A lone LF stays inside its line.
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A write that stored fewer bytes than asked counts as failed too.
  return ok && written == bytes.size();
}

std::string UniqueName(const std::string& stem) {
  return stem + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
}
