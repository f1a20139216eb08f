#include "files/paths.h"

#include <cstring>

bool JoinPath(const char* folder, const char* name, char* destination, std::size_t capacity) {
  std::size_t folderLength = std::strlen(folder);
  std::size_t nameLength = std::strlen(name);
  bool separator = folderLength > 0 && folder[folderLength - 1] != '\\' && name[0] != '\\';
  std::size_t prefix = folderLength + (separator ? 1 : 0);
  if (capacity == 0) return false;
  if (prefix + nameLength >= capacity) {
    destination[0] = 0;
    return false;
  }
  // The name moves first: when the destination is the name's buffer it slides
  // right, past where the folder goes; when it is the folder's buffer the
  // folder's own bytes are left where they are.
  std::memmove(destination + prefix, name, nameLength + 1);
  std::memmove(destination, folder, folderLength);
  if (separator) destination[folderLength] = '\\';
  return true;
}

namespace {

struct TypeByExtension {
  const char* extension;  // upper case, without the dot
  std::uint16_t type;
};

constexpr TypeByExtension FileTypes[] = {
    {"BAT", 2},  {"C", 2},    {"H", 2},    {"INC", 2},  {"INI", 2},  {"LOG", 2},
    {"PAS", 2},  {"TXT", 2},  {"EXE", 3},  {"MID", 4},  {"MP3", 4},  {"WAV", 4},
    {"M3U", 5},  {"BMP", 6},  {"JPG", 7},  {"GIF", 8},  {"PNG", 9},  {"HTM", 10},
    {"HTML", 10}, {"PHP", 10}, {"PDF", 11}, {"BDB", 12}, {"SHP", 13}, {"AC1", 14},
    {"PAL", 15}, {"DIA", 16}, {"FRC", 17}, {"MJO", 18}, {"LY", 19},
};

}  // namespace

std::uint16_t FileTypeOfName(const char* name) {
  // The extension is what follows the last dot; scanning backwards stops at
  // the first character of the name.
  const char* end = name + std::strlen(name);
  const char* dot = end;
  while (dot != name && dot[-1] != '.') --dot;
  if (dot == name) return 0;
  for (const TypeByExtension& entry : FileTypes)
    if (SameText(dot, entry.extension)) return entry.type;
  return 0;
}
