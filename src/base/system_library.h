// DLLs that the setup loads itself, only ever from System32.
#pragma once

#include "base/windows_api.h"

// The module name (such as "advapi32.dll") already loaded, or loaded from the
// System32 folder by its full path: where SetDefaultDllDirectories is missing
// (Vista, Windows 7 without its update), a plain name would still be searched
// in the program's own folder, and LOAD_LIBRARY_SEARCH_SYSTEM32 is refused.
HMODULE LoadSystemLibrary(const char* name);
