/*
 * Builds the paths of the setup copy and its shortcut from a directory's folder, the shared
 * PackageName and a fixed suffix.
 */
#include "system/setup_copy.h"

#include "package/package_directory.h"

namespace {

bool FolderAndSuffix(const Text& folder, const char* suffix, Text& path) {
  // Cleared before the folder is read, so path must not be the folder's own Text.
  path.clear();
  if (folder.empty()) return false;
  if (path.Set(folder.c_str()) && path.Append("\\") && path.Append(PackageName.c_str()) &&
      path.Append(suffix))
    return true;
  // Drops the pieces joined before the step that failed.
  path.clear();
  return false;
}

}  // namespace

bool SetupCopyPath(const PackageDirectory& directory, Text& path) {
  return FolderAndSuffix(directory.ProgramFolder, "_Setup.exe", path);
}

bool SetupShortcutPath(const PackageDirectory& directory, Text& path) {
  return FolderAndSuffix(directory.StartMenuFolder, "_Setup.lnk", path);
}
