// The package directory reader.
//
// The directory sits at the end of a program file whose bytes come from
// anywhere: a download, or a setup copy in a folder the user chose. The reader
// takes the trailer, reads the directory's head (header, name, entry count),
// then at most DirectorySizeBound(count) bytes of directory into memory, and
// decodes them from there with one bounds-checked cursor, so that
// every length and count is checked against the bytes actually present before
// it is used. Whatever the bytes say, nothing is stored outside the model: a
// directory beyond its limits is rejected as a whole, never cut.
//
// The result is built in a scratch directory and moved into the caller's only
// when everything was valid, so a failed read leaves no half-read entries.
#include "package/package_directory.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/entry_names.h"
#include "package/integrity.h"
#include "package/pe_image.h"

Text PackageName;

namespace {

std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

std::uint64_t GetU64(const std::uint8_t* p) {
  return std::uint64_t(GetU32(p)) | (std::uint64_t(GetU32(p + 4)) << 32);
}

[[noreturn]] void Invalid() { LogError(InvalidPackageText); }

// The directory bytes between the directory offset and the trailer.
class Cursor {
 public:
  Cursor(const std::uint8_t* begin, std::uint32_t size) : next(begin), end(begin + size) {}

  const std::uint8_t* Take(std::uint32_t count) {
    if (count > std::uint32_t(end - next)) Invalid();
    const std::uint8_t* start = next;
    next += count;
    return start;
  }
  std::uint16_t TakeU16() { return GetU16(Take(2)); }
  std::uint32_t Left() const { return std::uint32_t(end - next); }

