// The four folders of an installation: program and data folder (chosen by the
// user from the defaults computed here), start-menu and desktop folder (always
// computed from the shell folder settings, for all users or the current one),
// their creation during an installation run and their removal once empty.
#pragma once

#include "base/text.h"

struct PackageDirectory;

// "%ProgramFiles%\Trelvik", expanded.
void DefaultProgramFolder(Text& folder);

// The shell's application-data folder ("Common AppData" for all users,
// "AppData" otherwise) followed by "\Trelvik"; empty when it cannot be read.
void DefaultDataFolder(bool allUsers, Text& folder);

// StartMenuFolder (the programs folder joined with "Trelvik") and
// DesktopFolder of the directory, chosen by its allUsers option. A setting
// that cannot be read leaves its folder as it was.
void ComputeShortcutFolders(PackageDirectory& directory);

// Creates the directory's start-menu folder, once per run and only with the
// start-menu option; aborts with "Start Menü Verzeichnis %s nicht erzeugt".
// folderCreated is the run's note that it was made.
void EnsureStartMenuFolder(const PackageDirectory& directory, bool& folderCreated);

// The folders at the start of an installation run: the program folder, the
// data folder when the package needs one, then the shortcut folders of the
// package and of the installed state. Aborts on an empty or uncreatable
// program or data folder.
void CreateInstallFolders(PackageDirectory& package, PackageDirectory& installed);

// Removes a folder only when it is empty; true when it went, with the line
// "Verzeichnis gelöscht: %s".
bool RemoveEmptyFolder(const char* path);

// After a folder itself has been removed: removes its parents from the
// nearest outwards while they are empty. The drive is never touched.
void RemoveEmptyParents(const char* path);

// One step outwards for RemoveEmptyParents: cuts path at its last backslash
// (a trailing one does not count). False, and path unchanged, when the cut
// would leave only a drive ("C:") or less.
bool CutToParentFolder(Text& path);
