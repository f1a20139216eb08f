// The mode decision of the start-up: registry, installed setup copy, record.
#include "setup/setup_modes.h"

#include "files/log.h"
#include "files/paths.h"
#include "files/working_folders.h"
#include "setup/setup_context.h"
#include "system/file_associations.h"
#include "system/target_folders.h"
#include "system/uninstall_entry.h"

namespace {

// Reads the installed setup copy's directory. Its package name is not taken:
// the running package's name is the one that names the uninstall key, the
// setup copy and the file types.
bool ReadInstalledCopy(PackageDirectory& installed, const char* path) {
  // An entry without "UninstallString" names no copy: unreadable, and there
  // is no file name for the reader to report.
  if (path[0] == 0) return false;
  return ReadPackageDirectory(installed, path);
}

void DecideForNothingInstalled(SetupContext& context, ModeDecision& decision) {
  PackageDirectory& package = context.package;
  decision.mode = SetupMode::Install;
  decision.removeEnabled = false;
  decision.startMenuLinks = true;
  decision.desktopLinks = true;
  for (int i = 0; i < package.associationCount && i < MaxAssociations; ++i)
    package.associations[i].selected = true;
  if (package.needsDataFolder) {
    DefaultDataFolder(false, decision.dataFolder);
    decision.dataFolderView = DataFolderView::Editable;
  } else {
    decision.dataFolder.clear();
    decision.dataFolderView = DataFolderView::Hidden;
  }
  DefaultProgramFolder(decision.programFolder);
}

void TakeInstalledChoices(SetupContext& context, ModeDecision& decision) {
  const PackageDirectory& installed = context.installed;
  decision.programFolder = installed.ProgramFolder;
  // An entry without "UninstallString" names no folder; the default is a
  // better start than an empty field the run would refuse.
  if (decision.programFolder.empty()) DefaultProgramFolder(decision.programFolder);
  decision.startMenuLinks = installed.startMenuLinks;
  decision.desktopLinks = installed.desktopLinks;
  decision.allUsers = installed.allUsers;
  decision.addToPath = installed.addToPath;
  TakeAssociationChoices(context);
  if (context.package.needsDataFolder) {
    if (installed.DataFolder.empty())
      DefaultDataFolder(installed.allUsers, decision.dataFolder);
    else
      decision.dataFolder = installed.DataFolder;
    decision.dataFolderView = DataFolderView::Editable;
  } else if (!installed.DataFolder.empty()) {
    decision.dataFolder = installed.DataFolder;
    decision.dataFolderView = DataFolderView::Locked;
  } else {
    decision.dataFolder.clear();
    decision.dataFolderView = DataFolderView::Hidden;
  }
}

}  // namespace

void DecideSetupMode(SetupContext& context, ModeDecision& decision) {
  decision = ModeDecision{};
  PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  LogMessage(VersionLine(package.header, "Version dieses Pakets: ").c_str());

  Text setupCopy;
  if (ReadUninstallEntry(installed, setupCopy)) {
    DecideForNothingInstalled(context, decision);
  } else {
    if (SameFolderPath(ExePath.c_str(), setupCopy.c_str()) && !setupCopy.empty()) {
      // The running program is the installed copy: its own package is what is
      // installed, so there is nothing to compare.
      CopyPackageToInstalled(context);
      MarkRegisteredAssociations(installed);
      decision.mode = SetupMode::Repair;
    } else if (ReadInstalledCopy(installed, setupCopy.c_str())) {
      MarkRegisteredAssociations(installed);
      LogMessage(VersionLine(installed.header, "Installierte Version: ").c_str());
      decision.mode = CompareWithInstalled(package, installed);
    } else {
      // The reader has logged why. Without the installed directory nothing
      // can be removed, and a patch has nothing to patch.
      decision.removeEnabled = false;
      decision.mainButtonEnabled = !package.IsPatch();
      decision.mode = SetupMode::Update;
    }
    TakeInstalledChoices(context, decision);
  }

  decision.associationCount = package.associationCount;
  for (int i = 0; i < package.associationCount && i < MaxAssociations; ++i)
    decision.associationChecked[i] = package.associations[i].selected;
}
