// Start-up under Wine: the real setup.exe with an installer's package against
// trivial_popup.exe beside this program (setup.exe's imports, one WS_POPUP
// window painted grey), launched alternately under the same warm Wine
// server. Each launch is timed from CreateProcess until a visible top-level
// window of the new process exists; then the process is ended and awaited.
// Prints the medians and their ratio (setup / trivial). A measurement, not a
// test.
// Run: scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_startup_bench.exe [INSTALLER [ROUNDS]]
// (default installer: the setup window tests' full.exe, built by their
// fixture win.setup_window_packages).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include "support/bench_timing.h"

namespace {

struct Search {
  DWORD process;
  HWND window;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && IsWindowVisible(window)) {
    search->window = window;
    return FALSE;
  }
  return TRUE;
}

// Seconds from CreateProcess to the first visible window of the process; a
// negative value when it failed or showed nothing within 30 seconds.
double TimeLaunch(const std::string& commandLine) {
  std::string command = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  double start = Seconds();
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  double elapsed = -1;
  Search search{process.dwProcessId, nullptr};
  while (Seconds() - start < 30) {
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
    if (search.window) {
      elapsed = Seconds() - start;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    Sleep(0);
  }
  // The setup would ask before closing: both programs are ended the same way.
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string installer = argc > 1 ? argv[1] : WINDOW_PACKAGES "\\full.exe";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder = self;
  folder.erase(folder.rfind('\\') + 1);
  std::string popup = "\"" + folder + "trivial_popup.exe\"";
  std::string setup = "\"" + installer + "\"";

  // One launch of each first, so that both start from a warm server and cache.
  TimeLaunch(popup);
  if (TimeLaunch(setup) < 0) {
    std::printf("%s showed no window\n", installer.c_str());
    return 1;
  }
  std::vector<double> popups, setups;
  for (int round = 0; round < rounds; ++round) {
    double first = TimeLaunch(round % 2 == 0 ? popup : setup);
    double second = TimeLaunch(round % 2 == 0 ? setup : popup);
    popups.push_back(round % 2 == 0 ? first : second);
    setups.push_back(round % 2 == 0 ? second : first);
  }
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) ratios.push_back(setups[round] / popups[round]);
  std::printf("%d alternating launches each, until the first visible window:\n", rounds);
  std::printf("trivial popup:  median %7.1f ms\n", Median(popups) * 1e3);
  std::printf("setup.exe:      median %7.1f ms  (%s)\n", Median(setups) * 1e3, installer.c_str());
  std::printf("ratio of the medians setup / trivial: %.2f\n", Median(setups) / Median(popups));
  std::printf("median of the per-round ratios:       %.2f\n", Median(ratios));
  return 0;
}
