#include "package/package_writer.h"

#include <cstring>

#include "files/disk_file.h"
#include "package/entry_names.h"
#include "package/integrity.h"
#include "package/package_directory.h"
#include "package/pe_image.h"

namespace {

// Appends little-endian and drops anything above bit 15, so the caller has to keep the value in
// range. PutU32 builds on it: 0x12345678 comes out as 78 56 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value & 0xFF));
  out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  PutU32(out, std::uint32_t(value & 0xFFFFFFFF));
  PutU32(out, std::uint32_t(value >> 32));
}

void PutChecksum(std::uint8_t* field, std::uint32_t sum) {
  for (int i = 0; i < 4; ++i) field[i] = std::uint8_t(sum >> (8 * i));
}

// A text field with its zero, as the reader stores it in a 513-byte buffer.
bool FitsText(const std::string& text) {
  // The strict comparison leaves room for the closing zero. A zero inside the text is refused as
  // well, because PutText marks the end with a zero and the text would seem to stop early.
  return text.size() < TextCapacity && text.find('\0') == std::string::npos;
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

std::uint32_t AssociationTextSize(const PackageFileType& type) {
  return std::uint32_t(type.extension.size() + type.program.size() + type.thirdText.size() + 3);
}

LayoutProblem Problem(std::string text, std::string field = "", int file = -1, int association = -1) {
  return LayoutProblem{std::move(text), file, association, std::move(field)};
}

}  // namespace

LayoutProblem CheckPackageLayout(const PackageLayout& layout, std::uint64_t stubSize) {
  if (!FitsText(layout.name)) return Problem("the package name is longer than 512 bytes", "name");
  if (const char* problem = PackageNameProblem(layout.name.c_str()))
    return Problem(std::string("the package name ") + problem, "name");
  std::uint32_t sum = std::uint32_t(layout.language) + layout.reserved + layout.patch +
                      layout.versionMajor + layout.versionMinor;
  if (sum > 0xFFFF)
    return Problem("language, patch and version add up to more than 65535: the header check cannot hold", "version");
  if (!FitsText(layout.displayIcon)) return Problem("the icon reference is longer than 512 bytes", "display_icon");
  if (layout.files.size() > std::size_t(MaxEntries - 1))
    return Problem("a package holds at most " + std::to_string(MaxEntries - 1) +
                   " files (the directory counts its entries, the skin block included, in 16 bits)",
                   "file", MaxEntries - 1);
  if (layout.associations.size() > std::size_t(MaxAssociations))
    return Problem("a package holds at most " + std::to_string(MaxAssociations) + " associations", "association", -1, MaxAssociations);

  // Every data area must end before the directory, whose offset is a u32.
  std::uint64_t end = stubSize + layout.skin.size();
  for (std::size_t i = 0; i < layout.files.size(); ++i) {
    const PackageFile& file = layout.files[i];
    int index = int(i);
    if (!FitsText(file.name)) return Problem("the file name is longer than 512 bytes", "name", index);
    if (const char* problem = EntryNameProblem(file.name.c_str()))
      return Problem(std::string("the file name ") + problem, "name", index);
    if (!IsFolderKind(std::uint8_t(file.folderKind))) return Problem("unknown folder", "folder", index);
    if (!IsShortcutKind(std::uint16_t(file.shortcutKind)))
      return Problem("unknown shortcut kind", "shortcut", index);
    bool shortcut = file.shortcutKind != ShortcutKind::None;
    if (const char* problem = ShortcutNameProblem(file.name.c_str(), shortcut, file.service != 0))
      return Problem(std::string("the file name ") + problem, "name", index);
    if (file.service && file.folderKind != FolderKind::Program)
      return Problem("a service runs from the program folder: \"service = true\" needs "
                     "folder = \"program\"", "service", index);
    if (file.folderKind == FolderKind::DataOnly && !file.data.empty())
      return Problem("a data-only entry carries no data", "source", index);
    if (file.folderKind != FolderKind::DataOnly && file.DataSize() == 0)
      return Problem("a carried file needs its compressed data", "source", index);
    end += file.DataSize();
  }
  for (std::size_t i = 0; i < layout.associations.size(); ++i) {
    const PackageFileType& type = layout.associations[i];
    int index = int(i);
    if (!FitsText(type.extension) || !FitsText(type.program) || !FitsText(type.thirdText))
      return Problem("an association text is longer than 512 bytes", "", -1, index);
    if (const char* problem = ExtensionProblem(type.extension.c_str(), layout.name.c_str()))
      return Problem(std::string("the extension ") + problem, "extension", -1, index);
    if (EntryNameProblem(type.program.c_str()))
      return Problem("the program must be a file name inside the program folder", "program", -1, index);
  }
  std::vector<NamedEntry> names;
  for (const PackageFile& file : layout.files)
    names.push_back({file.name.c_str(), file.folderKind == FolderKind::Program});
  NameClash clash = FindNameClash(names.data(), int(names.size()), layout.name.c_str());
  if (clash.Found()) return Problem(std::string("the file name ") + clash.reason, "name", clash.entry);
  if (end > 0xFFFFFFFFull) return Problem("the installer would exceed 4 GiB");
  return {};
}

