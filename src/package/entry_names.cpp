#include "package/entry_names.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Packages separate folders with a backslash only; the extraction creates
// folders at backslashes, so a slash is refused like the other characters
// that Windows does not allow in a name.
bool IsForbiddenCharacter(unsigned char c) {
  // The test for c < 32 also catches zero, for which strchr would return the terminator of the
  // list.
  return c < 32 || std::strchr("/<>:\"|?*", c) != nullptr;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (and the superscript digits ¹ ² ³ that
// Windows also takes as device numbers), before the first dot, with the
// spaces before that dot ignored.
bool IsDeviceName(const char* begin, const char* end) {
  const char* stem = begin;
  while (stem < end && *stem != '.') ++stem;
  while (stem > begin && stem[-1] == ' ') --stem;
  std::size_t length = std::size_t(stem - begin);
  char upper[4];
  // Ensures that three bytes can be read below. "nul .txt" has the stem "nul" and is refused;
  // "COM10" has five characters and passes.
  if (length != 3 && length != 4) return false;
  for (std::size_t i = 0; i < 3; ++i) upper[i] = UpperAscii(begin[i]);
  if (length == 3)
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
      if (std::memcmp(upper, device, 3) == 0) return true;
  if (length != 4) return false;
  unsigned char digit = static_cast<unsigned char>(begin[3]);
  bool number = (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return number && (std::memcmp(upper, "COM", 3) == 0 || std::memcmp(upper, "LPT", 3) == 0);
}

// What is wrong with one component between separators.
const char* ComponentProblem(const char* begin, const char* end) {
  // Comes first because the later tests read begin[0] and end[-1].
  if (begin == end) return "has an empty folder name (a leading, trailing or doubled \\)";
  for (const char* p = begin; p < end; ++p)
    if (IsForbiddenCharacter(static_cast<unsigned char>(*p)))
      return "holds a character that Windows does not allow in file names (/ < > : \" | ? * or a "
             "control character)";
  // Must precede the test for a final dot, which would also catch these two but give the less
  // exact reason.
  if (end - begin <= 2 && begin[0] == '.' && end[-1] == '.') return "has a \".\" or \"..\" component";
  if (end[-1] == '.' || end[-1] == ' ')
    return "has a part that ends in a dot or space, which Windows drops";
  if (IsDeviceName(begin, end))
    return "has a part that is a device name of Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9), "
           "also with an extension";
  return nullptr;
}

// Upper case of a code page 1252 letter as NTFS folds it.
unsigned char UpperWindows(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // 0xF7 is the division sign; subtracting 32 would fold it onto the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

}  // namespace

static_assert(MaxEntryNameLength == 205 && MaxPackageNameLength == 157 && MaxShortcutNameLength == 167,
              "the messages below name these limits");

const char* EntryNameProblem(const char* name) {
  if (name[0] == 0) return "is empty";
  if (std::strlen(name) > MaxEntryNameLength)
    return "is longer than the target folders allow (at most 205 characters)";
  const char* component = name;
  for (const char* p = name;; ++p) {
    // The terminator closes a component like a backslash does, so the last one is checked too:
    // "docs\" fails on the empty piece after its backslash.
    if (*p == 0 || *p == '\\') {
      if (const char* problem = ComponentProblem(component, p)) return problem;
      if (*p == 0) return nullptr;
      component = p + 1;
    }
  }
}

const char* PackageNameProblem(const char* name) {
  if (name[0] == 0) return "is empty";
  if (std::strlen(name) > MaxPackageNameLength)
    return "is longer than the uninstall entry, the setup copy and its shortcut allow (at most 157 "
           "characters)";
  const char* end = name + std::strlen(name);
  for (const char* p = name; p < end; ++p)
    if (*p == '\\' || *p == '/') return "holds a \\ or /, but names one file and one registry key";
  return ComponentProblem(name, end);
}

const char* ShortcutNameProblem(const char* name, bool shortcut, bool service) {
  const char* base = std::strrchr(name, '\\');
  base = base ? base + 1 : name;
  const char* dot = std::strchr(base, '.');
  std::size_t length = dot ? std::size_t(dot - base) : std::strlen(base);
  if (shortcut && length + (sizeof ".lnk" - 1) > MaxShortcutNameLength)
    return "gives a shortcut name \"<name>.lnk\" longer than the start menu allows (at most 167 "
           "characters)";
  if (service && length + (sizeof "Start  Dienst.lnk" - 1) > MaxShortcutNameLength)
    return "gives a service shortcut name \"Start <name> Dienst.lnk\" longer than the start menu "
           "allows (at most 167 characters)";
  return nullptr;
}

const char* ExtensionProblem(const char* extension, const char* packageName) {
  if (extension[0] == 0) return "is empty";
  if (std::strlen(packageName) + 1 + std::strlen(extension) > MaxUninstallKeyName)
    return "is too long: the file type's key \"<package name>.<extension>\" has at most 255 "
           "characters";
  for (const char* p = extension; *p; ++p) {
    char c = *p;
    bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
    if (!fine) return "holds a character other than letters, digits, _ and -";
  }
  return nullptr;
}

bool SameWindowsName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (UpperWindows(static_cast<unsigned char>(*a)) != UpperWindows(static_cast<unsigned char>(*b)))
      return false;
    // Reached only when both bytes are equal, so both names end here; a shorter name has already
    // differed at its terminator.
    if (*a == 0) return true;
  }
}

bool IsFolderOfName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // "docs" matches "docs\a.txt" but neither "docs2\a.txt" nor "docs" itself.
    if (*a == 0) return *b == '\\';
    if (UpperWindows(static_cast<unsigned char>(*a)) != UpperWindows(static_cast<unsigned char>(*b)))
      return false;
  }
}

