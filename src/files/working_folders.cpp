/*
 * Cuts the setup program's path at its last backslash into the folder and name texts that the rest
 * of the program shares.
 */
#include "files/working_folders.h"

#include <cstring>

Text ExePath;
Text ExeFolder;
Text ExeBaseName;
Text TempFolder;

void SplitProgramPath(const char* path, Text& folder, Text& baseName) {
  const char* slash = std::strrchr(path, '\\');
  const char* name = slash ? slash + 1 : path;
  folder.clear();
  if (slash) {
    std::size_t length = std::size_t(slash - path);
    if (length < Text::capacity()) {
      std::memcpy(folder.data(), path, length);
      folder.data()[length] = 0;
    }
  }
  baseName.Set(name);
  // Only the last extension goes: setup.v2.exe becomes setup.v2.
  char* dot = std::strrchr(baseName.data(), '.');
  if (dot) *dot = 0;
}
