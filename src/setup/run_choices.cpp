// Putting the window's choices into the run context.
#include "setup/run_choices.h"

#include "package/run_context.h"

bool ChoicesComplete(const RunChoices& choices, const PackageDirectory& package) {
  return choices.programFolderChosen && (!package.needsDataFolder || choices.dataFolderChosen);
}

// Overwrites the option flags unconditionally but each folder only when one was chosen, editing
// the context's package in place.
void ApplyChoices(SetupContext& context, const RunChoices& choices) {
  PackageDirectory& package = context.package;
  package.startMenuLinks = choices.startMenuLinks;
  package.desktopLinks = choices.desktopLinks;
  package.allUsers = choices.allUsers;
  package.addToPath = choices.addToPath;
  context.keepData = choices.keepData;
  // The second bound keeps k inside associationSelected, whatever count the package carries.
  for (int k = 0; k < package.associationCount && k < MaxAssociations; ++k)
    package.associations[k].selected = choices.associationSelected[k];
  if (choices.programFolderChosen) package.ProgramFolder = choices.programFolder;
  // When this differs from the installed data folder, MoveDataFiles moves existing data files
  // during reconciliation.
  if (package.needsDataFolder && choices.dataFolderChosen) package.DataFolder = choices.dataFolder;
}
