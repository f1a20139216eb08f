#include "system/path_entry.h"

#include <cstring>

#include "base/text.h"
#include "files/paths.h"
#include "package/package_directory.h"

namespace {

// Whether one element of the value (quotes around it allowed) names the
// folder as the file system compares folders.
bool ElementIsFolder(const std::string& value, std::size_t start, std::size_t end,
                     const char* folder) {
  if (end - start >= 2 && value[start] == '"' && value[end - 1] == '"') {
    ++start;
    --end;
  }
  if (start == end) return false;
  std::string element = value.substr(start, end - start);
  return SameFolderPath(element.c_str(), folder);
}

// The first element that names the folder: its start and end, or false.
bool FindElement(const std::string& value, const char* folder, std::size_t& start,
                 std::size_t& end) {
  // An empty folder would match an empty element ("A;;B") and change a PATH
  // that never held this package's folder.
  if (*folder == 0) return false;
  start = 0;
  while (start <= value.size()) {
    end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    if (ElementIsFolder(value, start, end, folder)) return true;
    if (end == value.size()) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool PathMentionsFolder(const std::string& value, const char* folder) {
  std::size_t start, end;
  return FindElement(value, folder, start, end);
}

bool AppendFolderToPath(std::string& value, const char* folder) {
  // A folder that cannot stand as one element is never added: an empty one
  // adds nothing, and a ";" or a quote would split it into other elements.
  if (*folder == 0 || std::strpbrk(folder, ";\"") != nullptr) return false;
  if (PathMentionsFolder(value, folder)) return false;
  if (!value.empty() && value.back() != ';') value += ';';
  value += folder;
  return true;
}

bool RemoveFolderFromPath(std::string& value, const char* folder) {
  std::size_t start, end;
  if (!FindElement(value, folder, start, end)) return false;
  value.erase(start, end < value.size() ? end - start + 1 : end - start);
  if (!value.empty() && value.back() == ';') value.pop_back();
  return true;
}

bool SamePathElement(const PackageDirectory& a, const PackageDirectory& b) {
  return a.allUsers == b.allUsers && SameFolderPath(a.ProgramFolder.c_str(), b.ProgramFolder.c_str());
}

bool PathElementForeign(const PackageDirectory& package, const PackageDirectory& installed,
                        bool elementThere) {
  if (!package.addToPath || !elementThere) return false;
  // A repair finds its own element there: it stays as the installed state
  // recorded it.
  if (installed.addToPath && SamePathElement(package, installed)) return installed.pathElementFound;
  return true;
}
