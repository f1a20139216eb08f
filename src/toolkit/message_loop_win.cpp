// The message loop: one combined wait on the timers and all input.
//
// The wait reports the lowest signalled index first, so timers registered
// earlier are served before later ones and any due timer before queued input.
// When it reports input, the queue is drained completely: the wait only
// reports input that arrived after the queue was last looked at, so a message
// left behind would sit there until the next unrelated event.
//
// Messages are dispatched without TranslateMessage: the window procedure turns
// key presses into characters itself.
#include "toolkit/message_loop.h"

#include "base/windows_api.h"
#include "files/log.h"

WaitSet TimerWaitSet;
unsigned SavedErrorMode = 0;

namespace {

// After a failed wait the loop waits this long on input alone before trying
// the timers again, so that a broken handle neither spins the processor nor
// stops the windows from being served.
constexpr DWORD FailedWaitPause = 50;

// Dispatches every queued message; false when WM_QUIT was among them (the
// messages behind it stay in the queue).
bool DrainQueue() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    DispatchMessageA(&message);
  }
  return true;
}

}  // namespace

SystemHandle RegisterTimer(WaitSet& set, TimerHandler handler) {
  if (set.count >= MaximumTimers) return nullptr;
  HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  if (!timer) return nullptr;
  set.handles[set.count] = timer;
  set.handlers[set.count] = handler;
  ++set.count;
  return timer;
}

void StartTimer(SystemHandle timer, std::uint32_t milliseconds) {
  // A negative due time is relative, in units of 100 ns.
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10000;
  SetWaitableTimer(timer, &due, LONG(milliseconds), nullptr, nullptr, FALSE);
}

void StopTimer(SystemHandle timer) { CancelWaitableTimer(timer); }

void RunMessageLoop(WaitSet& set) {
  bool failureReported = false;
  for (;;) {
    DWORD count = set.count;
    DWORD result = MsgWaitForMultipleObjectsEx(count, set.handles, INFINITE, QS_ALLINPUT, 0);
    if (result < WAIT_OBJECT_0 + count) {
      const TimerHandler& handler = set.handlers[result - WAIT_OBJECT_0];
      if (handler.routine) handler.routine(handler.context);
    } else if (result == WAIT_OBJECT_0 + count) {
      if (!DrainQueue()) return;
    } else if (result == WAIT_FAILED) {
      if (!failureReported) {
        failureReported = true;
        LogMessage("Das Warten auf Zeitgeber und Eingaben ist fehlgeschlagen");
      }
      if (MsgWaitForMultipleObjectsEx(0, nullptr, FailedWaitPause, QS_ALLINPUT, 0) ==
              WAIT_OBJECT_0 &&
          !DrainQueue())
        return;
    }
  }
}

void ServeWaiting(WaitSet& set, HeldQuit& quit) {
  // Each due timer once (auto-reset timers are reset by the wait that
  // reports them), lowest index first as in the loop.
  for (DWORD served = 0; served < set.count; ++served) {
    DWORD result = WaitForMultipleObjects(set.count, set.handles, FALSE, 0);
    if (result >= WAIT_OBJECT_0 + set.count) break;
    const TimerHandler& handler = set.handlers[result - WAIT_OBJECT_0];
    if (handler.routine) handler.routine(handler.context);
  }
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit.held = true;
      quit.code = int(message.wParam);
      continue;
    }
    DispatchMessageA(&message);
  }
}

void PostHeldQuit(HeldQuit& quit) {
  if (!quit.held) return;
  quit.held = false;
  PostQuitMessage(quit.code);
}

void ClearWaitSet(WaitSet& set) { set.count = 0; }

void StartMessageLoop() {
  ClearWaitSet(TimerWaitSet);
  SavedErrorMode =
      SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}
