// A message hook that a window test sets on the setup's window thread, so
// that it can stop a real run where it chooses instead of racing it. The
// setup serves its window as each file is opened (the file's name in the
// progress bar is a repaint to take) and every few milliseconds while it is
// written. While this hook is set, the thread stands at every message it
// takes, input aside (so that a click can start the run), until the test lets
// it go on; the test looks at the disk and the registry meanwhile.
//
// The events belong to the held process: "SetupRunPaused-<pid>" is set when
// the thread stands, "SetupRunResume-<pid>" lets it go on. The test makes
// both before it sets the hook.
#include <windows.h>

#include <cstdio>

namespace {

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_INPUT;
}

HANDLE OpenOwnEvent(const char* prefix, DWORD access) {
  char name[64];
  std::snprintf(name, sizeof name, "%s-%lu", prefix, GetCurrentProcessId());
  return OpenEventA(access, FALSE, name);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK PauseRunHook(int code, WPARAM removed, LPARAM message) {
  static HANDLE paused = OpenOwnEvent("SetupRunPaused", EVENT_MODIFY_STATE);
  static HANDLE resume = OpenOwnEvent("SetupRunResume", SYNCHRONIZE);
  const MSG* taken = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && taken && !IsInput(taken->message) && paused &&
      resume) {
    SetEvent(paused);
    // Bounded, so that a test that dies holding the run does not leave the
    // program standing for ever.
    WaitForSingleObject(resume, 300000);
  }
  return CallNextHookEx(nullptr, code, removed, message);
}
