// What the benchmarks under Wine share: the clock, the median of rounds,
// the time of one piece of work, and a command run to its end (the peers
// they compare against are commands of cmd.exe).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/windows_api.h"

inline double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Work>
double Time(Work work) {
  double start = Seconds();
  work();
  return Seconds() - start;
}

// Runs the command line in folder (nullptr: this process's folder) without
// a window and waits for it; whether it ended with status 0.
inline bool RunCommand(std::string command, const char* folder = nullptr) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}
