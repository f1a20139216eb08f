// Helpers of the Windows tests: scratch folders, small files, and
// shortcuts read back through the shell's own link object.
#pragma once

#include "base/windows_api.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace fixtures {

// A folder of its own under the temporary folder, removed with everything in
// it (through the shell's own delete) when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    path = std::string(temp) + "sysA_" + name + "_" + std::to_string(GetCurrentProcessId());
    Remove();
    CreateDirectoryA(path.c_str(), nullptr);
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string operator/(const std::string& name) const { return path + "\\" + name; }
  std::string path;

 private:
  void Remove() {
    std::string from = path + std::string(1, '\0');  // double-terminated list
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&operation);
  }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

inline bool ReadFile(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes->append(buffer, got);
  CloseHandle(file);
  return true;
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ShortPath(const std::string& path) {
  char buffer[MAX_PATH];
  DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
  return length && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// What a shortcut file holds, loaded back through IPersistFile and IShellLinkA.
struct LinkContents {
  bool loaded = false;
  std::string target, workingFolder, arguments, iconFile;
  int iconIndex = -1;
};

inline LinkContents ReadLink(const std::string& linkPath) {
  LinkContents result;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return result;
  IPersistFile* file = nullptr;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wide, STGM_READ))) {
    char text[MAX_PATH * 2];
    result.loaded = true;
    text[0] = 0;
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    result.target = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, MAX_PATH);
    result.workingFolder = text;
    text[0] = 0;
    link->GetArguments(text, MAX_PATH);
    result.arguments = text;
    text[0] = 0;
    link->GetIconLocation(text, MAX_PATH, &result.iconIndex);
    result.iconFile = text;
  }
  if (file) file->Release();
  link->Release();
  return result;
}

// COM for the test's thread, as the setup has it during a run.
class ComScope {
 public:
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

}  // namespace fixtures
