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
// header's patch flag cleared, the source's last-write time, telling the
// context's progress of its file name and every block; sets
// programFileSize. The copy is written under copyPath + ".part" and then
// moved over copyPath in one write-through step, so that copyPath is always a
// whole copy (the old or the new one). File failures abort, leaving copyPath
// as it was.
void WriteSetupCopy(SetupContext& context, const char* copyPath);
// The installation step after the entries: the copy (unless the running
// program is that file) and its start-menu shortcut. copyPath receives the
// uninstall command.
void PlaceSetupCopy(SetupContext& context, Text& copyPath);
// The setup copy at a place that a move left, once the uninstall entry no
// longer names it: deleted, left to the removal batch when it is the running
// program (removalPending becomes true), or held by another program, which
// the file layer has logged.
enum class ReplacedCopyResult { Deleted, AfterTheEnd, Held };
ReplacedCopyResult DeleteReplacedSetupCopy(const char* oldCopy, bool& removalPending);
// The step after the uninstall entry names the new copy: a moved or changed
// installation's old setup shortcut, unless the new one took its name.
// Aborts when it cannot be deleted.
void RemoveReplacedSetupShortcut(SetupContext& context);
// The uninstallation step: deletes the directory's copy and what a killed
// run left of a new one. When the copy is the running program and cannot be
// deleted, removalPending becomes true (the removal batch takes it after the
// end); any other failure aborts, as does a shortcut that cannot be deleted.
void RemoveSetupCopy(PackageDirectory& directory, bool& removalPending);
