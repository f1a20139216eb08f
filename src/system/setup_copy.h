// The setup copy: every installation leaves the setup program, with its whole
// package, in the program folder as "<package>_Setup.exe". The uninstall entry
// starts it, the start menu has a shortcut to it, and run again it offers
// repair, update and removal. A copy that must go while it runs is removed by
// the removal batch after the program has ended.
#pragma once

#include "base/text.h"

struct PackageDirectory;
struct SetupContext;

// ProgramFolder\<package>_Setup.exe; false (empty path) when the directory has
// no program folder or the path does not fit, so that no relative name ever
// reaches a file operation.
bool SetupCopyPath(const PackageDirectory& directory, Text& path);
// StartMenuFolder\<package>_Setup.lnk; false as above.
bool SetupShortcutPath(const PackageDirectory& directory, Text& path);

// Windows only.
// Writes the running program (the context's open source) to copyPath with the
// header's patch flag cleared, the source's last-write time; sets
// programFileSize. File failures abort.
void WriteSetupCopy(SetupContext& context, const char* copyPath);
// The installation step after the entries: the copy (unless the running
// program is that file), its start-menu shortcut, and the removal of a moved
// installation's old copy and shortcut (deferred to the removal batch when the
// old copy is the running program). copyPath receives the uninstall command.
void PlaceSetupCopy(SetupContext& context, Text& copyPath);
// The uninstallation step: deletes the directory's copy silently
// (removalPending becomes true when that fails: the copy is running) and its
// shortcut (a failure aborts).
void RemoveSetupCopy(PackageDirectory& directory, bool& removalPending);
