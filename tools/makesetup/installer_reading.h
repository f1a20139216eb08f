// What list and extract share: reading an installer's directory with the
// setup's own reader, and presenting its records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_directory.h"

// Reads the directory of path (and the package name into packageName, when
// given); fails with the reader's line.
void ReadInstaller(const std::string& path, PackageDirectory& directory,
                   Text* packageName = nullptr);
// "2024-05-01 12:00:00" (UTC) of a FILETIME.
std::string FormatFileTime(std::uint64_t time);
// The manifest's names of the kinds.
const char* FolderName(FolderKind folderKind);
const char* ShortcutName(ShortcutKind shortcutKind);
// For every entry record, the bytes between its data offset and the next
// data area (or the directory): its compressed size in packages that
// makesetup writes. 0 for data-only entries.
std::vector<std::uint64_t> StoredSizes(const PackageDirectory& directory);

// "WHAT: damaged: its bytes do not match the CRC-32 recorded when it was built".
std::string DamagedEntryText(const PackageEntry& entry, const std::string& what);
