#include "base/windows_api.h"
#include "setup/runs.h"

#include <objbase.h>

#include <vector>

#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "setup/entries.h"
#include "setup/install_checks.h"
#include "system/file_associations.h"
#include "system/path_entry.h"
#include "system/setup_copy.h"
#include "system/target_folders.h"
#include "system/uninstall_entry.h"

namespace {

// COM for the shell-link steps, initialised around each run.
class ComScope {
 public:
  // A repeated initialisation returns S_FALSE, which counts as success and must be balanced too; a
  // failed one must not be.
  ComScope() : result(CoInitialize(nullptr)) {}
  ~ComScope() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result;
};

// Removes a folder that an earlier installation used, when it is empty now,
// and then its empty parents.
void RemoveFolderIfEmpty(const Text& folder) {
  if (!folder.empty() && RemoveEmptyFolder(folder.c_str())) RemoveEmptyParents(folder.c_str());
}

// Whether folder is one that the package's installation goes on using.
bool FolderInUse(const PackageDirectory& package, const Text& folder) {
  return SameFolderPath(folder.c_str(), package.ProgramFolder.c_str()) ||
         (!package.DataFolder.empty() && SameFolderPath(folder.c_str(), package.DataFolder.c_str()));
}

// The same for a folder that the installation used before this run: a folder
// the run still uses stays, empty or not (a repair keeps its empty data
// folder, which "DataPath" goes on naming), and the walk outwards stops at
// one too.
void RemoveOldFolderIfEmpty(const PackageDirectory& package, const Text& folder) {
  if (folder.empty() || FolderInUse(package, folder) || !RemoveEmptyFolder(folder.c_str())) return;
  Text parent = folder;
  while (CutToParentFolder(parent) && !FolderInUse(package, parent) &&
         RemoveEmptyFolder(parent.c_str())) {
  }
}

// What is left of an earlier place of the installation, whose setup copy is
// oldCopy: the files that copy lists (every file that keep or keepToo
// installs stays), then the copy itself and its folder when that is empty.
// The copy that the uninstall entry names, and newCopy, are never touched.
// True when nothing of the place is left to do; false while the copy stays
// for later (the running program, or one held by another program: the file
// layer has logged that, and held receives its name). A file that cannot be
// deleted aborts.
bool RemoveReplacedInstallation(const Text& oldCopy, const PackageDirectory& keep,
                                const PackageDirectory* keepToo, const char* newCopy,
                                bool& removalPending, Text& held, RunProgress* progress) {
  if (oldCopy.empty() || UninstallEntryNames(oldCopy.c_str()) ||
      (newCopy && SameFolderPath(oldCopy.c_str(), newCopy)))
    return true;
  Text folder;
  {
    Text named;
    SplitUninstallString(oldCopy.c_str(), named, folder);
  }
  // The copy is the list of what the place holds, so it goes last: a run
  // that stops before finds the list again.
  if (PathExists(oldCopy.c_str())) {
    PackageDirectory replaced;
    Text runningName = PackageName;
    bool read = ReadPackageDirectory(replaced, oldCopy.c_str());
    PackageName = runningName;
    if (read) {
      replaced.ProgramFolder = folder;
      try {
        RemoveReplacedFiles(replaced, keep, keepToo, progress);
      } catch (const AbortException&) {
        ReleasePackageDirectory(replaced);
        throw;
      }
    }
    ReleasePackageDirectory(replaced);
  }
  switch (DeleteReplacedSetupCopy(oldCopy.c_str(), removalPending)) {
    case ReplacedCopyResult::Deleted:
      break;
    case ReplacedCopyResult::AfterTheEnd:
      return false;
    case ReplacedCopyResult::Held:
      held = oldCopy;
      return false;
  }
  RemoveOldFolderIfEmpty(keep, folder);
  return true;
}

// What a data folder move left in the folder that the entry remembers as
// the earlier one, while dataFolder is the one it names: the files that
// dataFolder holds too go (see RemoveReplacedDataFiles), then the folder
// when that leaves it empty, and the entry forgets it. A file that cannot be
// deleted aborts, and the entry keeps the folder for the next run; so it
// does while the installation's own list of files cannot be read.
void FinishReplacedDataFolder(SetupContext& context, const Text& dataFolder) {
  PackageDirectory& installed = context.installed;
  Text& replaced = installed.ReplacedDataFolder;
  if (replaced.empty() || installed.entryCount == 0) return;
  if (!SameFolderPath(replaced.c_str(), dataFolder.c_str())) {
    RemoveReplacedDataFiles(installed, replaced, dataFolder.c_str(), context.keepData, context.progress);
    RemoveOldFolderIfEmpty(context.package, replaced);
  }
  ForgetReplacedDataFolder();
  replaced.clear();
}

}  // namespace

