/*
 * Walks a source folder and returns the sorted relative paths of the files its patterns choose.
 * ListFolder asks MatchesAny about each regular file, first with the includes, then with the
 * excludes. A pattern without / goes to MatchesName with the file's name alone; one with / is cut
 * by Parts, and MatchesParts decides which parts face each other before MatchesName compares a
 * pair. ListFolder does not call PatternProblem, so a pattern such as "/docs" raises no error
 * there and matches nothing.
 */
#include "folder_packing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tool_log.h"

namespace {

namespace fs = std::filesystem;

// Keeps empty parts: "a//b" gives "a", "" and "b", and "a/" gives "a" and "". PatternProblem
// relies on this to find a doubled or trailing /.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// One name against one part of a pattern, with * and ?. The classic walk
// that remembers the last star: linear for one star, never exponential.
bool MatchesName(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      // Mismatch after a star: the star takes one more character and the rest of the pattern
      // starts again behind it. For *.pdb against a.b.pdb the star grows from nothing to "a.b"
      // before the rest fits.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Parts of a path against parts of a pattern; ** takes any number of parts.
// Each (pattern, path) position is tried once, so even many ** stay cheap.
bool MatchesParts(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
  // value[i][j], once known[i][j]: pattern parts from i on match path parts
  // from j on.
  std::vector<std::vector<char>> known(pattern.size() + 1, std::vector<char>(path.size() + 1, 0));
  std::vector<std::vector<char>> value(known);
  auto solve = [&](auto& self, std::size_t i, std::size_t j) -> bool {
    if (known[i][j]) return value[i][j] != 0;
    bool result;
    if (i == pattern.size()) {
      result = j == path.size();
    } else if (pattern[i] == "**") {
      result = self(self, i + 1, j) || (j < path.size() && self(self, i, j + 1));
    } else {
      result = j < path.size() && MatchesName(pattern[i], path[j]) && self(self, i + 1, j + 1);
    }
    known[i][j] = 1;
    value[i][j] = result ? 1 : 0;
    return result;
  };
  return solve(solve, 0, 0);
}

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& path) {
  for (const std::string& pattern : patterns)
    if (MatchesPattern(pattern, path)) return true;
  return false;
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& path) {
  if (pattern.find('/') == std::string::npos) {
    std::size_t slash = path.rfind('/');
    return MatchesName(pattern, slash == std::string::npos ? path : path.substr(slash + 1));
  }
  return MatchesParts(Parts(pattern), Parts(path));
}

const char* PatternProblem(const std::string& pattern) {
  if (pattern.empty()) return "is empty";
  if (pattern[0] == '/') return "starts with /, but patterns are relative to the folder";
  if (pattern.find('\\') != std::string::npos) return "holds a \\: patterns separate folders with /";
  for (const std::string& part : Parts(pattern))
    if (part.empty() || part == "." || part == "..") return "has an empty, \".\" or \"..\" part";
  return nullptr;
}

std::vector<std::string> ListFolder(const std::string& root, const FolderSelection& selection) {
  std::error_code error;
  if (!fs::is_directory(root, error)) Fail(ErrorPlace() + root + ": no folder to pack");
  std::vector<std::string> files;
  fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
  if (error) Fail(ErrorPlace() + root + ": cannot be read: " + error.message());
  for (fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) Fail(ErrorPlace() + root + ": cannot be read: " + error.message());
    const fs::directory_entry& entry = *walk;
    std::error_code kind;
    if (entry.is_directory(kind) || !entry.is_regular_file(kind)) continue;
    std::string relative = entry.path().lexically_relative(root).generic_string();
    if (!selection.include.empty() && !MatchesAny(selection.include, relative)) continue;
    if (MatchesAny(selection.exclude, relative)) continue;
    files.push_back(std::move(relative));
  }
  // A failed increment makes walk the end iterator, which ends the loop as if the folder were
  // finished. Without this test a partly read folder would pass for a whole one.
  if (error) Fail(ErrorPlace() + root + ": cannot be read: " + error.message());
  // The walk's order is unspecified; sorting gives the same list for the same files.
  std::sort(files.begin(), files.end());
  return files;
}
