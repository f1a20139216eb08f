// PATH in the registry: the value "Path" of the machine or the user
// environment, read at whatever length it has and always written back as
// REG_EXPAND_SZ so that references such as %SystemRoot% keep working.
#include "system/path_entry.h"

#include "base/windows_api.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
#include "system/registry_key.h"

namespace {

constexpr char MachineEnvironment[] = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char UserEnvironment[] = "Environment";
constexpr char PathValue[] = "Path";

// Each top-level window gets this long to handle the change; a hung one is
// skipped so that it cannot stop the setup.
constexpr UINT BroadcastTimeoutMilliseconds = 5000;

RegistryKey OpenEnvironment(bool allUsers) {
  return RegistryKey::Open(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                           allUsers ? MachineEnvironment : UserEnvironment, KEY_ALL_ACCESS);
}

// Tells every top-level window that the environment changed, and waits for
// each to handle it (or to be found hung), so that programs started right
// after the setup see the new PATH. The wide form is used on purpose: the text
// is plain ASCII, and Wine hands the receivers of an ANSI broadcast a garbled
// lParam, so they would not know that the environment is meant.
void BroadcastEnvironmentChange() {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, LPARAM(L"Environment"),
                      SMTO_ABORTIFHUNG, BroadcastTimeoutMilliseconds, &result);
}

bool WritePath(const RegistryKey& key, const std::string& value) {
  return RegSetValueExA(key.get(), PathValue, 0, REG_EXPAND_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

void AddToPath(const PackageDirectory& directory) {
  RegistryKey key = OpenEnvironment(directory.allUsers);
  if (!key) return;
  std::string value;
  switch (key.ReadString(PathValue, value)) {
    case RegistryRead::Done:
      if (!AppendFolderToPath(value, directory.ProgramFolder.c_str())) return;
      break;
    case RegistryRead::Missing:
      value = directory.ProgramFolder.c_str();
      break;
    case RegistryRead::Failed:
      // A Path that exists but cannot be read as text must not be replaced by
      // the folder alone: it is left as it is.
      LogMessage("Programmverzeichnis konnte nicht zu PATH hinzugefügt werden");
      return;
  }
  if (!WritePath(key, value)) {
    LogMessage("Programmverzeichnis konnte nicht zu PATH hinzugefügt werden");
    return;
  }
  LogMessage("Programmverzeichnis zu PATH hinzugefügt");
  BroadcastEnvironmentChange();
}

void NotePathElementOwner(PackageDirectory& package, const PackageDirectory& installed) {
  package.pathElementFound = false;
  if (!package.addToPath) return;
  RegistryKey key = OpenEnvironment(package.allUsers);
  std::string value;
  bool there = key && key.ReadString(PathValue, value) == RegistryRead::Done &&
               PathMentionsFolder(value, package.ProgramFolder.c_str());
  package.pathElementFound = PathElementForeign(package, installed, there);
}

void RemoveFromPath(const PackageDirectory& directory) {
  if (directory.pathElementFound) {
    LogMessage("Programmverzeichnis bleibt in PATH: es stand schon vorher dort");
    return;
  }
  RegistryKey key = OpenEnvironment(directory.allUsers);
  if (!key) return;
  std::string value;
  if (key.ReadString(PathValue, value) != RegistryRead::Done) return;
  if (!RemoveFolderFromPath(value, directory.ProgramFolder.c_str())) return;
  bool stored = value.empty() ? RegDeleteValueA(key.get(), PathValue) == ERROR_SUCCESS
                              : WritePath(key, value);
  if (!stored) LogError("Programmverzeichnis in PATH nicht entfernt");
  LogMessage("Programmverzeichnis in PATH entfernt");
  BroadcastEnvironmentChange();
}

void UpdatePath(const PackageDirectory& package, const PackageDirectory& installed) {
  if (package.addToPath) AddToPath(package);
  if (installed.addToPath) {
    if (!package.addToPath || !SamePathElement(package, installed)) RemoveFromPath(installed);
  }
}