bool InstallRun(SetupContext& context, const char* sourcePath) {
  ComScope com;
  bool result = false;
  const char* message = "Die Installation wurde abgebrochen.";
  context.startMenuFolderCreated = false;
  PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  try {
    context.source.OpenBufferedFile(sourcePath);
    context.inflater.SetSource(&context.source);
    CheckBeforeInstalling(package, context.source.GetSize());
    context.heldReplacedCopy.clear();
    Text oldCopy, newCopy;
    const bool moving = !installed.ProgramFolder.empty() &&
                        !SameFolderPath(installed.ProgramFolder.c_str(), package.ProgramFolder.c_str()) &&
                        SetupCopyPath(installed, oldCopy);
    const bool dataMoving = DataFolderMoves(installed, package);
    // The entry remembers one earlier place of each kind: what an earlier
    // move left is finished before this run can leave another one (a run
    // that goes on with the same move, after one that stopped, leaves the
    // same place). The entry names the installation whole meanwhile, so
    // these deletions are safe at any moment.
    if (moving && !installed.ReplacedCopy.empty() &&
        !SameFolderPath(installed.ReplacedCopy.c_str(), oldCopy.c_str())) {
      if (!SetupCopyPath(package, newCopy)) newCopy.clear();
      if (!RemoveReplacedInstallation(installed.ReplacedCopy, package, &installed, newCopy.c_str(),
                                      context.removalPending, context.heldReplacedCopy, context.progress) &&
          !context.heldReplacedCopy.empty())
        LogErrorF("Eine frühere Verschiebung ist noch nicht beendet: %s", context.heldReplacedCopy.c_str());
      installed.ReplacedCopy.clear();
    }
    FinishReplacedDataFolder(context, installed.DataFolder);
    if (dataMoving && !installed.ReplacedDataFolder.empty())
      LogErrorF("Eine frühere Verschiebung ist noch nicht beendet: %s", installed.ReplacedDataFolder.c_str());
    // Program folder, data folder when needed, shortcut folders of both.
    CreateInstallFolders(package, installed);
    // The package's services that run are stopped before the first file is
    // replaced and given back once the files are in place, also when the
    // run stops on the way.
    std::vector<StoppedService> stopped;
    try {
      StopInstalledServices(installed, stopped, context.progress);
      ReconcileEntries(context);
    } catch (const AbortException&) {
      StartStoppedServices(package, stopped, context.progress);
      throw;
    }
    StartStoppedServices(package, stopped, context.progress);
    if (dataMoving) {
      // Every data file is in the new data folder now: the entry names it,
      // and the old one until its files are gone.
      SwitchDataFolder(package.DataFolder.c_str(), installed.DataFolder.c_str());
      installed.ReplacedDataFolder = installed.DataFolder;
      installed.DataFolder = package.DataFolder;
    } else {
      RemoveOldFolderIfEmpty(package, installed.DataFolder);
    }

    // The new copy and the entry that names it exist before anything of a
    // place the installation leaves goes: at every moment the entry names a
    // whole copy with its files. The entry keeps the old copy's name until
    // that place is empty, so that a run that stops or is killed on the way
    // leaves the rest to the next one.
    Text copyPath;
    PlaceSetupCopy(context, copyPath);
    context.source.Close();
    // A place that an earlier move did not finish: its files may go now, as
    // long as neither the installation named now nor the new one uses them.
    if (!installed.ReplacedCopy.empty() &&
        !(moving && SameFolderPath(installed.ReplacedCopy.c_str(), oldCopy.c_str())) &&
        RemoveReplacedInstallation(installed.ReplacedCopy, package, &installed, copyPath.c_str(),
                                   context.removalPending, context.heldReplacedCopy, context.progress))
      installed.ReplacedCopy.clear();
    if (moving) installed.ReplacedCopy = oldCopy;
    NotePathElementOwner(package, installed);
    WriteUninstallEntry(package, copyPath.c_str(), context.programFileSize,
                        installed.ReplacedCopy.c_str(), installed.ReplacedDataFolder.c_str());
    FinishReplacedDataFolder(context, package.DataFolder);
    if (moving && RemoveReplacedInstallation(oldCopy, package, nullptr, copyPath.c_str(), context.removalPending,
                                             context.heldReplacedCopy, context.progress)) {
      ForgetReplacedSetupCopy();
      installed.ReplacedCopy.clear();
    }
    if (!context.heldReplacedCopy.empty())
      LogMessageF("Setup Kopie wird später gelöscht: %s", context.heldReplacedCopy.c_str());
    RemoveReplacedSetupShortcut(context);
    if (!installed.StartMenuFolder.empty()) RemoveEmptyFolder(installed.StartMenuFolder.c_str());
    installed.desktopLinks = package.desktopLinks;
    installed.startMenuLinks = package.startMenuLinks;
    installed.DataFolder = package.DataFolder;

    UpdatePath(package, installed);
    installed.addToPath = package.addToPath;
    installed.pathElementFound = package.pathElementFound;
    installed.allUsers = package.allUsers;
    RemoveOldFolderIfEmpty(package, installed.ProgramFolder);
    installed.ProgramFolder = package.ProgramFolder;
    UpdateFileTypes(package, installed);
    message = "Die Installation wurde erfolgreich beendet.";
    result = true;
  } catch (const AbortException&) {
    context.source.Close();
  }
  CurrentLog->ShowMessage(message);
  return result;
}

