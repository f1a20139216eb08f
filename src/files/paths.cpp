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

// Upper case as Windows-1252 has it: a-z, the accented letters of the upper
// half, and the few pairs that code page moved into 0x8A-0x9F.
char FoldFolderCase(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char(c - 32);
  switch (c) {
    case 0x9A: return char(0x8A);
    case 0x9C: return char(0x8C);
    case 0x9E: return char(0x8E);
    case 0xFF: return char(0x9F);
    default: return char(c);
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool NormalFolder(const char* folder, Text& normal) {
  Text result;
  char* out = result.data();
  std::size_t length = 0;
  const std::size_t capacity = result.capacity();
  auto put = [&](char c) {
    if (length + 1 >= capacity) return false;
    out[length++] = c;
    return true;
  };
  const char* in = folder;
  // The part ".." never takes back: "C:", "\\server\share" or a leading "\".
  std::size_t floor = 0;
  if (in[0] && in[1] == ':') {
    if (!put(FoldFolderCase(in[0])) || !put(':')) return normal.Set(""), false;
    in += 2;
  } else if (IsSeparator(in[0]) && IsSeparator(in[1])) {
    if (!put('\\') || !put('\\')) return normal.Set(""), false;
    in += 2;
    for (int part = 0; part < 2 && *in; ++part) {
      while (IsSeparator(*in)) ++in;
      if (part == 1 && !put('\\')) return normal.Set(""), false;
      for (; *in && !IsSeparator(*in); ++in)
        if (!put(FoldFolderCase(*in))) return normal.Set(""), false;
    }
  }
  floor = length;
  bool unc = length > 0 && out[0] == '\\';
  bool rooted = IsSeparator(*in);
  while (*in) {
    while (IsSeparator(*in)) ++in;
    const char* start = in;
    while (*in && !IsSeparator(*in)) ++in;
    std::size_t size = std::size_t(in - start);
    if (size == 0 || (size == 1 && start[0] == '.')) continue;
    if (size == 2 && start[0] == '.' && start[1] == '.') {
      while (length > floor && out[length - 1] != '\\') --length;
      if (length > floor) --length;  // the separator before the component
      continue;
    }
    if ((length > floor || rooted || unc) && !put('\\')) return normal.Set(""), false;
    for (const char* c = start; c < in; ++c)
      if (!put(FoldFolderCase(static_cast<unsigned char>(*c)))) return normal.Set(""), false;
  }
  // A drive's root keeps its separator: "C:" alone is the drive's current folder.
  if (rooted && !unc && length == floor && !put('\\')) return normal.Set(""), false;
  out[length] = 0;
  return normal.Set(result.c_str());
}

bool SameFolderPath(const char* a, const char* b) {
  Text first, second;
  if (!NormalFolder(a, first) || !NormalFolder(b, second)) return std::strcmp(a, b) == 0;
  return std::strcmp(first.c_str(), second.c_str()) == 0;
}

namespace {

struct TypeByExtension {
  const char* extension;  // upper case, without the dot
  FileType type;
};

constexpr TypeByExtension FileTypes[] = {
    {"BAT", FileType::Text},     {"C", FileType::Text},        {"H", FileType::Text},
    {"INC", FileType::Text},     {"INI", FileType::Text},      {"LOG", FileType::Text},
    {"PAS", FileType::Text},     {"TXT", FileType::Text},      {"EXE", FileType::Program},
    {"MID", FileType::Sound},    {"MP3", FileType::Sound},     {"WAV", FileType::Sound},
    {"M3U", FileType::Playlist}, {"BMP", FileType::Bitmap},    {"JPG", FileType::Jpeg},
    {"GIF", FileType::Gif},      {"PNG", FileType::Png},       {"HTM", FileType::Html},
    {"HTML", FileType::Html},    {"PHP", FileType::Html},      {"PDF", FileType::Pdf},
    {"BDB", FileType::Bdb},      {"SHP", FileType::Shp},       {"AC1", FileType::Ac1},
    {"PAL", FileType::Pal},      {"DIA", FileType::Dia},       {"FRC", FileType::Frc},
    {"MJO", FileType::Mjo},      {"LY", FileType::Ly},
};

}  // namespace

FileType FileTypeOfName(const char* name) {
  // The extension is what follows the last dot; scanning backwards stops at
  // the first character of the name.
  const char* end = name + std::strlen(name);
  const char* dot = end;
  while (dot != name && dot[-1] != '.') --dot;
  if (dot == name) return FileType::Unknown;
  for (const TypeByExtension& entry : FileTypes)
    if (SameText(dot, entry.extension)) return entry.type;
  return FileType::Unknown;
}
