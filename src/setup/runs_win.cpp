#include "base/windows_api.h"
#include "setup/runs.h"

#include <objbase.h>

#include <vector>

#include "files/log.h"
#include "files/paths.h"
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
    RemoveOldFolderIfEmpty(package, installed.DataFolder);

    // The new copy and the entry that names it exist before the old copy
    // goes: at every moment the entry names a whole copy.
    Text copyPath;
    PlaceSetupCopy(context, copyPath);
    context.source.Close();
    NotePathElementOwner(package, installed);
    WriteUninstallEntry(package, copyPath.c_str(), context.programFileSize);
    RemoveReplacedSetupCopy(context);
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
    RemoveAllEntries(installed, keepData, progress);
    RemoveSetupCopy(installed, removalPending);
    if (!installed.StartMenuFolder.empty()) RemoveEmptyFolder(installed.StartMenuFolder.c_str());
    RemoveFolderIfEmpty(installed.DataFolder);
    installed.DataFolder.clear();
    RemoveAllFileTypes(installed);
    if (installed.addToPath) RemoveFromPath(installed);
    RemoveFolderIfEmpty(installed.ProgramFolder);
    installed.ProgramFolder.clear();
    DeleteUninstallEntry();
    message = "Die Deinstallation wurde erfolgreich beendet.";
    result = true;
  } catch (const AbortException&) {
  }
  CurrentLog->ShowMessage(message);
  return result;
}
