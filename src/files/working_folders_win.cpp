/*
 * Fills the program-wide path texts at start. The program's own path is split first, because the
 * registry fallback looks up its key by ExeBaseName. The log folder is then the platform's
 * temporary path, else a Temp folder below the remembered data path or the program's folder, and
 * at last the program's folder itself.
 */
#include "base/windows_api.h"
#include "files/working_folders.h"

#include <cstring>

#include "files/setup_log.h"

namespace {

// The uninstall entry of this program's name may remember a data folder, the
// place for the log when the platform gives no temporary path.
void ReadDataPathFallback(Text& folder) {
  folder.clear();
  Text key;
  if (!key.Set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") ||
      !key.Append(ExeBaseName.c_str()))
    return;
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return;
  char value[262] = "";
  DWORD type = 0;
  // One byte less than the buffer, because a registry string may come back without its terminator;
  // the line after the query adds one.
  DWORD size = 261;
  if (RegQueryValueExA(handle, "DataPath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value[size < 261 ? size : 261] = 0;
    folder.Set(value);
  }
  RegCloseKey(handle);
}

void StripTrailingBackslash(Text& text) {
  std::size_t length = text.size();
  if (length > 0 && text.chars[length - 1] == '\\') text.chars[length - 1] = 0;
}

}  // namespace

void InitWorkingFolders() {
  char path[MAX_PATH + 1] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result that fills the buffer means a truncated path, which would name a wrong folder.
  if (length == 0 || length >= sizeof path) path[0] = 0;
  ExePath.Set(path);
  SplitProgramPath(ExePath.c_str(), ExeFolder, ExeBaseName);

  char temp[MAX_PATH + 1] = "";
  DWORD tempLength = GetTempPathA(sizeof temp, temp);
  Text platformTemp;
  if (tempLength > 0 && tempLength < sizeof temp) platformTemp.Set(temp);
  StripTrailingBackslash(platformTemp);

  if (!platformTemp.empty()) {
    TempFolder = platformTemp;
    return;
  }
  Text fallback;
  ReadDataPathFallback(fallback);
  if (fallback.empty()) fallback = ExeFolder;
  TempFolder = fallback;
  if (!TempFolder.Append("\\Temp") ||
      (!CreateDirectoryA(TempFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS))
    TempFolder = ExeFolder;
}
