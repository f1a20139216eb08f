// The setup mode: at start-up the program finds out whether the package is
// installed, which version with which settings, and whether the running
// program is the installed setup copy itself. From that it decides what the
// main button offers ("Installieren", "Updaten", "Reparieren", "Patchen"),
// whether "Entfernen" is available, and with which folders and options the
// window opens.
//
// The decision fills the InstalledState and a plain record, ModeDecision,
// which the setup window applies to its controls; nothing here touches a
// control, so the decision is tested on the record.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "package/package_directory.h"

struct SetupContext;

// All four start the same installation run; they differ in the installed
// state it meets and in the text of the main button.
enum class SetupMode : std::uint8_t { Install, Update, Repair, Patch };

const char* MainButtonText(SetupMode mode);

// How the data folder group opens.
enum class DataFolderView : std::uint8_t {
  Editable,  // field and "Suchen" usable
  Locked,    // shown but disabled: the old data folder the run will remove when empty
  Hidden,    // no data folder applies: the group is hidden, the field empty
};

struct ModeDecision {
  SetupMode mode = SetupMode::Install;
  bool mainButtonEnabled = true;  // 5505
  bool removeEnabled = true;      // 5515 "Entfernen"
  // The option check boxes.
  bool startMenuLinks = false;    // 5420
  bool desktopLinks = false;      // 5415
  bool allUsers = false;          // 5425
  bool addToPath = false;         // 5440
  bool keepData = false;          // 5455, never checked at start
  Text programFolder;             // 5410
  Text dataFolder;                // 5445
  DataFolderView dataFolderView = DataFolderView::Editable;
  // The association check boxes 5430.. in the package's order, labelled with
  // the package associations' extensions.
  int associationCount = 0;
  bool associationChecked[MaxAssociations] = {};
};

// The installed state becomes a copy of the running package's directory: the
// offset, the header, the counts and copies of every entry and association.
void CopyPackageToInstalled(SetupContext& context);
// Package associations that the installed state also has take its selected
// flag (registered for the package or not).
void TakeAssociationChoices(SetupContext& context);
// The mode for an installed copy whose directory could be read.
SetupMode CompareWithInstalled(const PackageDirectory& package, const PackageDirectory& installed);

// Windows only. The whole decision of the start-up, after the package
// directory has been read: logs the version lines, builds the uninstall key
// name, reads the installed state from the registry and the installed setup
// copy, and fills the record.
void DecideSetupMode(SetupContext& context, ModeDecision& decision);
