// Program entry of setup.exe. Command-line arguments are ignored.
#include "base/windows_api.h"
#include "setup/setup_application.h"

namespace {

// An elevated installer started from a downloads folder must not load DLLs
// planted beside it: restrict the search to System32 before anything else
// loads. The call is looked up, since Windows 7 without its update lacks it.
void RestrictDllSearch() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return;
  auto set = reinterpret_cast<SetDirectories>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  int code = RunProgram();
  ExitProcess(UINT(code));
}
