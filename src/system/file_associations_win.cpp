// File associations in the registry (HKEY_CLASSES_ROOT) and the saved former
// types in the uninstall entry.
#include "system/file_associations.h"

#include <shlobj.h>

#include "base/windows_api.h"
#include "files/log.h"
#include "package/package_directory.h"
#include "system/registry_key.h"
#include "system/uninstall_entry.h"

namespace {

std::string ExtensionKey(const char* extension) { return std::string(".") + extension; }

bool BeginsWithPackageName(const char* text) {
  std::size_t length = PackageName.size();
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] == 0 || FoldCase(text[i]) != FoldCase(PackageName.c_str()[i])) return false;
  return true;
}

RegistryKey OpenUninstallEntry() {
  Text name;
  if (!RunningUninstallKey(name)) return RegistryKey();
  return RegistryKey::Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
}

bool WriteDefault(const RegistryKey& key, const std::string& value) {
  return key.WriteText(nullptr, value.c_str());
}

// Counts the registrations and removals of one UpdateFileTypes or
// RemoveAllFileTypes and tells the shell once at its end, also when an abort
// ends it: what was changed before stays changed.
class AssociationChanges {
 public:
  AssociationChanges() = default;
  AssociationChanges(const AssociationChanges&) = delete;
  AssociationChanges& operator=(const AssociationChanges&) = delete;
  ~AssociationChanges() {
    if (changed) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }
  void Note() { changed = true; }

 private:
  bool changed = false;
};

enum class KeyRemoval { Deleted, Kept, Failed };

// Removes what is ours of HKEY_CLASSES_ROOT\path: its default value, and the
// key itself when nothing else is left in it. A key that holds a subkey or a
// named value of another program stays with those; a missing key counts as
// deleted.
KeyRemoval DeleteOwnKey(const char* path) {
  RegistryKey key = RegistryKey::Open(HKEY_CLASSES_ROOT, path, KEY_READ | KEY_SET_VALUE);
  if (!key) {
    RegistryKey readable = RegistryKey::Open(HKEY_CLASSES_ROOT, path, KEY_READ);
    return readable ? KeyRemoval::Failed : KeyRemoval::Deleted;
  }
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return KeyRemoval::Failed;
  bool hasDefault = key.HasValue(nullptr);
  if (subkeys == 0 && values == (hasDefault ? 1u : 0u)) {
    key.Close();
    LONG result = RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? KeyRemoval::Deleted
                                                                     : KeyRemoval::Failed;
  }
  if (hasDefault && RegDeleteValueA(key.get(), nullptr) != ERROR_SUCCESS) return KeyRemoval::Failed;
  return KeyRemoval::Kept;
}

}  // namespace

void IsOurFileType(FileAssociation& association) {
  if (!IsPlainExtension(association.Extension())) return;
  RegistryKey key =
      RegistryKey::Open(HKEY_CLASSES_ROOT, ExtensionKey(association.Extension()).c_str(), KEY_READ);
  Text type;
  if (key && key.ReadText(nullptr, type) &&
      FileTypeName(PackageName.c_str(), association.Extension()) == type.c_str())
    association.selected = true;
}

void MarkRegisteredAssociations(PackageDirectory& installed) {
  for (int i = 0; i < installed.associationCount && i < MaxAssociations; ++i)
    IsOurFileType(installed.associations[i]);
}

void SaveOldFileType(const char* extension) {
  if (!IsPlainExtension(extension)) return;
  RegistryKey entry = OpenUninstallEntry();
  if (!entry) return;
  // The first saved type stays: a reinstallation must not save our own.
  if (entry.HasValue(extension)) return;
  RegistryKey key = RegistryKey::Open(HKEY_CLASSES_ROOT, ExtensionKey(extension).c_str(), KEY_READ);
  Text old;
  if (!key || !key.ReadText(nullptr, old) || BeginsWithPackageName(old.c_str())) return;
  if (!entry.WriteText(extension, old.c_str()))
    LogErrorF("alter Dateityp %s konnte nicht gespeichert werden", extension);
}

bool RegisterFileType(const FileAssociation& association, const char* programFolder) {
  if (!IsPlainExtension(association.Extension())) return false;
  RegistryKey root = RegistryKey::Open(HKEY_CLASSES_ROOT, nullptr, KEY_ALL_ACCESS);
  if (!root) return false;
  std::vector<FileTypeKey> keys = FileTypeKeys(association, PackageName.c_str(), programFolder);
  std::string type = FileTypeName(PackageName.c_str(), association.Extension());
  // Every key must be there for the type to work: one that cannot be created
  // is a failed registration, not a quiet gap in it.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i == 1 && !RegistryKey::Create(root.get(), type.c_str(), KEY_ALL_ACCESS)) return false;
    RegistryKey key = RegistryKey::Create(root.get(), keys[i].key.c_str(), KEY_ALL_ACCESS);
    if (!key || !WriteDefault(key, keys[i].value)) return false;
  }
  return true;
}

