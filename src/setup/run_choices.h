// What the user chose in the setup window for the next run, as one record:
// the window reads its controls into it (ReadChoices, setup_window_win.cpp),
// and ApplyChoices puts it into the run context. The record mirrors the mode
// decision, which goes the other way (from the start-up into the window).
#pragma once

#include "base/text.h"
#include "package/package_directory.h"

struct SetupContext;

struct RunChoices {
  bool startMenuLinks = false;
  bool desktopLinks = false;
  bool allUsers = false;
  bool addToPath = false;
  bool keepData = false;
  bool associationSelected[MaxAssociations] = {};
  // A folder the window could not take (its text too long) is not chosen,
  // and no run starts without the folders it needs (ChoicesComplete).
  bool programFolderChosen = false;
  Text programFolder;
  bool dataFolderChosen = false;
  Text dataFolder;
};

// Whether the choices hold every folder a run of package needs: the program
// folder, and the data folder when the package has one. A run never goes on
// into a folder the user did not choose.
bool ChoicesComplete(const RunChoices& choices, const PackageDirectory& package);

// The package's options, association choices and folders and the context's
// keep-data flag from choices. The data folder applies only to a package that
// needs one.
void ApplyChoices(SetupContext& context, const RunChoices& choices);
