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
#include <vector>

#include "base/text.h"

class DiskFile;
struct PeHeaders;

// Entry records, the skin block included: what the stored u16 count holds.
inline constexpr int MaxEntries = 65535;
// What setups before the count's full range could hold; packages of up to
// this many records are written exactly as those setups read them.
inline constexpr int ClassicMaxEntries = 20;
inline constexpr int MaxAssociations = 4;

// The stored enumerations of an entry record; each value is the stored number.
enum class FolderKind : std::uint8_t {
  Program = 0,
  Data = 1,
  DataOnly = 2,  // a file of the data folder that the package does not carry
};

enum class ShortcutKind : std::uint16_t {
  None = 0,
  StartMenu = 1,
  StartMenuAndDesktop = 2,
};

// Whether a stored number names one of the kinds; the reader refuses a
// package with any other.
constexpr bool IsFolderKind(std::uint8_t stored) {
  return stored <= std::uint8_t(FolderKind::DataOnly);
}
constexpr bool IsShortcutKind(std::uint16_t stored) {
  return stored <= std::uint16_t(ShortcutKind::StartMenuAndDesktop);
}

// Data and data-only files live in the data folder.
constexpr bool InDataFolder(FolderKind kind) { return kind != FolderKind::Program; }
constexpr bool HasStartMenuLink(ShortcutKind kind) { return kind != ShortcutKind::None; }
constexpr bool HasDesktopLink(ShortcutKind kind) {
  return kind == ShortcutKind::StartMenuAndDesktop;
}

// One entry record. Entry 0 is the skin block (no name, stored raw); entries
// 1.. are the software's files, each a raw-deflate stream.
struct PackageEntry {
  std::uint16_t recordLength = 0;  // L as stored: 23 + name with its zero
  ShortcutKind shortcutKind = ShortcutKind::None;
  std::uint8_t iconIndex = 0;
  std::uint8_t service = 0;        // non-zero: a Windows service program
  FolderKind folderKind = FolderKind::Program;
  std::uint32_t dataOffset = 0;    // absolute offset of the data area
  std::uint64_t fileTime = 0;      // FILETIME of the file
  std::uint32_t unpackedSize = 0;
  Text name;                       // relative to its folder; empty for entry 0
  // Not part of the record: the CRC-32 of the unpacked bytes that the
  // program's integrity record gives (integrity.h), when it has one.
  bool checked = false;
  std::uint32_t crc = 0;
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
  // With addToPath: the program folder was an element of PATH before this
  // installation wanted it there, put there by someone else, so its removal
  // leaves the element alone.
  bool pathElementFound = false;
  bool needsDataFolder = false;
  std::uint8_t header[8] = {};  // language, reserved, patch, major, minor (2), check (2)
  std::uint16_t entryCount = 0;
  // Records 0..entryCount-1; slot 0 (the skin block) exists even when the
  // stored count is 0, so there is always at least one slot.
  std::vector<std::unique_ptr<PackageEntry>> entries = std::vector<std::unique_ptr<PackageEntry>>(1);
  std::uint8_t associationCount = 0;
  FileAssociation associations[MaxAssociations];
  Text ProgramFolder;
  Text DataFolder;
  Text StartMenuFolder;
  Text DesktopFolder;
  Text DisplayIconText;
  // The installed state only: the setup copy at an earlier place of the
  // installation, whose files a move has not yet removed (the uninstall
  // entry's "ReplacedSetupCopy"); empty when there is none.
  Text ReplacedCopy;
  // The same for a data folder that the installation has left: the
  // uninstall entry's "ReplacedDataPath", whose files are still to go.
  Text ReplacedDataFolder;

  // Makes entry the record after the last one (record 0 when there is none).
  void AddRecord(std::unique_ptr<PackageEntry> entry) {
    entries.resize(entryCount);
    entries.push_back(std::move(entry));
    ++entryCount;
  }

  std::uint16_t VersionMinor() const { return std::uint16_t(header[4] | (header[5] << 8)); }
  std::uint8_t VersionMajor() const { return header[HeaderMajor]; }
  bool IsPatch() const { return header[HeaderPatch] != 0; }
  bool IsGerman() const { return header[HeaderLanguage] != 0; }
};

// The running package's name, kept once program-wide: the start-up sets it
// from what the reader gives back for the running program. It also names the
// uninstall key, the setup copy and the file types.
extern Text PackageName;

