#include "system/path_entry.h"

#include <cstring>

#include "base/text.h"

namespace {

bool SameAt(const std::string& value, std::size_t at, const char* folder, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (FoldCase(value[at + i]) != FoldCase(folder[i])) return false;
  return true;
}

}  // namespace

bool PathMentionsFolder(const std::string& value, const char* folder) {
  std::size_t length = std::strlen(folder);
  if (length > value.size()) return false;
  for (std::size_t at = 0; at + length <= value.size(); ++at)
    if (SameAt(value, at, folder, length)) return true;
  return false;
}

bool AppendFolderToPath(std::string& value, const char* folder) {
  if (PathMentionsFolder(value, folder)) return false;
  if (!value.empty() && value.back() != ';') value += ';';
  value += folder;
  return true;
}

bool RemoveFolderFromPath(std::string& value, const char* folder) {
  std::size_t length = std::strlen(folder);
  // An empty folder would match an empty element ("A;;B") and change a PATH
  // that never held this package's folder.
  if (length == 0) return false;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    if (end - start == length && SameAt(value, start, folder, length)) {
      value.erase(start, end < value.size() ? end - start + 1 : end - start);
      if (!value.empty() && value.back() == ';') value.pop_back();
      return true;
    }
    if (end == value.size()) break;
    start = end + 1;
  }
  return false;
}
