// Shell folder settings from "User Shell Folders", expanded; folder creation
// and removal of empty folders.
#include "base/windows_api.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
#include "system/folder_access.h"
#include "system/target_folders.h"

namespace {

constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* MakerFolder = "Trelvik";

// Expands environment references into folder; false (folder unchanged) when
// the result does not fit.
bool Expand(const char* text, Text& folder) {
  Text expanded;
  DWORD needed = ExpandEnvironmentStringsA(text, expanded.data(), DWORD(expanded.capacity()));
  if (needed == 0 || needed > expanded.capacity()) return false;
  return folder.Set(expanded.c_str());
}

// Reads one shell folder value, expanded; false (folder unchanged) when the
// key or the value cannot be read as text.
bool ReadShellFolder(bool allUsers, const char* value, Text& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, ShellFoldersKey, 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // One byte is kept back so that a value stored without its terminator is
  // still a terminated text here.
  char raw[TextCapacity + 1] = {};
  DWORD type = 0;
  DWORD size = TextCapacity;
  LONG status = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(raw), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  return Expand(raw, folder);
}

}  // namespace

void DefaultProgramFolder(Text& folder) {
  if (!Expand("%ProgramFiles%\\Trelvik", folder)) folder.clear();
}

void DefaultDataFolder(bool allUsers, Text& folder) {
  folder.clear();
  if (!ReadShellFolder(allUsers, allUsers ? "Common AppData" : "AppData", folder)) return;
  if (!folder.empty() && !folder.Append("\\Trelvik")) folder.clear();
}

void ComputeShortcutFolders(PackageDirectory& directory) {
  bool all = directory.allUsers;
  Text folder;
  if (ReadShellFolder(all, all ? "Common Programs" : "Programs", folder) &&
      JoinPath(folder.c_str(), MakerFolder, folder))
    directory.StartMenuFolder = folder;
  if (ReadShellFolder(all, all ? "Common Desktop" : "Desktop", folder))
    directory.DesktopFolder = folder;
}

void EnsureStartMenuFolder(const PackageDirectory& directory, bool& folderCreated) {
  if (!directory.startMenuLinks || folderCreated) return;
  if (!CreateFolder(directory.StartMenuFolder.c_str(), OnSuccess::Silent))
    LogErrorF("Start Menü Verzeichnis %s nicht erzeugt", directory.StartMenuFolder.c_str());
  folderCreated = true;
}

void CreateInstallFolders(PackageDirectory& package, PackageDirectory& installed) {
  if (package.ProgramFolder.empty()) LogError("Leeres Programm-Verzeichnis");
  // A program folder outside the program files folder gets a list of its
  // own that only administrators may change; CreateFolder has logged
  // "Verzeichnis NICHT kreiert: %s" when it fails.
  FolderAccess access =
      InProgramFiles(package.ProgramFolder.c_str()) ? FolderAccess::Inherited : FolderAccess::AdministratorsOnly;
  if (!CreateFolder(package.ProgramFolder.c_str(), OnSuccess::Silent, access)) throw AbortException{};
  // The setup copy and the services are placed there and run elevated: a
  // folder that standard users may change (one that existed before, made
  // by someone else) takes neither, nor one whose parent such a user may
  // rename, or empty and make anew, since the folder would be swapped for
  // one of the user's. The parents come first: the folder is then known to
  // stay the folder that is looked at.
  Text open;
  if (ParentOpenToStandardUsers(package.ProgramFolder.c_str(), open))
    LogErrorF("Ein Verzeichnis über dem Programm-Verzeichnis ist für Benutzer ohne "
              "Administratorrechte änderbar: %s",
              open.c_str());
  if (OpenToStandardUsers(package.ProgramFolder.c_str())) {
    // The installation's own folder, made by an older setup that gave it no
    // list of its own (or changed since), becomes what a folder made now is;
    // a folder of anybody else's is left as it is and refused.
    const bool own = !installed.ProgramFolder.empty() &&
                     SameFolderPath(installed.ProgramFolder.c_str(), package.ProgramFolder.c_str()) &&
                     !InProgramFiles(package.ProgramFolder.c_str());
    if (!own || !ProtectFolder(package.ProgramFolder.c_str()) ||
        OpenToStandardUsers(package.ProgramFolder.c_str()))
      LogErrorF("Das Programm-Verzeichnis ist für Benutzer ohne Administratorrechte änderbar: %s",
                package.ProgramFolder.c_str());
    LogMessageF("Zugriffsrechte des Programm-Verzeichnisses für Administratoren gesetzt: %s",
                package.ProgramFolder.c_str());
  }
  if (package.needsDataFolder) {
    if (package.DataFolder.empty()) LogError("Leeres Daten-Verzeichnis");
    if (!CreateFolder(package.DataFolder.c_str(), OnSuccess::Silent)) throw AbortException{};
  }
  ComputeShortcutFolders(package);
  ComputeShortcutFolders(installed);
}

bool RemoveEmptyFolder(const char* path) {
  if (path[0] == 0 || !RemoveDirectoryA(path)) return false;
  LogMessageF("Verzeichnis gelöscht: %s", path);
  return true;
}

void RemoveEmptyParents(const char* path) {
  Text parent;
  if (!parent.Set(path)) return;
  // A parent that is not empty, or not ours to remove, ends the walk.
  while (CutToParentFolder(parent) && RemoveEmptyFolder(parent.c_str())) {
  }
}
