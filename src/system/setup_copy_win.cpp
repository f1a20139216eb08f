#include "base/windows_api.h"
#include "system/setup_copy.h"

#include <cstring>

#include "files/log.h"
#include "files/paths.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "package/setup_copy_file.h"
#include "package/run_context.h"
#include "package/run_progress.h"
#include "system/shortcuts.h"
#include "system/target_folders.h"

namespace {

void DeleteOrAbort(const char* path) {
  // DeleteFile has logged "Datei NICHT gelöscht: %s".
  if (!DeleteFile(path, DeleteReport::ReportFailures)) throw AbortException{};
}

// The name the copy is written under before it replaces the old one.
bool TemporaryCopyPath(const char* copyPath, Text& temporary) {
  return temporary.Set(copyPath) && temporary.Append(".part");
}

// What a run killed while it wrote the copy left behind.
void DeleteLeftoverPart(const char* copyPath) {
  Text temporary;
  if (TemporaryCopyPath(copyPath, temporary)) DeleteFile(temporary.c_str(), DeleteReport::ReportNothing);
}

}  // namespace

void WriteSetupCopy(SetupContext& context, const char* copyPath) {
  // Written whole under another name, then moved over the old copy in one
  // step that is on the disk when the call returns: whoever reads the copy's
  // name meets the old copy or the new one, never a part of either, even when
  // this process is killed. The data itself is not forced to the disk first:
  // that would write out everything the run has just extracted, and the
  // window would stop answering meanwhile.
  Text temporary;
  if (!TemporaryCopyPath(copyPath, temporary)) LogErrorF("Fehler beim Öffnen der Datei: %s", copyPath);
  DiskFile copy;
  copy.SetName(temporary.c_str());
  std::uint64_t size = 0;
  try {
    copy.Open(OpenMode::CreateForWrite);
    if (context.progress) {
      const char* name = std::strrchr(copyPath, '\\');
      context.progress->FileStarted(name ? name + 1 : copyPath);
    }
    size = WriteSetupCopyStream(context.source, copy, context.progress);
    copy.Close();
  } catch (const AbortException&) {
    copy.Close();
    DeleteFile(temporary.c_str(), DeleteReport::ReportNothing);
    throw;
  }
  if (!MoveFileExA(temporary.c_str(), copyPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFile(temporary.c_str(), DeleteReport::ReportNothing);
    LogErrorF("Fehler beim schreiben der Datei: %s", copyPath);
  }
  context.programFileSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(size);
  LogMessageF("Setup Kopie geschrieben: %s", copyPath);
}

void PlaceSetupCopy(SetupContext& context, Text& copyPath) {
  PackageDirectory& package = context.package;
  // The program folder was checked and created before; a path that does not
  // fit cannot be opened.
  if (!SetupCopyPath(package, copyPath))
    LogErrorF("Fehler beim Öffnen der Datei: %s", package.ProgramFolder.c_str());
  if (!SameFolderPath(ExePath.c_str(), copyPath.c_str()))
    WriteSetupCopy(context, copyPath.c_str());
  else
    DeleteLeftoverPart(copyPath.c_str());

  if (package.startMenuLinks) {
    EnsureStartMenuFolder(package, context.startMenuFolderCreated);
    Text shortcut;
    if (!SetupShortcutPath(package, shortcut) ||
        !CreateShellLink(copyPath.c_str(), shortcut.c_str(), nullptr, nullptr, 0))
      LogErrorF("Start Menü Verknüpfung %s nicht erzeugt", shortcut.c_str());
  }
}

ReplacedCopyResult DeleteReplacedSetupCopy(const char* oldCopy, bool& removalPending) {
  DeleteLeftoverPart(oldCopy);
  if (SameFolderPath(ExePath.c_str(), oldCopy)) {
    removalPending = true;
    LogMessageF("Setup Kopie wird nach dem Ende gelöscht: %s", oldCopy);
    return ReplacedCopyResult::AfterTheEnd;
  }
  bool existed = PathExists(oldCopy);
  if (!DeleteFile(oldCopy, DeleteReport::ReportFailures)) return ReplacedCopyResult::Held;
  if (existed) LogMessageF("Setup Kopie gelöscht: %s", oldCopy);
  return ReplacedCopyResult::Deleted;
}

void RemoveReplacedSetupShortcut(SetupContext& context) {
  PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  // Unless the new one has just been written in its place.
  Text oldShortcut;
  if (installed.startMenuLinks && !(package.startMenuLinks && package.allUsers == installed.allUsers) &&
      SetupShortcutPath(installed, oldShortcut))
    DeleteOrAbort(oldShortcut.c_str());
}

void RemoveSetupCopy(PackageDirectory& directory, bool& removalPending) {
  Text copy;
  if (SetupCopyPath(directory, copy)) {
    DeleteLeftoverPart(copy.c_str());
    bool existed = PathExists(copy.c_str());
    if (SameFolderPath(ExePath.c_str(), copy.c_str())) {
      // The running program cannot delete its own file: the removal batch
      // deletes it after the end. A copy left pending by a removal that
      // aborted stays pending when this one finds nothing more to delete.
      if (!DeleteFile(copy.c_str(), DeleteReport::ReportNothing)) {
        removalPending = true;
        LogMessageF("Setup Kopie wird nach dem Ende gelöscht: %s", copy.c_str());
      } else if (existed) {
        LogMessageF("Setup Kopie gelöscht: %s", copy.c_str());
      }
    } else {
      // Another program holds the copy: the removal stops here, with the
      // uninstall entry still naming the copy, and the next press finishes.
      DeleteOrAbort(copy.c_str());
      if (existed) LogMessageF("Setup Kopie gelöscht: %s", copy.c_str());
    }
  }
  Text shortcut;
  if (directory.startMenuLinks && SetupShortcutPath(directory, shortcut)) DeleteOrAbort(shortcut.c_str());
}
