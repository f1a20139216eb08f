// The window during a 1 GiB installation and its removal under Wine: the
// setup window of this process runs them from its buttons, while a watcher
// thread sends the window a message every few milliseconds and times each
// answer (SendMessageTimeout, waiting up to 30 s). The peer is the same run
// with the window not served, as a run inside the button's handler is
// without a progress: the same installer, the same files, in the same
// process. Prints each run's time, the slowest answer and how many answers
// took longer than 200 ms, against the 200 ms limit and the platform's 5 s
// after which a window that does not answer counts as hung; then the run
// times' ratio served / not served. A measurement, not a test.
// Run: scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_window_bench.exe [INSTALLER [ROUNDS]]
// (default installer: the memory benchmark's 1 GiB package, built by the
// target memory_package).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/windows_api.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_window.h"
#include "support/capture_log.h"
#include "support/setup_window_opening.h"
#include "support/ui_input.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the watcher saw of the window during one run.
struct Answers {
  int count = 0;
  int slow = 0;  // answers that took longer than 200 ms
  double worst = 0;  // seconds
  double seconds = 0;  // the run's own time
  bool succeeded = false;
};

// Runs run on this thread while another thread times the window's answers.
template <typename Run>
Answers Watched(HWND window, Run run) {
  Answers answers;
  std::atomic<bool> stop{false}, finished{false};
  std::thread watcher([&] {
    for (; !stop; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      const Clock::time_point sent = Clock::now();
      DWORD_PTR result = 0;
      SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
      const double took = SecondsSince(sent);
      ++answers.count;
      answers.slow += took > 0.2;
      answers.worst = std::max(answers.worst, took);
    }
    finished = true;
  });
  const Clock::time_point start = Clock::now();
  answers.succeeded = run();
  answers.seconds = SecondsSince(start);
  stop = true;
  // The message sent last is answered here.
  while (!finished) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(1);
  }
  watcher.join();
  return answers;
}

void Print(const char* what, const Answers& answers) {
  std::printf("%-30s %6.2f s  %s  slowest answer %7.1f ms (%6.2f x 200 ms, %5.3f x 5 s)  "
              "%d of %d answers over 200 ms\n",
              what, answers.seconds, answers.succeeded ? "done  " : "FAILED", answers.worst * 1e3,
              answers.worst / 0.2, answers.worst / 5.0, answers.slow, answers.count);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string installer = argc > 1 ? argv[1] : MEMORY_PACKAGE "\\memory.exe";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  StartToolkitForTests();
  CaptureLog log;
  SetupWindow window;
  if (!OpenSetupWindow(window, installer)) {
    std::printf("cannot read the package of %s\n", installer.c_str());
    return 1;
  }
  HWND handle = window.host->handle;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    // The window's buttons, as the user presses them: the runs serve the
    // window themselves.
    auto servedRuns = [&](Answers& install, Answers& removal) {
      install = Watched(handle, [&] {
        window.Command(MainButtonId, 0);
        return !log.shown.empty() && log.shown.back() == "Die Installation wurde erfolgreich beendet.";
      });
      removal = Watched(handle, [&] {
        window.Command(RemoveButtonId, 0);
        return !log.shown.empty() && log.shown.back() == "Die Deinstallation wurde erfolgreich beendet.";
      });
    };
    // The peer: the same runs with nobody told of their progress.
    auto frozenRuns = [&](Answers& install, Answers& removal) {
      install = Watched(handle, [&] { return InstallRun(Context, window.exePath); });
      removal = Watched(handle, [&] {
        return UninstallRun(Context.installed, false, Context.removalPending);
      });
    };
    // Alternately first, so that neither always meets the colder cache.
    Answers served, servedRemoval, frozen, frozenRemoval;
    if (round % 2 == 0) {
      servedRuns(served, servedRemoval);
      frozenRuns(frozen, frozenRemoval);
    } else {
      frozenRuns(frozen, frozenRemoval);
      servedRuns(served, servedRemoval);
    }
    PumpFor(300);
    std::printf("round %d of %s (%s):\n", round + 1, installer.c_str(), PackageName.c_str());
    Print("installation, window served", served);
    Print("installation, not served", frozen);
    Print("removal, window served", servedRemoval);
    Print("removal, not served", frozenRemoval);
    if (frozen.seconds > 0) ratios.push_back(served.seconds / frozen.seconds);
    std::printf("installation time served / not served: %.3f\n", ratios.back());
  }
  std::sort(ratios.begin(), ratios.end());
  if (rounds > 1) std::printf("median of %d rounds: %.3f\n", rounds, ratios[ratios.size() / 2]);
  window.Done();
  return 0;
}
