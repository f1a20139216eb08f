/*
 * Builds the key texts of a file type and copies association records in memory, without touching
 * the registry. FileTypeName supplies the type that FileTypeKeys spells into its keys, and the
 * removing code passes the same name to FileTypeKeysToDelete. Callers walk both lists front to
 * back, so their order matters.
 */
#include "system/file_associations.h"

#include <cstring>
#include <memory>

#include "package/package_directory.h"

bool IsPlainExtension(const char* extension) {
  return extension[0] != 0 && std::strchr(extension, '\\') == nullptr;
}

std::string FileTypeName(const char* packageName, const char* extension) {
  return std::string(packageName) + "." + extension;
}

std::vector<FileTypeKey> FileTypeKeys(const FileAssociation& association,
                                      const char* packageName, const char* programFolder) {
  std::string type = FileTypeName(packageName, association.Extension());
  std::string program = std::string(programFolder) + "\\" + association.Program();
  std::string quoted = "\"" + program + "\"";
  // RegisterFileType creates the bare type key just before index 1, so the extension entry must
  // stay first. With folder C:\Demo, program a.exe and icon 2, the DefaultIcon value is
  // "C:\Demo\a.exe",2 including the quotes.
  return {
      {std::string(".") + association.Extension(), type},
      {type + "\\DefaultIcon", quoted + "," + std::to_string(association.iconIndex)},
      {type + "\\shell\\open\\command", quoted},
      {type + "\\shell\\open\\ddeexec", "%1"},
      {type + "\\shell\\open\\ddeexec\\Application", program},
      {type + "\\shell\\open\\ddeexec\\Topic", "openfile"},
  };
}

std::vector<std::string> FileTypeKeysToDelete(const char* typeName) {
  std::string type = typeName;
  // DeleteOwnKey keeps a key that still has subkeys, so a parent listed earlier would be left
  // behind.
  return {type + "\\DefaultIcon",
          type + "\\shell\\open\\command",
          type + "\\shell\\open\\ddeexec\\Application",
          type + "\\shell\\open\\ddeexec\\Topic",
          type + "\\shell\\open\\ddeexec",
          type + "\\shell\\open",
          type + "\\shell",
          type};
}

void CopyAssociation(FileAssociation& destination, const FileAssociation& source) {
  if (&destination == &source) return;
  // The new area is filled before the destination changes, so a failing allocation leaves the old
  // record whole.
  std::unique_ptr<char[]> area;
  if (source.textArea) {
    area = std::make_unique<char[]>(source.textSize);
    std::memcpy(area.get(), source.textArea.get(), source.textSize);
  }
  destination.textArea = std::move(area);
  destination.textSize = source.textSize;
  destination.secondText = source.secondText;
  destination.thirdText = source.thirdText;
  destination.iconIndex = source.iconIndex;
  destination.selected = source.selected;
}

void ReleaseAssociation(FileAssociation& association) { association = FileAssociation{}; }
