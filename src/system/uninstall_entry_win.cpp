// The uninstall entry in the registry (HKEY_LOCAL_MACHINE).
#include "system/uninstall_entry.h"

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "system/registry_key.h"

namespace {

constexpr char ReplacedCopyValue[] = "ReplacedSetupCopy";

LocalTime Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

bool WriteValue(const RegistryKey& key, const UninstallValue& value) {
  return value.isNumber ? key.WriteNumber(value.name, value.number)
                        : key.WriteText(value.name, value.text.c_str());
}

// Every value in order, then "DataPath" written or deleted; false at the first
// one that fails, leaving the rest unwritten.
bool WriteValues(const RegistryKey& key, const PackageDirectory& package,
                 const char* setupCopyPath, std::uint32_t programFileSize,
                 const char* replacedCopy) {
  if (replacedCopy && replacedCopy[0]) {
    if (!key.WriteText(ReplacedCopyValue, replacedCopy)) return false;
  } else {
    LONG status = RegDeleteValueA(key.get(), ReplacedCopyValue);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
  }
  std::vector<UninstallValue> values;
  if (!BuildUninstallValues(package, PackageName.c_str(), setupCopyPath,
                            EstimatedSizeUnits(programFileSize, package), Today(), SETUP_MAKER_URL,
                            values))
    return false;
  for (const UninstallValue& value : values)
    if (!WriteValue(key, value)) return false;
  if (!package.DataFolder.empty()) return key.WriteText("DataPath", package.DataFolder.c_str());
  LONG status = RegDeleteValueA(key.get(), "DataPath");
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

void WriteUninstallEntry(const PackageDirectory& package, const char* setupCopyPath,
                         std::uint32_t programFileSize, const char* replacedCopy) {
  bool written = false;
  Text name;
  if (RunningUninstallKey(name)) {
    RegistryKey key = RegistryKey::Create(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
    written = key && WriteValues(key, package, setupCopyPath, programFileSize, replacedCopy);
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
  key.ReadText("DataPath", installed.DataFolder);
  key.ReadText(ReplacedCopyValue, installed.ReplacedCopy);
  std::uint32_t flags = 0;
  if (key.ReadNumber("Flags", flags)) ApplyOptionFlags(installed, flags);
  return false;
}

void ForgetReplacedSetupCopy() {
  Text name;
  if (!RunningUninstallKey(name)) return;
  RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
  if (key) RegDeleteValueA(key.get(), ReplacedCopyValue);
}

bool UninstallEntryNames(const char* setupCopyPath) {
  Text name;
  if (!RunningUninstallKey(name)) return false;
  RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_READ);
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
