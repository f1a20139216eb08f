// The names a package may hold: entry names (paths relative to the program or
// data folder) and the package name (the uninstall key and the setup copy
// "<name>_Setup.exe" in the program folder).
//
// The rule is what Windows can create: a name it would refuse, silently change
// (trailing dots and spaces are dropped), open as something else (a device
// such as NUL, an alternate data stream after a colon) or not reach within
// MAX_PATH below the target folders would abort an installation half-way, with
// the earlier files already placed. The reader refuses such a package before
// anything is written, and makesetup refuses to build one; both use these
// functions, so the two can never disagree.
#pragma once

#include <cstddef>
#include <string>

// The longest default target folder: the current user's data folder
// "C:\Users\<name>\AppData\Roaming\Trelvik" with a user name of 20 characters,
// the most Windows allows for a local account.
inline constexpr std::size_t LongestDefaultFolder = 53;
// MAX_PATH counts the terminating zero.
inline constexpr std::size_t MaxTargetPath = 259;
// An entry's name below the longest default folder and its backslash.
inline constexpr std::size_t MaxEntryNameLength = MaxTargetPath - LongestDefaultFolder - 1;
// The longest default start-menu folder: the current user's programs folder
// "C:\Users\<name>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Trelvik"
// with a user name of 20 characters (the desktop folders are shorter).
inline constexpr std::size_t LongestDefaultStartMenuFolder = 91;
// A shortcut file's name below that folder and its backslash.
inline constexpr std::size_t MaxShortcutNameLength = MaxTargetPath - LongestDefaultStartMenuFolder - 1;
// A registry key name has at most 255 characters.
inline constexpr std::size_t MaxUninstallKeyName = 255;
inline constexpr char SetupCopySuffix[] = "_Setup.exe";
inline constexpr char SetupShortcutSuffix[] = "_Setup.lnk";
inline constexpr std::size_t Smaller(std::size_t a, std::size_t b) { return a < b ? a : b; }
// The package name must leave room for the setup copy in the program folder,
// for its shortcut in the start menu and fit the uninstall key.
inline constexpr std::size_t MaxPackageNameLength =
    Smaller(Smaller(MaxEntryNameLength - (sizeof SetupCopySuffix - 1),
                    MaxShortcutNameLength - (sizeof SetupShortcutSuffix - 1)),
            MaxUninstallKeyName);

// Why Windows could not create this entry name (ANSI bytes, \ between
// folders), or nullptr when it can: not empty, no character / < > : " | ? * or
// below 32, no component that is empty, "." or "..", ends in a dot or space or
// is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension), at most MaxEntryNameLength characters.
const char* EntryNameProblem(const char* name);

// The same for the package name, which is one component (no \ or /) and at
// most MaxPackageNameLength characters.
const char* PackageNameProblem(const char* name);

// Why the shortcuts of an entry could not be created in the start-menu and
// desktop folders, or nullptr: a shortcut is named after the entry's base name
// (its last part up to the first dot) as "<base>.lnk", a service's as
// "Start <base> Dienst.lnk" and "Stop <base> Dienst.lnk"; each within
// MaxShortcutNameLength. name must have passed EntryNameProblem.
const char* ShortcutNameProblem(const char* name, bool shortcut, bool service);

// Why an association's extension (without its dot) cannot be one, or nullptr:
// letters, digits, '_' and '-', at least one. Anything else could name
// another registry key ("\") or every file type ("*"). The file type's key
// "<package>.<extension>" must also fit a registry key name.
const char* ExtensionProblem(const char* extension, const char* packageName);

// Whether Windows sees the same file in a and b: letters equal without regard
// to case, the accented letters of code page 1252 included (as NTFS compares
// them).
bool SameWindowsName(const char* a, const char* b);
// The name as NTFS compares it, every letter in upper case: equal for two
// names exactly when SameWindowsName holds.
std::string FoldedWindowsName(const char* name);
// Whether a names a folder on the path of b ("docs" of "docs\a.txt"): then a
// file a cannot be installed beside b.
bool IsFolderOfName(const char* a, const char* b);

// Names that are each fine but cannot be installed together.
struct NamedEntry {
  const char* name;
  bool programFolder;  // false: the data folder
};
struct NameClash {
  int entry = -1;  // index of the later entry
  int other = -1;  // the earlier entry it clashes with; -1 for the setup copy
  const char* reason = nullptr;
  bool Found() const { return entry >= 0; }
};
// The first entry that names the same file as an earlier one (in any folder,
// since installed copies are matched by name alone), that is a folder of
// another entry's name in the same folder or the other way round, or that is
// a program-folder file named like the setup copy of packageName.
NameClash FindNameClash(const NamedEntry* entries, int count, const char* packageName);