// ---------------------------------------------------------------------------
// File format
//
// The last four bytes of the package hold the absolute offset of the directory
// (u32, little-endian); the package ends at the end of the file, or for a
// signed program where its certificate table begins. The directory: 8 header bytes (language, reserved,
// patch, versionMajor, versionMinor u16, check u16), u16 N and N bytes of
// package name, u16 C and C entry records (at least one: entry 0 is read even
// when C is 0), u16 M and M bytes of icon reference, then association records
// ended by a u16 0. Entry record, L bytes: u16 L, u16 shortcutKind (0..2), u8
// iconIndex, u8 service, u8 folderKind (0..2), u32 dataOffset, u64 fileTime,
// u32 unpackedSize, the zero-terminated name. Association record: u16 S, S bytes of
// three zero-terminated texts, u16 secondText, u16 thirdText, u16 iconIndex.

inline constexpr char InvalidPackageText[] = "Ungültiges Trelvik Software Paket.";

// The check is (sum of the first five header fields) XOR this mask.
inline constexpr std::uint16_t HeaderMask = 0x5EA7;
inline constexpr std::uint32_t HeaderSize = 8;
inline constexpr std::uint32_t TrailerSize = 4;
inline constexpr std::uint32_t EntryFixedSize = 23;  // record bytes before the name
inline constexpr std::uint32_t MinEntryRecord = EntryFixedSize + 1;
inline constexpr std::uint32_t MaxEntryRecord = EntryFixedSize + TextCapacity;
inline constexpr std::uint32_t AssociationFixedSize = 8;  // S, then three u16 after the texts
// The largest directory of count entry records that the model can hold: the
// reader never reads more. Besides the records, the icon reference and the
// association list it leaves room for the entries' CRC table of a large
// package (integrity.h) and the padding before the trailer.
inline constexpr std::uint32_t DirectorySizeBound(std::uint32_t count) {
  std::uint32_t records = count < 1 ? 1 : count;
  return HeaderSize + 2 + TextCapacity + 2 + records * (MaxEntryRecord + 4) + 2 + TextCapacity +
         MaxAssociations * (AssociationFixedSize + 0xFFFF) + 2 + 8;
}
// What the reader takes first: the header, the package name and the count.
inline constexpr std::uint32_t DirectoryHeadSize = HeaderSize + 2 + TextCapacity + 2;

// Reads the package directory of the file at path into directory and gives
// the package's name in packageName (when given). When the program carries a
// filled integrity record, the directory must match its CRC (or the package
// is invalid) and every entry takes its recorded CRC. On any failure the
// reason has been logged (the file layer's line, or InvalidPackageText), the
// directory holds no entries or associations (its options and folders stay),
// packageName is untouched and false is returned. Never aborts.
bool ReadPackageDirectory(PackageDirectory& directory, const char* path,
                          Text* packageName = nullptr);
// The same for a whole program file held in memory; name is used in messages.
bool ReadPackageDirectoryFromMemory(PackageDirectory& directory, const char* name,
                                    const void* file, std::uint64_t size,
                                    Text* packageName = nullptr);

// Where the package of the open file ends: the file's end, or where the
// certificate table of a signed PE file begins (pe_image.h). Fills pe (when
// given) with the file's PE headers, all zero for a file that is none. A table
// that is not the last thing in the file aborts with InvalidPackageText.
std::uint64_t FindPackageEnd(DiskFile& file, PeHeaders* pe = nullptr);

// Stores the check value of header bytes 0..5 into bytes 6..7.
void ComputeHeaderCheck(std::uint8_t* header);
// The reader's test: the unreduced sum XOR the mask equals the stored check,
// so a header whose sum exceeds 65535 never validates.
bool HeaderCheckValid(const std::uint8_t* header);

// Sets options, needsDataFolder, counts, header, entries, associations,
// ProgramFolder, DataFolder, ReplacedCopy and ReplacedDataFolder to empty. Release first to free what it held.
void ClearPackageDirectory(PackageDirectory& directory);
// Frees the entry records and the association text areas.
void ReleasePackageDirectory(PackageDirectory& directory);

// Index of the first of entries 1..entryCount-1 whose name equals name without
// regard to case; 0 when none does (entry 0 is never matched).
int FindEntry(const PackageDirectory& directory, const char* name);
// FindEntry for many names at once: the entries 1..entryCount-1 of a
// directory sorted by name as FindEntry compares them, built in O(n log n)
// and searched in O(log n). It holds indices, so it stays valid while records
// are replaced by records of the same name or appended behind the indexed
// ones (which it does not see).
class EntryIndex {
 public:
  explicit EntryIndex(const PackageDirectory& directory);
  // The same as FindEntry(directory, name) for the indexed entries.
  int Find(const char* name) const;

 private:
  const PackageDirectory& directory;
  std::vector<int> order;
};

FileAssociation* FindAssociation(PackageDirectory& directory, const char* extension);
const FileAssociation* FindAssociation(const PackageDirectory& directory, const char* extension);

// The version line as the setup logs it: prefix, "deutsch, " or "englisch, ",
// "Patch, " for a patch, then major "." minor in decimal.
Text VersionLine(const std::uint8_t* header, const char* prefix);
