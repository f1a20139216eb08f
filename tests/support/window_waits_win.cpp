/*
 * Polls the desktop's top-level windows every 100 milliseconds for a visible one that matches both
 * process and class. Both waits start from a fresh enumeration on each pass, so no window handle
 * is kept between looks.
 */
#include "support/window_waits.h"

namespace {

struct Found {
  DWORD process;
  const char* className;
  HWND window;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM parameter) {
  auto* found = reinterpret_cast<Found*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (process == found->process && IsWindowVisible(window) && lstrcmpA(name, found->className) == 0) {
    found->window = window;
    // FALSE ends the enumeration at the first match, which leaves its handle in found.
    return FALSE;
  }
  return TRUE;
}

HWND FindNow(DWORD process, const char* className) {
  Found found{process, className, nullptr};
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

}  // namespace

HWND WaitForWindow(DWORD process, const char* className, unsigned milliseconds) {
  // Looks before sleeping, so a limit of 0 still gets one look; 250 gives three, at 0, 100 and
  // 200.
  for (unsigned waited = 0; waited <= milliseconds; waited += 100) {
    if (HWND window = FindNow(process, className)) return window;
    Sleep(100);
  }
  return nullptr;
}

bool WaitUntilGone(DWORD process, const char* className, unsigned milliseconds) {
  for (unsigned waited = 0; waited <= milliseconds; waited += 100) {
    if (!FindNow(process, className)) return true;
    Sleep(100);
  }
  return false;
}
