// Finding, reading and filling the integrity record. The resource directory
// is a tree of three levels (type, name, language); each directory is 16 bytes
// (u16 counts of named and of numbered entries at +12 and +14) followed by
// 8-byte entries: u32 name or number (high bit set: a name), u32 offset from
// the start of the resource section (high bit set: a subdirectory, otherwise
// a 16-byte data entry: u32 address of the data, u32 size, two more fields).
// Every offset is checked against the bytes that were read.
#include "package/integrity.h"

#include <cstring>

#include "package/crc32.h"
#include "package/pe_image.h"

namespace {

constexpr char Magic[8] = {'T', 'R', 'V', 'K', 'S', 'U', 'M', '1'};
constexpr std::uint32_t Subdirectory = 0x80000000u;

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(value >> (8 * i));
}

// The offset field of the entry for number id (any entry when id is 0) in the
// directory at offset at, or false.
bool FindChild(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t at, std::uint32_t id,
               std::uint32_t& child) {
  if (std::uint64_t(at) + 16 > size) return false;
  std::uint32_t count = std::uint32_t(bytes[at + 12] | (bytes[at + 13] << 8)) +
                        std::uint32_t(bytes[at + 14] | (bytes[at + 15] << 8));
  if (std::uint64_t(at) + 16 + std::uint64_t(count) * 8 > size) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + at + 16 + i * 8;
    std::uint32_t name = GetU32(entry);
    if (id == 0 || name == id) {
      child = GetU32(entry + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindResourceData(const PeHeaders& headers, const std::uint8_t* resourceBytes,
                      std::uint32_t type, std::uint32_t id, std::uint32_t& offset,
                      std::uint32_t& size) {
  std::uint32_t total = headers.resourceSize;
  std::uint32_t names = 0, languages = 0, data = 0;
  if (!resourceBytes || total == 0) return false;
  if (!FindChild(resourceBytes, total, 0, type, names) || !(names & Subdirectory)) return false;
  if (!FindChild(resourceBytes, total, names & ~Subdirectory, id, languages) ||
      !(languages & Subdirectory))
    return false;
  if (!FindChild(resourceBytes, total, languages & ~Subdirectory, 0, data) || (data & Subdirectory))
    return false;
  if (std::uint64_t(data) + 16 > total) return false;
  size = GetU32(resourceBytes + data + 4);
  return FileOffsetOf(headers, GetU32(resourceBytes + data), size, offset);
}

bool FindIntegrityRecord(const PeHeaders& headers, const std::uint8_t* resourceBytes,
                         std::uint32_t& offset) {
  std::uint32_t size = 0;
  return FindResourceData(headers, resourceBytes, IntegrityResourceType, IntegrityResourceId,
                          offset, size) &&
         size >= IntegrityRecordSize;
}

bool DecodeIntegrityRecord(const std::uint8_t* bytes, IntegrityRecord& record) {
  record = IntegrityRecord{};
  if (std::memcmp(bytes, Magic, sizeof Magic) != 0) return false;
  record.filled = GetU32(bytes + 8) == 1;
  record.entryCount = GetU32(bytes + 12);
  record.directoryOffset = GetU32(bytes + 16);
  record.directoryCrc = GetU32(bytes + 20);
  for (std::uint32_t i = 0; i < IntegritySlots; ++i)
    record.entryCrc[i] = GetU32(bytes + IntegrityHeaderSize + 4 * i);
  return true;
}

void EncodeIntegrityRecord(const IntegrityRecord& record, std::uint8_t* bytes) {
  std::memcpy(bytes, Magic, sizeof Magic);
  PutU32(bytes + 8, record.filled ? 1 : 0);
  PutU32(bytes + 12, record.entryCount);
  PutU32(bytes + 16, record.directoryOffset);
  PutU32(bytes + 20, record.directoryCrc);
  bool inSlots = !CrcTableInDirectory(record.entryCount);
  for (std::uint32_t i = 0; i < IntegritySlots; ++i)
    PutU32(bytes + IntegrityHeaderSize + 4 * i,
           inSlots && i < record.entryCrc.size() ? record.entryCrc[i] : 0);
}

std::uint32_t DirectoryCrc(const std::uint8_t* directory, std::uint32_t size) {
  return size > HeaderSize ? Crc32Of(directory + HeaderSize, size - HeaderSize) : Crc32Of(nullptr, 0);
}

bool FindIntegrityRecordIn(const std::uint8_t* image, std::uint64_t size, std::uint32_t& offset) {
  PeHeaders headers;
  std::uint32_t probe = size < PeProbeSize ? std::uint32_t(size) : PeProbeSize;
  if (!ParsePeHeaders(image, probe, headers)) return false;
  std::uint32_t at = 0;
  if (!FileOffsetOf(headers, headers.resourceAddress, headers.resourceSize, at) ||
      std::uint64_t(at) + headers.resourceSize > size)
    return false;
  IntegrityRecord present;
  return FindIntegrityRecord(headers, image + at, offset) &&
         std::uint64_t(offset) + IntegrityRecordSize <= size &&
         DecodeIntegrityRecord(image + offset, present);
}
