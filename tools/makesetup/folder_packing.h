// Packing a folder: the files of a source folder, recursively, chosen by
// include and exclude patterns, as relative paths in a fixed order.
//
// Patterns are matched against the path relative to the source folder, with
// / between folders, case by case as the source file system spells it:
//   *   any characters within one folder or file name
//   ?   one character within a name
//   **  as a whole part of the pattern: any number of folders, none included
// A pattern without / is matched against the file's name alone, in any
// folder ("*.pdb"); one with / against the whole relative path
// ("docs/**/*.html", "cache/**").
#pragma once

#include <string>
#include <vector>

// Whether the relative path (with /) matches the pattern.
bool MatchesPattern(const std::string& pattern, const std::string& path);

// What a pattern may not be: empty, absolute, with a \ or with an empty, "."
// or ".." part. Nothing (nullptr) when it is fine.
const char* PatternProblem(const std::string& pattern);

struct FolderSelection {
  std::vector<std::string> include;  // empty: every file
  std::vector<std::string> exclude;
};

// The regular files below root (symbolic links to files included, links to
// folders not followed) that an include pattern matches, when there are
// any, and no exclude pattern does, as paths relative to root with /, in
// byte order. Folders that hold no chosen file contribute nothing: a package
// carries files only. Throws ToolError when root is no folder or cannot be
// read.
std::vector<std::string> ListFolder(const std::string& root, const FolderSelection& selection);
