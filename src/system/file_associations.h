// File associations: for each file type (extension) of the package that the
// user leaves selected, the extension is pointed at a type of the package's
// own (PackageName "." extension) whose open command starts the program and
// hands it the file by DDE (topic "openfile"). The type the extension pointed
// to before is saved in the uninstall entry and put back on removal. All keys
// live under HKEY_CLASSES_ROOT.
//
// The key texts and the copies of association records are plain functions;
// the registry work is Windows code. After the associations change, the shell
// is told once, so that Explorer shows the new icons and open commands at
// once instead of after the next log-on.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"

struct FileAssociation;
struct PackageDirectory;

// An extension names a key under HKEY_CLASSES_ROOT and a value of the
// uninstall entry, so it must be one plain name: not empty and without a
// backslash (which would reach into other keys). Extensions that are not are
// never registered and never taken for ours.
bool IsPlainExtension(const char* extension);

// T = PackageName "." extension.
std::string FileTypeName(const char* packageName, const char* extension);

struct FileTypeKey {
  std::string key;    // under HKEY_CLASSES_ROOT
  std::string value;  // its default value
};
// The six keys of a registration in the order they are written. The type key
// T itself (no value) comes between the first and the others; its subkeys are
// written only when it exists.
std::vector<FileTypeKey> FileTypeKeys(const FileAssociation& association,
                                      const char* packageName, const char* programFolder);
// The eight keys deleted on removal, subkeys before the keys that hold them.
std::vector<std::string> FileTypeKeysToDelete(const char* typeName);

// A deep copy of the record (its own text area) with the selected flag.
void CopyAssociation(FileAssociation& destination, const FileAssociation& source);
// Frees the record's text area and clears it.
void ReleaseAssociation(FileAssociation& association);

// Windows only.
// Sets selected when .ext now points exactly (case-sensitive) to our type.
void IsOurFileType(FileAssociation& association);
// IsOurFileType for every association of the directory.
void MarkRegisteredAssociations(PackageDirectory& installed);
void SaveOldFileType(const char* extension);
bool RegisterFileType(const FileAssociation& association, const char* programFolder);
void RestoreOldFileType(const char* extension);
bool DeleteFileTypeKeys(const FileAssociation& association);
void RemoveFileType(FileAssociation& association);
// The last step of an installation run.
void UpdateFileTypes(PackageDirectory& package, PackageDirectory& installed);
// The uninstallation step: every association registered for the package goes,
// from the last to the first.
void RemoveAllFileTypes(PackageDirectory& installed);
