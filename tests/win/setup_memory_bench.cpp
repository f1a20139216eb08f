// Peak memory under Wine: the real setup.exe installing a package of 1 GiB
// through its window (a real click on "Installieren", the run until its
// notice box) against trivial_popup.exe beside it, a program with setup.exe's
// imports that opens one WS_POPUP window and paints it. The peak is the process's
// PeakWorkingSetSize, which Wine takes from the kernel's VmHWM of the
// process. After each install the installation is removed through
// "Entfernen", so that every round installs anew. Prints the peaks, their
// medians and the setup's own share (setup - trivial). A measurement, not a
// test.
// Run: cmake --build BUILD --target memory_package (makes BUILD/memory_package/memory.exe), then
//      scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_memory_bench.exe [INSTALLER [ROUNDS]]
// on a display of its own (the clicks are real input).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include <psapi.h>

#include "setup/setup_window.h"
#include "support/bench_timing.h"
#include "support/ui_input.h"
#include "support/window_waits.h"

namespace {

double PeakMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return -1;
  return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

struct Launched {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
};

Launched Launch(const std::string& commandLine, const char* className) {
  Launched launched;
  std::string command = commandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &launched.process))
    return launched;
  launched.window = WaitForWindow(launched.process.dwProcessId, className, 30000);
  return launched;
}

void End(Launched& launched) {
  if (!launched.process.hProcess) return;
  TerminateProcess(launched.process.hProcess, 1);
  WaitForSingleObject(launched.process.hProcess, 10000);
  CloseHandle(launched.process.hThread);
  CloseHandle(launched.process.hProcess);
  launched = Launched{};
}

// The trivial popup's peak once its window is up and painted.
double PopupPeak(const std::string& popup) {
  Launched launched = Launch(popup, "TrivialPopup");
  if (!launched.window) {
    End(launched);
    return -1;
  }
  Sleep(500);
  double peak = PeakMiB(launched.process.hProcess);
  End(launched);
  return peak;
}

int CentreX(std::uint16_t id) {
  for (const DialogRecord& record : SetupWindowTemplate)
    if (record.id == id) return record.x + record.w / 2;
  return 0;
}

int ButtonY() {
  for (const DialogRecord& record : SetupWindowTemplate)
    if (record.id == MainButtonId) return record.y + record.h / 2;
  return 0;
}

// Clicks a button of the setup window: its template place, moved up by what
// the window is shorter than the template (groups that the package hides).
void ClickButton(HWND window, std::uint16_t id) {
  RECT outer;
  GetWindowRect(window, &outer);
  const int shorter = SetupWindowTemplate[0].h - (outer.bottom - outer.top - 4);
  ClickAt(outer.left + 2 + CentreX(id), outer.top + 2 + ButtonY() - shorter);
}

// Waits for the run's notice box (up to ten minutes) and closes it with Enter.
bool DismissNotice(DWORD process) {
  HWND notice = WaitForWindow(process, "MyDialog", 600000);
  if (!notice) return false;
  SetForegroundWindow(notice);
  TypeKey(VK_RETURN);
  return WaitUntilGone(process, "MyDialog");
}

// The setup's peak over an installation of the whole package; removes the
// installation afterwards. Negative when a step did not happen.
double SetupPeak(const std::string& installer, double& afterStart, double& seconds) {
  Launched launched = Launch("\"" + installer + "\"", "MyApp");
  if (!launched.window) {
    End(launched);
    return -1;
  }
  Sleep(500);
  afterStart = PeakMiB(launched.process.hProcess);
  MoveMouseTo(5, 5);
  const DWORD clicked = GetTickCount();
  ClickButton(launched.window, MainButtonId);  // "Installieren"
  HWND notice = WaitForWindow(launched.process.dwProcessId, "MyDialog", 600000);
  seconds = (GetTickCount() - clicked) / 1000.0;
  if (!notice || !DismissNotice(launched.process.dwProcessId)) {
    End(launched);
    return -2;
  }
  double peak = PeakMiB(launched.process.hProcess);
  ClickButton(launched.window, RemoveButtonId);  // "Entfernen"
  bool removed = DismissNotice(launched.process.dwProcessId);
  End(launched);
  return removed ? peak : -3;
}

}  // namespace

int main(int argc, char** argv) {
  std::string installer = argc > 1 ? argv[1] : MEMORY_PACKAGE "\\memory.exe";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder = self;
  folder.erase(folder.rfind('\\') + 1);
  std::string popup = "\"" + folder + "trivial_popup.exe\"";
  if (GetFileAttributesA(installer.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("%s not found (cmake --build BUILD --target memory_package)\n", installer.c_str());
    return 1;
  }

  std::vector<double> popups, setups, starts;
  for (int round = 0; round < rounds; ++round) {
    double popupPeak = PopupPeak(popup);
    double afterStart = 0, seconds = 0;
    double setupPeak = SetupPeak(installer, afterStart, seconds);
    std::printf("round %d: trivial popup %.1f MiB, setup.exe at its window %.1f MiB, "
                "after the installation (%.1f s) %.1f MiB\n",
                round + 1, popupPeak, afterStart, seconds, setupPeak);
    if (popupPeak < 0 || setupPeak < 0) {
      std::printf("a step failed (%.0f)\n", setupPeak < 0 ? setupPeak : popupPeak);
      return 1;
    }
    popups.push_back(popupPeak);
    setups.push_back(setupPeak);
    starts.push_back(afterStart);
  }
  std::printf("peak working set (VmHWM), medians of %d rounds:\n", rounds);
  std::printf("trivial popup:                 %6.1f MiB\n", Median(popups));
  std::printf("setup.exe at its window:       %6.1f MiB\n", Median(starts));
  std::printf("setup.exe over the install:    %6.1f MiB  (%s)\n", Median(setups), installer.c_str());
  std::printf("setup's own share (install - trivial): %.1f MiB\n", Median(setups) - Median(popups));
  return 0;
}
