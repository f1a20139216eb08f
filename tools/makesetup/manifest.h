// The publisher's manifest (TOML), read into a package layout.
//
// Every problem is reported as one line naming the manifest and the line of
// the key or table concerned; texts are turned from UTF-8 into the package's
// ANSI code page here, paths stay as given (relative to the manifest).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder_packing.h"
#include "package/package_writer.h"
#include "signing.h"

// The lines of a file's keys, for messages about one of them. A package may
// carry tens of thousands of files, so these are a fixed array of the keys a
// file can have rather than a map: 0 for a key not written.
class FileKeyLines {
 public:
  // "table": the [[file]] table that gave a packed file's options.
  static constexpr std::array<const char*, 8> Keys = {"source", "name",    "folder", "shortcut",
                                                      "icon",   "service", "time",   "table"};

  // 0 for a key not written or not a file's.
  int Of(std::string_view key) const;
  // Sets the line of one of Keys.
  void Set(std::string_view key, int line);

 private:
  std::array<int, Keys.size()> lines{};
};

struct ManifestFile {
  std::string source;  // path of the file to carry; empty for a data-only entry
  bool hasTime = false;
  bool overridden = false;  // a [[file]] table without source gave its options
  int line = 0;        // of its [[file]] table, or of the [[folder]] table that packs it
  FileKeyLines keyLines;
  int folder = -1;     // the [[folder]] table that packs it (0 the first), -1: none
};

struct ManifestAssociation {
  int line = 0;
  std::map<std::string, int> keyLines;
};

struct Manifest {
  std::string path;
  PackageLayout layout;  // without skin and file data
  std::vector<ManifestFile> files;
  std::vector<ManifestAssociation> associations;
  std::string skinPath;  // empty: the default skin
  std::string stubPath;  // empty: none named
  SigningSettings signing;  // the [sign] table; line 0 when there is none
  // The installer file's identity (UTF-8): its version information and icon.
  std::string productName;
  std::string versionText;
  std::string publisher;
  std::string copyright;
  std::string iconPath;     // empty: the setup's own icon
  std::map<std::string, int> keyLines;

  // "demo.toml:12: " for the key or table a problem concerns.
  std::string PlaceOf(const LayoutProblem& problem) const;
  std::string PlaceOfKey(const std::string& key) const;
  std::string PlaceOfFile(std::size_t index, const std::string& key = "") const;
};

// What [[folder]] tables list a folder with: ListFolder (folder_packing.h),
// or in tests a stand-in that reads no file system.
using FolderLister = std::vector<std::string> (*)(const std::string& root, const FolderSelection& selection);

// Reads and checks the manifest; throws ToolError on any problem.
Manifest ReadManifest(const std::string& path);
// The same for manifest text given in memory; path names it in messages and
// is the folder that relative paths start from.
Manifest ReadManifestText(const std::string& path, std::string_view text,
                          FolderLister list = ListFolder);

// FILETIME of a UTC calendar time; nothing when before 1601.
std::optional<std::uint64_t> FileTimeOf(int year, int month, int day, int hour, int minute,
                                        int second, std::uint32_t nanosecond);