void RestoreOldFileType(const char* extension) {
  if (!IsPlainExtension(extension)) return;
  std::string extensionKey = ExtensionKey(extension);
  // An extension that another program has taken since is that program's now.
  {
    RegistryKey current = RegistryKey::Open(HKEY_CLASSES_ROOT, extensionKey.c_str(), KEY_READ);
    Text type;
    if (!current) return;
    if (current.ReadText(nullptr, type) &&
        FileTypeName(PackageName.c_str(), extension) != type.c_str())
      return;
  }
  RegistryKey entry = OpenUninstallEntry();
  Text old;
  if (entry && entry.ReadText(extension, old)) {
    RegistryKey key = RegistryKey::Create(HKEY_CLASSES_ROOT, extensionKey.c_str(), KEY_ALL_ACCESS);
    if (!key || !key.WriteText(nullptr, old.c_str()))
      LogErrorF("Der alte Dateityp %s konte nicht wieder hergestellt werden", extension);
    LogMessageF("Der alte Dateityp %s wurde wieder hergestellt", extension);
  } else if (DeleteOwnKey(extensionKey.c_str()) == KeyRemoval::Failed) {
    LogErrorF("Dateityp %s konnte nicht gelöscht werden", extension);
  }
}

bool DeleteFileTypeKeys(const FileAssociation& association) {
  if (!IsPlainExtension(association.Extension())) return true;
  std::string type = FileTypeName(PackageName.c_str(), association.Extension());
  bool all = true;
  for (const std::string& key : FileTypeKeysToDelete(type.c_str()))
    if (DeleteOwnKey(key.c_str()) == KeyRemoval::Failed) all = false;
  return all;
}

void RemoveFileType(FileAssociation& association) {
  RestoreOldFileType(association.Extension());
  if (!DeleteFileTypeKeys(association))
    LogErrorF("Die Dateizuordnung %s wurde nicht gelöscht", association.Extension());
  LogMessageF("Die Dateizuordnung %s wurde gelöscht", association.Extension());
  ReleaseAssociation(association);
}

void UpdateFileTypes(PackageDirectory& package, PackageDirectory& installed) {
  AssociationChanges changes;
  // Types the package no longer declares: removed when registered, then
  // dropped (the last record takes the place and is examined next).
  for (int i = 0; i < installed.associationCount;) {
    FileAssociation& old = installed.associations[i];
    if (FindAssociation(package, old.Extension())) {
      ++i;
      continue;
    }
    if (old.selected) {
      changes.Note();
      RemoveFileType(old);
    }
    int last = installed.associationCount - 1;
    if (i != last) installed.associations[i] = std::move(installed.associations[last]);
    ReleaseAssociation(installed.associations[last]);
    installed.associationCount = std::uint8_t(last);
  }
  for (int i = 0; i < package.associationCount && i < MaxAssociations; ++i) {
    FileAssociation& chosen = package.associations[i];
    if (chosen.selected) {
      SaveOldFileType(chosen.Extension());
      changes.Note();
      if (!RegisterFileType(chosen, package.ProgramFolder.c_str()))
        LogErrorF("Die Dateizuordnung %s konnte nicht registriert werden", chosen.Extension());
      LogMessageF("Die Dateizuordnung %s wurde registriert", chosen.Extension());
    }
    FileAssociation* earlier = FindAssociation(installed, chosen.Extension());
    if (earlier) {
      if (earlier->selected && !chosen.selected) {
        changes.Note();
        RemoveFileType(*earlier);
      }
      CopyAssociation(*earlier, chosen);
    } else if (installed.associationCount < MaxAssociations) {
      CopyAssociation(installed.associations[installed.associationCount++], chosen);
    }
  }
}

void RemoveAllFileTypes(PackageDirectory& installed) {
  AssociationChanges changes;
  while (installed.associationCount > 0) {
    FileAssociation& last = installed.associations[installed.associationCount - 1];
    if (last.selected) {
      changes.Note();
      RemoveFileType(last);
    }
    ReleaseAssociation(last);
    --installed.associationCount;
  }
}