std::vector<std::uint8_t> EncodeDirectory(const PackageLayout& layout, std::uint32_t dataStart,
                                          const IntegrityRecord* integrity) {
  std::vector<std::uint8_t> out;
  std::uint8_t header[HeaderSize] = {layout.language, layout.reserved, layout.patch,
                                     layout.versionMajor, std::uint8_t(layout.versionMinor & 0xFF),
                                     std::uint8_t(layout.versionMinor >> 8), 0, 0};
  ComputeHeaderCheck(header);
  out.insert(out.end(), header, header + HeaderSize);
  PutU16(out, std::uint32_t(layout.name.size() + 1));
  PutText(out, layout.name);
  PutU16(out, std::uint32_t(layout.files.size() + 1));

  // Entry 0, the skin block: unnamed, stored raw.
  std::uint32_t offset = dataStart;
  PutU16(out, MinEntryRecord);
  PutU16(out, 0);
  out.push_back(0);
  out.push_back(0);
  out.push_back(0);
  PutU32(out, offset);
  PutU64(out, 0);
  PutU32(out, std::uint32_t(layout.skin.size()));
  out.push_back(0);
  offset += std::uint32_t(layout.skin.size());

  for (const PackageFile& file : layout.files) {
    PutU16(out, std::uint32_t(EntryFixedSize + file.name.size() + 1));
    PutU16(out, std::uint16_t(file.shortcutKind));
    out.push_back(file.iconIndex);
    out.push_back(file.service);
    out.push_back(std::uint8_t(file.folderKind));
    // A data-only entry has an empty area where the next one starts.
    PutU32(out, offset);
    PutU64(out, file.fileTime);
    PutU32(out, file.unpackedSize);
    PutText(out, file.name);
    offset += std::uint32_t(file.DataSize());
  }

  PutU16(out, std::uint32_t(layout.displayIcon.size() + 1));
  PutText(out, layout.displayIcon);
  for (const PackageFileType& type : layout.associations) {
    PutU16(out, AssociationTextSize(type));
    PutText(out, type.extension);
    PutText(out, type.program);
    PutText(out, type.thirdText);
    PutU16(out, std::uint32_t(type.extension.size() + 1));
    PutU16(out, std::uint32_t(type.extension.size() + type.program.size() + 2));
    PutU16(out, type.iconIndex);
  }
  PutU16(out, 0);
  if (integrity && CrcTableInDirectory(std::uint32_t(layout.files.size() + 1)))
    for (std::size_t i = 0; i <= layout.files.size(); ++i)
      PutU32(out, i < integrity->entryCrc.size() ? integrity->entryCrc[i] : 0);
  // Zeros after the list make the file a multiple of 8 bytes long: a signing
  // tool pads a file to that before it appends its certificate table, and
  // padding behind the trailer would hide the trailer from the reader.
  while ((std::uint64_t(offset) + out.size() + TrailerSize) % 8 != 0) out.push_back(0);
  PutU32(out, offset);  // the trailer: the directory follows the last data area
  return out;
}

namespace {

PeHeaders StubHeaders(const std::uint8_t* stub, std::uint32_t stubSize, bool& isPe) {
  PeHeaders pe;
  isPe = ParsePeHeaders(stub, stubSize < PeProbeSize ? stubSize : PeProbeSize, pe);
  return pe;
}

}  // namespace

// Members are initialized in the order of their declaration, which matters here: isPe must become
// false before checksumAt, whose initializer parses the stub and stores the real answer in isPe,
// and checksum needs checksumAt. start keeps the package's place in the target, since package
// offsets count from there.
PackageStreamWriter::PackageStreamWriter(DiskFile& target, const std::uint8_t* stub,
                                         std::uint32_t stubSize,
                                         const std::vector<std::uint8_t>& skin)
    : target(target),
      start(target.Position()),
      stubSize(stubSize),
      isPe(false),
      checksumAt(StubHeaders(stub, stubSize, isPe).checksumAt),
      checksum(checksumAt) {
  // The old bytes are copied because the stub pointer is not kept and Finish has to take them out
  // of the checksum. An empty record means the stub has none.
  if (FindIntegrityRecordIn(stub, stubSize, recordAt)) record.assign(stub + recordAt, stub + recordAt + IntegrityRecordSize);
  Put(stub, stubSize);
  if (!skin.empty()) Put(skin.data(), skin.size());
}

