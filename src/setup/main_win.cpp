// Program entry of setup.exe. Command-line arguments are ignored.
#include <cstdlib>
#include <string_view>

#include "base/windows_api.h"

#include <delayimp.h>

#include "base/system_library.h"
#include "package/stub_marker.h"
#include "setup/setup_application.h"

// The section that tells makesetup this file is our setup program; kept by
// the linker although nothing refers to it.
__attribute__((section(".trelvik"), used)) constexpr char SetupStubMarker[] = "Trelvik setup program";
static_assert(std::string_view(SetupStubMarker) == StubMarkerText);

namespace {

// An elevated installer started from a downloads folder must not load DLLs
// planted beside it: restrict the search to System32 before anything else
// loads. The call is looked up, since Vista and Windows 7 without its update
// lack it; there the documented fallback takes the current folder out of the
// search (SetDllDirectoryW with an empty text), and every DLL the setup loads
// itself is loaded by its full System32 path (LoadSystemLibrary). The
// program's own folder then stays in the search for DLLs that other DLLs load
// by name; nothing else about loading changes.
void RestrictDllSearch() {
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                          GetProcAddress(kernel, "SetDefaultDllDirectories")))
                    : nullptr;
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

// The delay-loaded DLLs (COM and the shell, linked so that they load on their
// first call) are loaded by their full System32 path as well.
FARPROC WINAPI LoadDelayedLibrary(unsigned notice, PDelayLoadInfo info) {
  if (notice == dliNotePreLoadLibrary) return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
  return nullptr;
}

}  // namespace

// What ends the program when an exception escapes everything (no part of the
// setup lets one, but the runtime must have an answer). The runtime's own
// answer prints the exception's demangled type to a console that a window
// program does not have, and brings the C++ demangler (a tenth of the
// program file) with it; this one ends the program the same way, silently.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The delay-load helper's notification hook (declared with C linkage by
// its header).
PfnDliHook __pfnDliNotifyHook2 = LoadDelayedLibrary;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The link collects sections that nothing refers to; this reference keeps
  // the marker section.
  asm volatile("" : : "r"(SetupStubMarker));
  RestrictDllSearch();
  int code = RunProgram();
  ExitProcess(UINT(code));
}