bool UninstallRun(PackageDirectory& installed, bool keepData, bool& removalPending,
                  RunProgress* progress) {
  ComScope com;
  bool result = false;
  const char* message = "Die Deinstallation wurde abgebrochen.";
  try {
    ComputeShortcutFolders(installed);
    // What an unfinished move left at the earlier place goes with the rest;
    // its copy held by another program stops the removal like the
    // installation's own copy.
    Text held;
    if (!RemoveReplacedInstallation(installed.ReplacedCopy, installed, nullptr, nullptr,
                                    removalPending, held, progress) &&
        !held.empty())
      throw AbortException{};
    // And what a data folder move left in the earlier data folder, while the
    // list of the data files is still there.
    if (!SameFolderPath(installed.ReplacedDataFolder.c_str(), installed.DataFolder.c_str()))
      RemoveReplacedDataFiles(installed, installed.ReplacedDataFolder, nullptr, keepData, progress);
    RemoveAllEntries(installed, keepData, progress);
    RemoveSetupCopy(installed, removalPending);
    if (!installed.StartMenuFolder.empty()) RemoveEmptyFolder(installed.StartMenuFolder.c_str());
    RemoveFolderIfEmpty(installed.DataFolder);
    installed.DataFolder.clear();
    RemoveFolderIfEmpty(installed.ReplacedDataFolder);
    installed.ReplacedDataFolder.clear();
    RemoveAllFileTypes(installed);
    if (installed.addToPath) RemoveFromPath(installed);
    RemoveFolderIfEmpty(installed.ProgramFolder);
    installed.ProgramFolder.clear();
    DeleteUninstallEntry();
    installed.ReplacedCopy.clear();
    message = "Die Deinstallation wurde erfolgreich beendet.";
    result = true;
  } catch (const AbortException&) {
  }
  CurrentLog->ShowMessage(message);
  return result;
}