// Sequential output passes through here, so the checksum's position moves in step with the file.
// The patches in Finish bypass it, because they replace bytes that were already counted.
void PackageStreamWriter::Put(const std::uint8_t* bytes, std::size_t count) {
  // DiskFile::Write takes 32-bit counts; every area fits, since the whole
  // package stays below 4 GiB.
  target.Write(bytes, std::uint32_t(count));
  checksum.Add(bytes, std::uint32_t(count));
}

// The pieces may be cut anywhere, but their total must match the sizes in the layout, since Finish
// takes the offsets from there and not from streamBytes.
void PackageStreamWriter::Add(const std::uint8_t* bytes, std::size_t count) {
  Put(bytes, count);
  streamBytes += count;
}

void PackageStreamWriter::Finish(const PackageLayout& layout, const IntegrityRecord* integrity) {
  bool filling = integrity && !record.empty();
  std::vector<std::uint8_t> directory = EncodeDirectory(layout, stubSize, filling ? integrity : nullptr);
  Put(directory.data(), directory.size());
  if (filling) {
    // The record describes this directory, known only now: it is written
    // over the stub's empty one, and the checksum trades the old bytes for
    // the new.
    IntegrityRecord filled = *integrity;
    std::uint32_t size = std::uint32_t(directory.size() - TrailerSize);
    const std::uint8_t* trailer = directory.data() + size;
    filled.filled = true;
    filled.entryCount = std::uint32_t(layout.files.size() + 1);
    filled.directoryOffset = std::uint32_t(trailer[0]) | (std::uint32_t(trailer[1]) << 8) |
                             (std::uint32_t(trailer[2]) << 16) | (std::uint32_t(trailer[3]) << 24);
    filled.directoryCrc = DirectoryCrc(directory.data(), size);
    std::vector<std::uint8_t> bytes(IntegrityRecordSize);
    EncodeIntegrityRecord(filled, bytes.data());
    checksum.Replace(recordAt, record.data(), bytes.data(), IntegrityRecordSize);
    std::uint64_t end = target.Position();
    target.Seek(start + recordAt);
    target.Write(bytes.data(), IntegrityRecordSize);
    target.Seek(end);
  }
  if (isPe) {
    // The checksum covers the whole file, the package included.
    std::uint8_t field[4];
    PutChecksum(field, checksum.Finish());
    std::uint64_t end = target.Position();
    target.Seek(start + checksumAt);
    target.Write(field, 4);
    target.Seek(end);
  }
}

// The streams must be in the layout itself; an entry with empty data is skipped. Without integrity
// data, Finish leaves the stub's record as it is.
void WritePackage(DiskFile& target, const std::uint8_t* stub, std::uint32_t stubSize,
                  const PackageLayout& layout) {
  PackageStreamWriter writer(target, stub, stubSize, layout.skin);
  for (const PackageFile& file : layout.files)
    if (!file.data.empty()) writer.Add(file.data.data(), file.data.size());
  writer.Finish(layout);
}

// Appends the areas in the order EncodeDirectory assumes, and stamps the checksum last because it
// covers the directory too. An integrity record in the stub is not filled in.
std::vector<std::uint8_t> BuildPackageImage(const std::vector<std::uint8_t>& stub,
                                            const PackageLayout& layout) {
  std::vector<std::uint8_t> image(stub);
  image.insert(image.end(), layout.skin.begin(), layout.skin.end());
  for (const PackageFile& file : layout.files) image.insert(image.end(), file.data.begin(), file.data.end());
  std::vector<std::uint8_t> directory = EncodeDirectory(layout, std::uint32_t(stub.size()));
  image.insert(image.end(), directory.begin(), directory.end());
  StampPeChecksum(image);
  return image;
}

// PeChecksum skips whatever the field held before, so stamping the same image twice gives the same
// result.
void StampPeChecksum(std::vector<std::uint8_t>& image) {
  PeHeaders pe;
  std::uint32_t probe = image.size() < PeProbeSize ? std::uint32_t(image.size()) : PeProbeSize;
  if (!ParsePeHeaders(image.data(), probe, pe)) return;
  PeChecksum checksum(pe.checksumAt);
  checksum.Add(image.data(), std::uint32_t(image.size()));
  PutChecksum(image.data() + pe.checksumAt, checksum.Finish());
}
