// The uninstall entry: one key per package under the machine's list of
// installed software. It makes the package appear there and is at the same
// time the setup's memory of an installation (program folder, data folder,
// options, the file types the package took over), read back by every later
// run of a setup for the same package.
//
// The values and their texts are computed by plain functions (below), so the
// whole entry is checked without a registry; the Windows side only writes and
// reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "files/log.h"

struct PackageDirectory;

inline constexpr char UninstallKeyPrefix[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// False (key emptied) when the name does not fit.
bool BuildUninstallKeyName(Text& key, const char* packageName);
// The uninstall key of the running package (PackageName) under
// HKEY_LOCAL_MACHINE. False (key emptied) while no package name is known, so
// that an empty name never opens the list of installed software itself; the
// reader refuses names that do not fit.
bool RunningUninstallKey(Text& key);

// "Flags": bit 0 start-menu shortcuts, 1 desktop shortcuts, 2 PATH, 3 all users,
// 4 (only with bit 2) the PATH element was there before, someone else's. An
// entry without bit 4 has added its element itself, as entries of earlier
// setups all did.
inline constexpr std::uint32_t FlagStartMenuLinks = 1;
inline constexpr std::uint32_t FlagDesktopLinks = 2;
inline constexpr std::uint32_t FlagAddToPath = 4;
inline constexpr std::uint32_t FlagAllUsers = 8;
inline constexpr std::uint32_t FlagPathElementFound = 16;
std::uint32_t OptionFlags(const PackageDirectory& directory);
void ApplyOptionFlags(PackageDirectory& directory, std::uint32_t flags);

// "EstimatedSize" in units of 1000 bytes: the running program's size plus the
// unpacked size of every entry after the skin block, remainder dropped.
std::uint32_t EstimatedSizeUnits(std::uint32_t programFileSize, const PackageDirectory& package);

struct UninstallValue {
  const char* name;
  bool isNumber;
  std::string text;
  std::uint32_t number;
};

// Every value of the entry in the order it is written, "DataPath" excepted
// (it is written or deleted after the others). False when a text does not fit
// its buffer (the icon path).
bool BuildUninstallValues(const PackageDirectory& package, const char* packageName,
                          const char* setupCopyPath, std::uint32_t estimatedSize,
                          const LocalTime& today, const char* makerAddress,
                          std::vector<UninstallValue>& values);

// "UninstallString" as stored, quoted or not: the setup copy's path and the
// folder before its last backslash.
void SplitUninstallString(const char* value, Text& setupCopyPath, Text& programFolder);

// Windows only.
// Writes the running package's key with all values; the first value that
// cannot be written stops it with "Software konnte nicht registriert werden".
// replacedCopy (empty or null: none) is the setup copy at the place that a
// move leaves, kept as "ReplacedSetupCopy" until the files there are gone;
// replacedDataFolder the same for a data folder that the installation
// leaves ("ReplacedDataPath"). Both are written (or deleted) before the
// values that name the new copy, so that a run killed in between leaves a
// later run the old place to finish.
void WriteUninstallEntry(const PackageDirectory& package, const char* setupCopyPath,
                         std::uint32_t programFileSize, const char* replacedCopy = nullptr,
                         const char* replacedDataFolder = nullptr);
// A data folder move, once every data file is in the new folder: the
// existing entry gets replacedDataFolder as "ReplacedDataPath" and then
// dataFolder as "DataPath", each value written in one step, so that at every
// moment the entry names a data folder that holds the data and, from the
// switch on, the old one whose files are still to go. Nothing is written
// while there is no entry; a value that cannot be written aborts with
// "Software konnte nicht registriert werden".
void SwitchDataFolder(const char* dataFolder, const char* replacedDataFolder);
// True when nothing is installed (the key cannot be opened). Otherwise fills
// the installed state's program folder, data folder, options, replaced copy
// and replaced data folder from the values that exist and gives back the installed setup copy's
// path.
bool ReadUninstallEntry(PackageDirectory& installed, Text& setupCopyPath);
// Deletes "ReplacedSetupCopy" (or "ReplacedDataPath"): the earlier place is
// gone. A value that cannot be deleted only makes a later run look at that
// place again.
void ForgetReplacedSetupCopy();
void ForgetReplacedDataFolder();
// Whether the uninstall entry exists and its "UninstallString" names this
// setup copy: then the copy must stay, whatever a run that aborted left
// pending.
bool UninstallEntryNames(const char* setupCopyPath);
// Deletes the key; aborts with "Der Software Eintrag %s konnte nicht gelöscht
// werden" when it cannot.
void DeleteUninstallEntry();
