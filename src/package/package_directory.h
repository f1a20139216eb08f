// The package directory in memory: what the package appended to a setup
// program carries (name, version, one record per file, the icon reference, the
// file associations), and the options and folders that the setup adds to it.
// Two instances exist: the running program's package and the InstalledState.
//
// The reader (package_directory.cpp) is the one place that turns outside bytes
// into these records; everything else trusts them, so every limit of this
// model is checked there.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text.h"

inline constexpr int MaxEntries = 20;       // entry records, the skin block included
inline constexpr int MaxAssociations = 4;

enum class FolderKind : std::uint8_t {
  Program = 0,
  Data = 1,
  DataOnly = 2,  // a file of the data folder that the package does not carry
};

// One entry record. Entry 0 is the skin block (no name, stored raw); entries
// 1.. are the software's files, each a raw-deflate stream.
struct PackageEntry {
  std::uint16_t recordLength = 0;  // L as stored: 23 + name with its zero
  std::uint16_t shortcutKind = 0;  // 0 none, 1 start menu, 2 start menu and desktop
  std::uint8_t iconIndex = 0;
  std::uint8_t service = 0;        // non-zero: a Windows service program
  std::uint8_t folderKind = 0;     // FolderKind
  std::uint32_t dataOffset = 0;    // absolute offset of the data area
  std::uint64_t fileTime = 0;      // FILETIME of the file
  std::uint32_t unpackedSize = 0;
  Text name;                       // relative to its folder; empty for entry 0
};

// One file-association record: three texts (extension without the dot, the
// opening program relative to the program folder, a carried third text), the
// icon index in the opening program, and whether the user selected it.
struct FileAssociation {
  std::unique_ptr<char[]> textArea;  // owned; every text is terminated inside it
  std::uint16_t textSize = 0;
  std::uint16_t secondText = 0;
  std::uint16_t thirdText = 0;
  std::uint16_t iconIndex = 0;
  bool selected = false;

  const char* Extension() const { return textArea ? textArea.get() : ""; }
  const char* Program() const { return textArea ? textArea.get() + secondText : ""; }
  const char* ThirdText() const { return textArea ? textArea.get() + thirdText : ""; }
};

// Header bytes in file order.
enum HeaderByte { HeaderLanguage = 0, HeaderReserved = 1, HeaderPatch = 2, HeaderMajor = 3 };

struct PackageDirectory {
  std::uint32_t directoryOffset = 0;
  bool allUsers = false;
  bool startMenuLinks = false;
  bool desktopLinks = false;
  bool addToPath = false;
  bool needsDataFolder = false;
  std::uint8_t header[8] = {};  // language, reserved, patch, major, minor (2), check (2)
  std::uint16_t entryCount = 0;
  std::unique_ptr<PackageEntry> entries[MaxEntries];
  std::uint8_t associationCount = 0;
  FileAssociation associations[MaxAssociations];
  Text ProgramFolder;
  Text DataFolder;
  Text StartMenuFolder;
  Text DesktopFolder;
  Text DisplayIconText;

  std::uint16_t VersionMinor() const { return std::uint16_t(header[4] | (header[5] << 8)); }
  std::uint8_t VersionMajor() const { return header[HeaderMajor]; }
  bool IsPatch() const { return header[HeaderPatch] != 0; }
  bool IsGerman() const { return header[HeaderLanguage] != 0; }
};

// The package name, kept once program-wide; it also names the uninstall key.
extern Text PackageName;