std::string FoldedWindowsName(const char* name) {
  std::string folded(name);
  for (char& c : folded) c = char(UpperWindows(static_cast<unsigned char>(c)));
  return folded;
}

namespace {

// Keeps the clash whose later entry comes first, as a pairwise walk in entry
// order would have found it.
void Consider(NameClash& best, int a, int b, const char* reason) {
  int later = a > b ? a : b, earlier = a > b ? b : a;
  if (best.Found() && (best.entry < later || (best.entry == later && best.other <= earlier))) return;
  best = {later, earlier, reason};
}

}  // namespace

NameClash FindNameClash(const NamedEntry* entries, int count, const char* packageName) {
  // One pass over a table of folded names instead of comparing every pair:
  // packages hold tens of thousands of entries.
  constexpr const char* SameFile = "names the same file as an earlier entry (Windows ignores case)";
  constexpr const char* FolderOfOther =
      "is a folder of another entry's name in the same folder, or the other way round";
  std::string setupCopy = std::string(packageName) + SetupCopySuffix;
  NameClash best;
  std::vector<std::string> folded(std::size_t(count > 0 ? count : 0));
  std::unordered_map<std::string, int> firstOfName;  // folded name -> first entry
  // "P" or "D" and the folded name -> first entry of that folder
  std::unordered_map<std::string, int> firstInFolder;
  int filled = 0;  // entries whose folded name is known
  for (int i = 0; i < count; ++i, ++filled) {
    const NamedEntry& entry = entries[i];
    if (entry.programFolder && (SameWindowsName(entry.name, setupCopy.c_str()) ||
                                IsFolderOfName(setupCopy.c_str(), entry.name))) {
      // Clashes found so far have an earlier later entry; none after can.
      if (!best.Found()) best = {i, -1, "is the name of the package's setup copy in the program folder"};
      break;
    }
    folded[std::size_t(i)] = FoldedWindowsName(entry.name);
    auto [same, fresh] = firstOfName.emplace(folded[std::size_t(i)], i);
    if (!fresh) Consider(best, i, same->second, SameFile);
    firstInFolder.emplace((entry.programFolder ? "P" : "D") + folded[std::size_t(i)], i);
  }
  // An entry whose folder, or a folder above it, is another entry's file.
  for (int i = 0; i < filled; ++i) {
    const std::string& name = folded[std::size_t(i)];
    std::string key = entries[i].programFolder ? "P" : "D";
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
      auto file = firstInFolder.find(key + name.substr(0, cut));
      if (file != firstInFolder.end()) Consider(best, i, file->second, FolderOfOther);
    }
  }
  return best;
}
