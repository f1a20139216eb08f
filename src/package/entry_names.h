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

// The longest default target folder: the current user's data folder
// "C:\Users\<name>\AppData\Roaming\Trelvik" with a user name of 20 characters,
// the most Windows allows for a local account.
inline constexpr std::size_t LongestDefaultFolder = 53;
// MAX_PATH counts the terminating zero.
inline constexpr std::size_t MaxTargetPath = 259;
// An entry's name below the longest default folder and its backslash.
inline constexpr std::size_t MaxEntryNameLength = MaxTargetPath - LongestDefaultFolder - 1;
// A registry key name has at most 255 characters.
inline constexpr std::size_t MaxUninstallKeyName = 255;
inline constexpr char SetupCopySuffix[] = "_Setup.exe";
inline constexpr std::size_t MaxPackageNameLength =
    MaxEntryNameLength - (sizeof SetupCopySuffix - 1) < MaxUninstallKeyName
        ? MaxEntryNameLength - (sizeof SetupCopySuffix - 1)
        : MaxUninstallKeyName;

// Why Windows could not create this entry name (ANSI bytes, \ between
// folders), or nullptr when it can: not empty, no character / < > : " | ? * or
// below 32, no component that is empty, "." or "..", ends in a dot or space or
// is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension), at most MaxEntryNameLength characters.
const char* EntryNameProblem(const char* name);

// The same for the package name, which is one component (no \ or /) and at
// most MaxPackageNameLength characters.
const char* PackageNameProblem(const char* name);

// Whether Windows sees the same file in a and b: letters equal without regard
// to case, the accented letters of code page 1252 included (as NTFS compares
// them).
bool SameWindowsName(const char* a, const char* b);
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
