// The uninstall entry in the registry (HKEY_LOCAL_MACHINE).
#include "system/uninstall_entry.h"

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "system/registry_key.h"

namespace {

constexpr char ReplacedCopyValue[] = "ReplacedSetupCopy";
constexpr char ReplacedDataValue[] = "ReplacedDataPath";
constexpr char DataValue[] = "DataPath";

// Writes value as text, or deletes it when text is empty or null (a value
// that is not there counts as deleted).
bool WriteOrDelete(const RegistryKey& key, const char* value, const char* text) {
  if (text && text[0]) return key.WriteText(value, text);
  LONG status = RegDeleteValueA(key.get(), value);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Local time, not UTC, so the stored install date matches the user's calendar.
LocalTime Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// isNumber decides which of the two value fields counts; the other one is ignored.
bool WriteValue(const RegistryKey& key, const UninstallValue& value) {
  return value.isNumber ? key.WriteNumber(value.name, value.number)
                        : key.WriteText(value.name, value.text.c_str());
}

// The earlier places first, then every value in order, then "DataPath"
// written or deleted; false at the first one that fails, leaving the rest
// unwritten.
bool WriteValues(const RegistryKey& key, const PackageDirectory& package,
                 const char* setupCopyPath, std::uint32_t programFileSize,
                 const char* replacedCopy, const char* replacedDataFolder) {
  if (!WriteOrDelete(key, ReplacedCopyValue, replacedCopy) ||
      !WriteOrDelete(key, ReplacedDataValue, replacedDataFolder))
    return false;
  std::vector<UninstallValue> values;
  if (!BuildUninstallValues(package, PackageName.c_str(), setupCopyPath,
                            EstimatedSizeUnits(programFileSize, package), Today(), SETUP_MAKER_URL,
                            values))
    return false;
  for (const UninstallValue& value : values)
    if (!WriteValue(key, value)) return false;
  return WriteOrDelete(key, DataValue, package.DataFolder.c_str());
}

// The running package's key with the access asked for; empty when there is
// none.
RegistryKey OpenRunningKey(REGSAM access) {
  Text name;
  if (!RunningUninstallKey(name)) return RegistryKey();
  return RegistryKey::Open(HKEY_LOCAL_MACHINE, name.c_str(), access);
}

}  // namespace

void WriteUninstallEntry(const PackageDirectory& package, const char* setupCopyPath,
                         std::uint32_t programFileSize, const char* replacedCopy,
                         const char* replacedDataFolder) {
  bool written = false;
  Text name;
  if (RunningUninstallKey(name)) {
    RegistryKey key = RegistryKey::Create(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
    written = key && WriteValues(key, package, setupCopyPath, programFileSize, replacedCopy,
                                 replacedDataFolder);
  }
  if (!written) LogError("Software konnte nicht registriert werden");
  LogMessageF("Der Software Eintrag %s wurde geschrieben", PackageName.c_str());
}

bool ReadUninstallEntry(PackageDirectory& installed, Text& setupCopyPath) {
  Text name;
  if (!RunningUninstallKey(name)) return true;
  RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
  if (!key) return true;
  Text command;
  if (key.ReadText("UninstallString", command))
    SplitUninstallString(command.c_str(), setupCopyPath, installed.ProgramFolder);
  key.ReadText(DataValue, installed.DataFolder);
  key.ReadText(ReplacedCopyValue, installed.ReplacedCopy);
  key.ReadText(ReplacedDataValue, installed.ReplacedDataFolder);
  std::uint32_t flags = 0;
  if (key.ReadNumber("Flags", flags)) ApplyOptionFlags(installed, flags);
  return false;
}

void ForgetReplacedSetupCopy() {
  if (RegistryKey key = OpenRunningKey(KEY_ALL_ACCESS)) RegDeleteValueA(key.get(), ReplacedCopyValue);
}

void SwitchDataFolder(const char* dataFolder, const char* replacedDataFolder) {
  RegistryKey key = OpenRunningKey(KEY_ALL_ACCESS);
  if (!key) return;
  if (!WriteOrDelete(key, ReplacedDataValue, replacedDataFolder) ||
      !WriteOrDelete(key, DataValue, dataFolder))
    LogError("Software konnte nicht registriert werden");
  LogMessageF("Das Daten-Verzeichnis ist jetzt %s", dataFolder);
}

void ForgetReplacedDataFolder() {
  if (RegistryKey key = OpenRunningKey(KEY_ALL_ACCESS)) RegDeleteValueA(key.get(), ReplacedDataValue);
}

bool UninstallEntryNames(const char* setupCopyPath) {
  RegistryKey key = OpenRunningKey(KEY_READ);
  Text command, named, folder;
  if (!key || !key.ReadText("UninstallString", command)) return false;
  SplitUninstallString(command.c_str(), named, folder);
  return SameText(named.c_str(), setupCopyPath);
}

void DeleteUninstallEntry() {
  // A key that is not there (an installation that stopped before writing it,
  // or a removal that deleted it already) counts as deleted.
  Text name;
  LONG result = RunningUninstallKey(name) ? RegDeleteKeyA(HKEY_LOCAL_MACHINE, name.c_str())
                                          : LONG(ERROR_INVALID_NAME);
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
    LogErrorF("Der Software Eintrag %s konnte nicht gelöscht werden", PackageName.c_str());
  if (result == ERROR_SUCCESS)
    LogMessageF("Der Software Eintrag %s wurde gelöscht", PackageName.c_str());
}
