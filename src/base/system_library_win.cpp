#include "base/system_library.h"

#include <cstring>

HMODULE LoadSystemLibrary(const char* name) {
  if (HMODULE loaded = GetModuleHandleA(name)) return loaded;
  char path[MAX_PATH + 1];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + std::strlen(name) >= sizeof path) return nullptr;
  path[length] = '\\';
  std::strcpy(path + length + 1, name);
  // The full path is searched nowhere; the flag adds nothing where it is
  // understood and is left out, so that systems without it accept the call.
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
