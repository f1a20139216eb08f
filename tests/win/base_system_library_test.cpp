// DLLs the setup loads itself come from System32 by their full path, never
// from the program's folder, whatever the process's search order.
#include <gtest/gtest.h>

#include <string>

#include "base/system_library.h"
#include "support/win_helpers.h"

namespace {

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH + 1] = "";
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

std::string SystemFolder() {
  char path[MAX_PATH + 1] = "";
  UINT length = GetSystemDirectoryA(path, sizeof path);
  return std::string(path, length);
}

TEST(SystemLibrary, LoadsFromSystem32Only) {
  HMODULE version = LoadSystemLibrary("version.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(_stricmp(ModulePath(version).c_str(), (SystemFolder() + "\\version.dll").c_str()), 0);

  // A DLL beside the program under a name System32 lacks: a plain load by
  // name finds it there, LoadSystemLibrary does not.
  std::string exe = ModulePath(nullptr);
  std::string name = UniqueName("planted") + ".dll";
  std::string planted = exe.substr(0, exe.rfind('\\') + 1) + name;
  ASSERT_TRUE(CopyFileA((SystemFolder() + "\\version.dll").c_str(), planted.c_str(), FALSE));
  EXPECT_EQ(LoadSystemLibrary(name.c_str()), nullptr);
  HMODULE plain = LoadLibraryA(name.c_str());
  EXPECT_NE(plain, nullptr);
  if (plain) FreeLibrary(plain);
  DeleteFileA(planted.c_str());
}

}  // namespace
