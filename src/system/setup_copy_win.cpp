#include "base/windows_api.h"
#include "system/setup_copy.h"

#include "files/log.h"
#include "files/paths.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "package/setup_copy_file.h"
#include "package/run_context.h"
#include "system/shortcuts.h"
#include "system/target_folders.h"

namespace {

void DeleteOrAbort(const char* path) {
  // DeleteFile has logged "Datei NICHT gelöscht: %s".
  if (!DeleteFile(path, DeleteReport::ReportFailures)) throw AbortException{};
}

}  // namespace

void WriteSetupCopy(SetupContext& context, const char* copyPath) {
  DiskFile copy;
  copy.SetName(copyPath);
  copy.Open(OpenMode::CreateForWrite);
  std::uint64_t size = WriteSetupCopyStream(context.source, copy);
  copy.Close();
  context.programFileSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(size);
}

void PlaceSetupCopy(SetupContext& context, Text& copyPath) {
  PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  // The program folder was checked and created before; a path that does not
  // fit cannot be opened.
  if (!SetupCopyPath(package, copyPath))
    LogErrorF("Fehler beim Öffnen der Datei: %s", package.ProgramFolder.c_str());
  if (!SameFolderPath(ExePath.c_str(), copyPath.c_str())) WriteSetupCopy(context, copyPath.c_str());

  if (package.startMenuLinks) {
    EnsureStartMenuFolder(package, context.startMenuFolderCreated);
    Text shortcut;
    if (!SetupShortcutPath(package, shortcut) ||
        !CreateShellLink(copyPath.c_str(), shortcut.c_str(), nullptr, nullptr, 0))
      LogErrorF("Start Menü Verknüpfung %s nicht erzeugt", shortcut.c_str());
  }

  // A moved installation: its old copy goes now, or after the program ends
  // when it is the running program.
  Text oldCopy;
  if (!installed.ProgramFolder.empty() &&
      !SameFolderPath(package.ProgramFolder.c_str(), installed.ProgramFolder.c_str()) &&
      SetupCopyPath(installed, oldCopy)) {
    if (SameFolderPath(ExePath.c_str(), oldCopy.c_str()))
      context.removalPending = true;
    else
      DeleteOrAbort(oldCopy.c_str());
  }

  // The old shortcut, unless the new one has just been written in its place.
  Text oldShortcut;
  if (installed.startMenuLinks && !(package.startMenuLinks && package.allUsers == installed.allUsers) &&
      SetupShortcutPath(installed, oldShortcut))
    DeleteOrAbort(oldShortcut.c_str());
}

void RemoveSetupCopy(PackageDirectory& directory, bool& removalPending) {
  Text copy;
  // A copy left pending by a removal that aborted stays pending when this
  // one finds nothing more to delete.
  if (SetupCopyPath(directory, copy) && !DeleteFile(copy.c_str(), DeleteReport::ReportNothing))
    removalPending = true;
  Text shortcut;
  if (directory.startMenuLinks && SetupShortcutPath(directory, shortcut)) DeleteOrAbort(shortcut.c_str());
}