 private:
  const std::uint8_t* next;
  const std::uint8_t* end;
};

// Stores a zero-terminated text of a field of size bytes; the zero must lie
// inside the field and the text must fit its buffer.
void TakeText(const std::uint8_t* field, std::uint32_t size, Text& text) {
  const void* zero = size ? std::memchr(field, 0, size) : nullptr;
  if (!zero || !text.Set(reinterpret_cast<const char*>(field))) Invalid();
}

struct DirectoryPlace {
  std::uint32_t offset;    // absolute offset of the directory
  std::uint64_t end;       // where the package ends: the file's end or its certificate table
};

void DecodeEntry(Cursor& cursor, PackageEntry& entry) {
  const std::uint8_t* record = cursor.Take(2);
  std::uint16_t length = GetU16(record);
  if (length < MinEntryRecord || length > MaxEntryRecord) Invalid();
  cursor.Take(length - 2u);  // the rest of the record, right behind its length
  entry.recordLength = length;
  std::uint16_t shortcutKind = GetU16(record + 2);
  if (!IsShortcutKind(shortcutKind) || !IsFolderKind(record[6])) Invalid();
  entry.shortcutKind = ShortcutKind(shortcutKind);
  entry.iconIndex = record[4];
  entry.service = record[5];
  entry.folderKind = FolderKind(record[6]);
  entry.dataOffset = GetU32(record + 7);
  entry.fileTime = GetU64(record + 11);
  entry.unpackedSize = GetU32(record + 19);
  TakeText(record + EntryFixedSize, length - EntryFixedSize, entry.name);
}

// Checks what the model's users rely on: names are safe relative paths, only
// program-folder files are services (a service's program must sit where only
// administrators can change it), and the data areas lie one after the other
// between the skin block and the directory, so that no stream is read from
// the setup program, from the skin block, from another entry's area or from
// the directory. A carried stream has at least one byte, so its area starts
// before the directory. dataStart is where the next carried area may start.
void CheckEntry(const PackageEntry& entry, int index, const DirectoryPlace& place,
                std::uint64_t& dataStart) {
  if (index == 0) {
    dataStart = std::uint64_t(entry.dataOffset) + entry.unpackedSize;
    if (dataStart > place.offset) Invalid();
    return;
  }
  if (EntryNameProblem(entry.name.c_str())) Invalid();
  bool shortcut = entry.shortcutKind != ShortcutKind::None;
  if (ShortcutNameProblem(entry.name.c_str(), shortcut, entry.service != 0)) Invalid();
  if (entry.service && entry.folderKind != FolderKind::Program) Invalid();
  if (entry.folderKind == FolderKind::DataOnly) return;
  if (entry.dataOffset < dataStart || entry.dataOffset >= place.offset) Invalid();
  dataStart = entry.dataOffset;
}

void DecodeAssociation(Cursor& cursor, std::uint16_t size, const char* packageName,
                       FileAssociation& association) {
  const std::uint8_t* texts = cursor.Take(size);
  const std::uint8_t* tail = cursor.Take(6);
  std::uint16_t second = GetU16(tail);
  std::uint16_t third = GetU16(tail + 2);
  // A zero at the end of the area terminates every text that starts inside it.
  if (texts[size - 1] != 0 || second >= size || third >= size) Invalid();
  for (std::uint16_t start : {std::uint16_t(0), second, third})
    if (std::strlen(reinterpret_cast<const char*>(texts + start)) >= TextCapacity) Invalid();
  if (ExtensionProblem(reinterpret_cast<const char*>(texts), packageName)) Invalid();
  if (EntryNameProblem(reinterpret_cast<const char*>(texts + second))) Invalid();
  association.textArea = std::make_unique<char[]>(size);
  std::memcpy(association.textArea.get(), texts, size);
  association.textSize = size;
  association.secondText = second;
  association.thirdText = third;
  association.iconIndex = GetU16(tail + 4);
  association.selected = false;
}

// Decodes the directory bytes into scratch, name into packageName. Returns
// where the bytes after the association list's closing zero begin.
std::uint32_t DecodeDirectory(const std::uint8_t* bytes, std::uint32_t size,
                              const DirectoryPlace& place, PackageDirectory& scratch,
                              Text& packageName) {
  Cursor cursor(bytes, size);
  std::memcpy(scratch.header, cursor.Take(HeaderSize), HeaderSize);
  if (!HeaderCheckValid(scratch.header)) Invalid();

  std::uint16_t nameSize = cursor.TakeU16();
  TakeText(cursor.Take(nameSize), nameSize, packageName);
  if (PackageNameProblem(packageName.c_str())) Invalid();

  std::uint16_t count = cursor.TakeU16();
  scratch.entryCount = count;
  int records = count < 1 ? 1 : count;
  // Every record has at least MinEntryRecord bytes: a count that the bytes
  // cannot hold allocates nothing.
  if (std::uint64_t(records) * MinEntryRecord > cursor.Left()) Invalid();
  scratch.entries.clear();
  scratch.entries.resize(std::size_t(records));
  std::uint64_t dataStart = 0;
  for (int i = 0; i < records; ++i) {
    scratch.entries[i] = std::make_unique<PackageEntry>();
    DecodeEntry(cursor, *scratch.entries[i]);
    CheckEntry(*scratch.entries[i], i, place, dataStart);
    if (i >= 1 && InDataFolder(scratch.entries[i]->folderKind)) scratch.needsDataFolder = true;
  }

  std::vector<NamedEntry> names;
  names.reserve(std::size_t(records));
  for (int i = 1; i < scratch.entryCount; ++i)
    names.push_back({scratch.entries[i]->name.c_str(),
                     scratch.entries[i]->folderKind == FolderKind::Program});
  if (FindNameClash(names.data(), int(names.size()), packageName.c_str()).Found()) Invalid();

  std::uint16_t iconSize = cursor.TakeU16();
  TakeText(cursor.Take(iconSize), iconSize, scratch.DisplayIconText);

  for (;;) {
    std::uint16_t textSize = cursor.TakeU16();
    if (textSize == 0) break;
    if (scratch.associationCount == MaxAssociations) Invalid();
    DecodeAssociation(cursor, textSize, packageName.c_str(), scratch.associations[scratch.associationCount]);
    ++scratch.associationCount;
  }
  return size - cursor.Left();
}

// The record's rules: it describes this very directory, whose bytes up to the
// trailer (directorySize of them, when all were read) match its CRC. A large
// package's CRCs follow its association list (tail: where that list ended).
void ApplyIntegrity(const IntegrityRecord& record, const std::uint8_t* bytes, std::uint32_t size,
                    std::uint32_t tail, const DirectoryPlace& place, PackageDirectory& scratch) {
  if (!record.filled) return;
  std::uint32_t records = scratch.entryCount < 1 ? 1 : scratch.entryCount;
  if (record.entryCount != records || record.directoryOffset != place.offset) Invalid();
  if (place.end - TrailerSize - place.offset != size) Invalid();
  if (DirectoryCrc(bytes, size) != record.directoryCrc) Invalid();
  bool inDirectory = CrcTableInDirectory(records);
  if (inDirectory && std::uint64_t(records) * 4 > size - tail) Invalid();
  for (std::uint32_t i = 0; i < records; ++i) {
    scratch.entries[i]->checked = true;
    scratch.entries[i]->crc = inDirectory ? GetU32(bytes + tail + 4 * i) : record.entryCrc[i];
  }
}

// The resource directory is read whole to find the record in it; larger ones
// than this are no stub of ours.
constexpr std::uint32_t MaxResourceBytes = 16u << 20;

// Reads the program's integrity record (unfilled when there is none).
IntegrityRecord ReadIntegrity(DiskFile& file, const PeHeaders& pe) {
  IntegrityRecord record;
  std::uint32_t at = 0;
  if (pe.resourceSize == 0 || pe.resourceSize > MaxResourceBytes ||
      !FileOffsetOf(pe, pe.resourceAddress, pe.resourceSize, at) ||
      std::uint64_t(at) + pe.resourceSize > file.GetSize())
    return record;
  std::vector<std::uint8_t> resources(pe.resourceSize);
  file.Seek(at);
  file.ReadExact(resources.data(), pe.resourceSize);
  std::uint32_t offset = 0;
  if (!FindIntegrityRecord(pe, resources.data(), offset) ||
      std::uint64_t(offset) + IntegrityRecordSize > file.GetSize())
    return record;
  std::uint8_t bytes[IntegrityRecordSize];
  file.Seek(offset);
  file.ReadExact(bytes, IntegrityRecordSize);
  DecodeIntegrityRecord(bytes, record);
  return record;
}

IntegrityRecord ReadIntegrity(const std::uint8_t* file, std::uint64_t size, const PeHeaders& pe) {
  IntegrityRecord record;
  std::uint32_t at = 0, offset = 0;
  if (pe.resourceSize == 0 || !FileOffsetOf(pe, pe.resourceAddress, pe.resourceSize, at) ||
      std::uint64_t(at) + pe.resourceSize > size ||
      !FindIntegrityRecord(pe, file + at, offset) ||
      std::uint64_t(offset) + IntegrityRecordSize > size)
    return record;
  DecodeIntegrityRecord(file + offset, record);
  return record;
}

// Empties the parts of the directory that come from the file.
void DropFileContents(PackageDirectory& directory) {
  ReleasePackageDirectory(directory);
  directory.directoryOffset = 0;
  directory.needsDataFolder = false;
  std::memset(directory.header, 0, sizeof directory.header);
  directory.entryCount = 0;
  directory.associationCount = 0;
  directory.DisplayIconText.clear();
}

void TakeFileContents(PackageDirectory& directory, PackageDirectory& scratch, std::uint32_t offset) {
  directory.directoryOffset = offset;
  directory.needsDataFolder = scratch.needsDataFolder;
  std::memcpy(directory.header, scratch.header, sizeof directory.header);
  directory.entryCount = scratch.entryCount;
  directory.entries = std::move(scratch.entries);
  directory.associationCount = scratch.associationCount;
  for (int i = 0; i < MaxAssociations; ++i)
    directory.associations[i] = std::move(scratch.associations[i]);
  directory.DisplayIconText = scratch.DisplayIconText;
}

// The directory bytes that lie between the directory offset and the trailer;
// aborts when the trailer points outside the file.
std::uint64_t AvailableBytes(const DirectoryPlace& place) {
  if (place.end < TrailerSize) Invalid();
  std::uint64_t end = place.end - TrailerSize;
  if (place.offset > end || end - place.offset < HeaderSize) Invalid();
  return end - place.offset;
}

// How many directory bytes to read, given the first of them (head, count of
// them): as many as a directory of the entry count the head gives can have.
// A head that does not reach its count is no valid directory: its bound is one
// record's, and the decoder refuses it.
std::uint32_t DirectoryBytes(const DirectoryPlace& place, const std::uint8_t* head,
                             std::uint32_t count) {
  std::uint64_t available = AvailableBytes(place);
  std::uint32_t entries = 0;
  if (count >= HeaderSize + 2) {
    std::uint32_t nameSize = GetU16(head + HeaderSize);
    if (std::uint64_t(HeaderSize) + 2 + nameSize + 2 <= count)
      entries = GetU16(head + HeaderSize + 2 + nameSize);
  }
  std::uint32_t bound = DirectorySizeBound(entries);
  return available < bound ? std::uint32_t(available) : bound;
}

std::uint32_t HeadBytes(const DirectoryPlace& place) {
  std::uint64_t available = AvailableBytes(place);
  return available < DirectoryHeadSize ? std::uint32_t(available) : DirectoryHeadSize;
}

void Finish(PackageDirectory& directory, PackageDirectory& scratch, const Text& name,
            std::uint32_t offset, Text* packageName) {
  DropFileContents(directory);
  TakeFileContents(directory, scratch, offset);
  if (packageName) *packageName = name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

std::uint64_t FindPackageEnd(DiskFile& file, PeHeaders* pe) {
  std::uint64_t size = file.GetSize();
  std::uint8_t probe[PeProbeSize];
  std::uint32_t count = size < PeProbeSize ? std::uint32_t(size) : PeProbeSize;
  file.Seek(0);
  file.DiskFile::ReadExact(probe, count);
  PeHeaders local;
  PeHeaders& headers = pe ? *pe : local;
  bool isPe = ParsePeHeaders(probe, count, headers);
  if (!isPe) headers = PeHeaders{};
  std::uint64_t end = 0;
  if (!PackageEndOf(isPe ? &headers : nullptr, size, end)) Invalid();
  return end;
}

bool ReadPackageDirectory(PackageDirectory& directory, const char* path, Text* packageName) {
  DiskFile file;
  PackageDirectory scratch;
  Text name;
  DirectoryPlace place{};
  try {
    file.SetName(path);
    file.Open(OpenMode::ReadShared);
    PeHeaders pe;
    place.end = FindPackageEnd(file, &pe);
    if (place.end < TrailerSize) Invalid();
    std::uint8_t trailer[TrailerSize];
    file.Seek(place.end - TrailerSize);
    file.ReadExact(trailer, TrailerSize);
    place.offset = GetU32(trailer);
    std::uint32_t headSize = HeadBytes(place);
    std::vector<std::uint8_t> bytes(headSize);
    file.Seek(place.offset);
    file.ReadExact(bytes.data(), headSize);
    std::uint32_t size = DirectoryBytes(place, bytes.data(), headSize);
    bytes.resize(size);
    file.ReadExact(bytes.data() + headSize, size - headSize);
    IntegrityRecord record = ReadIntegrity(file, pe);
    file.Close();
    std::uint32_t tail = DecodeDirectory(bytes.data(), size, place, scratch, name);
    ApplyIntegrity(record, bytes.data(), size, tail, place, scratch);
  } catch (const AbortException&) {
    file.Close();
    DropFileContents(directory);
    return false;
  }
  Finish(directory, scratch, name, place.offset, packageName);
  return true;
}

bool ReadPackageDirectoryFromMemory(PackageDirectory& directory, const char* name,
                                    const void* file, std::uint64_t size, Text* packageName) {
  const auto* bytes = static_cast<const std::uint8_t*>(file);
  PackageDirectory scratch;
  Text read;
  DirectoryPlace place{0, size};
  try {
    PeHeaders headers;
    bool isPe = ParsePeHeaders(bytes, size < PeProbeSize ? std::uint32_t(size) : PeProbeSize, headers);
    if (!PackageEndOf(isPe ? &headers : nullptr, size, place.end)) Invalid();
    if (place.end < TrailerSize) Invalid();
    place.offset = GetU32(bytes + place.end - TrailerSize);
    std::uint32_t length = DirectoryBytes(place, bytes + place.offset, HeadBytes(place));
    std::uint32_t tail = DecodeDirectory(bytes + place.offset, length, place, scratch, read);
    if (isPe)
      ApplyIntegrity(ReadIntegrity(bytes, size, headers), bytes + place.offset, length, tail, place,
                     scratch);
  } catch (const AbortException&) {
    DropFileContents(directory);
    return false;
  }
  Finish(directory, scratch, read, place.offset, packageName);
  return true;
}

// ---------------------------------------------------------------------------
// Header check

void ComputeHeaderCheck(std::uint8_t* header) {
  unsigned sum = header[0] + header[1] + header[2] + header[3] + GetU16(header + 4);
  std::uint16_t check = std::uint16_t((sum & 0xFFFF) ^ HeaderMask);
  header[6] = std::uint8_t(check & 0xFF);
  header[7] = std::uint8_t(check >> 8);
}

bool HeaderCheckValid(const std::uint8_t* header) {
  std::uint32_t sum = std::uint32_t(header[0]) + header[1] + header[2] + header[3] + GetU16(header + 4);
  return (sum ^ HeaderMask) == GetU16(header + 6);
}

// ---------------------------------------------------------------------------
// Lifecycle and lookup

void ClearPackageDirectory(PackageDirectory& directory) {
  directory.allUsers = false;
  directory.startMenuLinks = false;
  directory.desktopLinks = false;
  directory.addToPath = false;
  directory.pathElementFound = false;
  directory.needsDataFolder = false;
  directory.entryCount = 0;
  directory.associationCount = 0;
  directory.entries.clear();
  directory.entries.resize(1);
  for (auto& association : directory.associations) association = FileAssociation{};
  std::memset(directory.header, 0, sizeof directory.header);
  directory.ProgramFolder.clear();
  directory.DataFolder.clear();
  directory.ReplacedCopy.clear();
  directory.ReplacedDataFolder.clear();
}

void ReleasePackageDirectory(PackageDirectory& directory) {
  // Entry 0 exists even when the stored count is 0, so every slot is freed.
  directory.entries.clear();
  directory.entries.resize(1);
  for (auto& association : directory.associations) {
    association.textArea.reset();
    association.textSize = 0;
    association.secondText = 0;
    association.thirdText = 0;
  }
}

int FindEntry(const PackageDirectory& directory, const char* name) {
  for (std::size_t i = 1; i < directory.entryCount && i < directory.entries.size(); ++i)
    if (directory.entries[i] && SameText(directory.entries[i]->name.c_str(), name)) return int(i);
  return 0;
}

namespace {

// Orders names as SameText equates them.
int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(FoldCase(*a));
    unsigned char y = static_cast<unsigned char>(FoldCase(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace

EntryIndex::EntryIndex(const PackageDirectory& directory) : directory(directory) {
  for (std::size_t i = 1; i < directory.entryCount && i < directory.entries.size(); ++i)
    if (directory.entries[i]) order.push_back(int(i));
  // Stable: among equal names the first entry comes first, as FindEntry finds it.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return CompareFolded(directory.entries[a]->name.c_str(), directory.entries[b]->name.c_str()) < 0;
  });
}

int EntryIndex::Find(const char* name) const {
  auto at = std::lower_bound(order.begin(), order.end(), name, [&](int index, const char* key) {
    return CompareFolded(directory.entries[index]->name.c_str(), key) < 0;
  });
  if (at == order.end() || CompareFolded(directory.entries[*at]->name.c_str(), name) != 0) return 0;
  return *at;
}

const FileAssociation* FindAssociation(const PackageDirectory& directory, const char* extension) {
  for (int i = 0; i < directory.associationCount && i < MaxAssociations; ++i)
    if (SameText(directory.associations[i].Extension(), extension)) return &directory.associations[i];
  return nullptr;
}

FileAssociation* FindAssociation(PackageDirectory& directory, const char* extension) {
  return const_cast<FileAssociation*>(
      FindAssociation(static_cast<const PackageDirectory&>(directory), extension));
}

// ---------------------------------------------------------------------------
// The version line

Text VersionLine(const std::uint8_t* header, const char* prefix) {
  Text line;
  char numbers[32];
  unsigned major = header[HeaderMajor];
  unsigned minor = GetU16(header + 4);
  char* end = PutNumber(numbers, major);
  *end++ = '.';
  PutNumber(end, minor);
  if (!line.Set(prefix)) return line;
  line.Append(header[HeaderLanguage] != 0 ? "deutsch, " : "englisch, ");
  if (header[HeaderPatch] != 0) line.Append("Patch, ");
  line.Append(numbers);
  return line;
}
