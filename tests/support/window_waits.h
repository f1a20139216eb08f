// Waiting for another process's windows, as a user would see them: visible
// top-level windows of a class.
#pragma once

#include "base/windows_api.h"

// A visible window of the class that belongs to the process, waiting up to
// about the given time; nil when none appeared.
HWND WaitForWindow(DWORD process, const char* className, unsigned milliseconds = 30000);
// Whether the process's visible windows of the class were all gone within
// about the given time.
bool WaitUntilGone(DWORD process, const char* className, unsigned milliseconds = 10000);
