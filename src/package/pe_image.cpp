// Reading the PE header fields that the package depends on. The bytes come
// from a downloaded file, so every offset is checked against the bytes read
// before it is used; a file whose headers do not parse is simply no PE image.
#include "package/pe_image.h"

namespace {

std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

constexpr std::uint32_t FileHeaderSize = 20;
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t ResourceDirectory = 2;
constexpr std::uint32_t SecurityDirectory = 4;

}  // namespace

bool ParsePeHeaders(const std::uint8_t* bytes, std::uint32_t count, PeHeaders& headers) {
  headers = PeHeaders{};
  if (count < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
  std::uint64_t pe = GetU32(bytes + 0x3C);
  if (pe + 4 + FileHeaderSize + 2 > count) return false;
  if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0) return false;
  const std::uint8_t* file = bytes + pe + 4;
  std::uint32_t sections = GetU16(file + 2);
  std::uint32_t optionalSize = GetU16(file + 16);
  std::uint64_t optional = pe + 4 + FileHeaderSize;
  if (optional + optionalSize > count) return false;

  std::uint16_t magic = GetU16(bytes + optional);
  std::uint32_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
  if (countAt == 0 || countAt + 4 > optionalSize) return false;
  std::uint32_t directories = GetU32(bytes + optional + countAt);
  // Only the directories that fit in the optional header exist.
  std::uint32_t room = (optionalSize - countAt - 4) / 8;
  if (directories > room) directories = room;
  headers.optionalAt = std::uint32_t(optional);
  headers.sectionCountAt = std::uint32_t(pe + 4 + 2);
  headers.checksumAt = std::uint32_t(optional + 64);
  auto entry = [&](std::uint32_t index) { return bytes + optional + countAt + 4 + 8 * index; };
  if (directories > ResourceDirectory) {
    headers.resourceEntryAt = std::uint32_t(entry(ResourceDirectory) - bytes);
    headers.resourceAddress = GetU32(entry(ResourceDirectory));
    headers.resourceSize = GetU32(entry(ResourceDirectory) + 4);
  }
  if (directories > SecurityDirectory) {
    headers.securityEntryAt = std::uint32_t(entry(SecurityDirectory) - bytes);
    headers.certificateOffset = GetU32(entry(SecurityDirectory));
    headers.certificateSize = GetU32(entry(SecurityDirectory) + 4);
  }

  std::uint64_t table = optional + optionalSize;
  if (sections > MaxPeSections || table + std::uint64_t(sections) * SectionHeaderSize > count)
    return false;
  headers.sectionTableAt = std::uint32_t(table);
  headers.sectionCount = int(sections);
  for (std::uint32_t i = 0; i < sections; ++i) {
    const std::uint8_t* s = bytes + table + i * SectionHeaderSize;
    headers.sections[i] = {GetU32(s + 12), GetU32(s + 8), GetU32(s + 16), GetU32(s + 20)};
  }
  return true;
}

bool PackageEndOf(const PeHeaders* headers, std::uint64_t fileSize, std::uint64_t& end) {
  end = fileSize;
  if (!headers || !headers->HasCertificateTable()) return true;
  std::uint64_t start = headers->certificateOffset;
  if (start == 0 || start % 8 != 0 || headers->certificateSize == 0) return false;
  if (start + headers->certificateSize != fileSize) return false;
  end = start;
  return true;
}

bool FileOffsetOf(const PeHeaders& headers, std::uint32_t address, std::uint32_t size,
                  std::uint32_t& offset) {
  for (int i = 0; i < headers.sectionCount; ++i) {
    const PeSection& s = headers.sections[i];
    if (address < s.virtualAddress) continue;
    std::uint64_t into = address - s.virtualAddress;
    if (into + size > s.rawSize) continue;
    std::uint64_t at = std::uint64_t(s.rawOffset) + into;
    if (at > 0xFFFFFFFFull) return false;
    offset = std::uint32_t(at);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Checksum

void PeChecksum::Add(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t i = 0;
  // Byte by byte around the checksum field and to reach an even position ...
  auto one = [&]() {
    std::uint64_t at = position + i;
    bool skipped = at >= skipAt && at < skipAt + 4;
    if (!skipped) sum += (at & 1) ? std::uint64_t(bytes[i]) << 8 : bytes[i];
    ++i;
  };
  while (i < count) {
    std::uint64_t at = position + i;
    bool nearField = at + 8 > skipAt && at < skipAt + 4;
    if ((at & 1) || nearField || count - i < 8) {
      one();
      continue;
    }
    // ... and four words at a time elsewhere; the 64-bit sum cannot overflow
    // before a file of 2^47 bytes, and folding at the end gives the same
    // result as the carry after every word.
    sum += GetU16(bytes + i) + GetU16(bytes + i + 2) + GetU16(bytes + i + 4) + GetU16(bytes + i + 6);
    i += 8;
  }
  position += count;
}

void PeChecksum::Replace(std::uint64_t at, const std::uint8_t* oldBytes, const std::uint8_t* newBytes,
                         std::uint32_t count) {
  // The sum is kept unfolded, so taking words out is exact.
  for (std::uint32_t i = 0; i < count; ++i, ++at) {
    if (at >= skipAt && at < skipAt + 4) continue;
    unsigned shift = (at & 1) ? 8 : 0;
    sum -= std::uint64_t(oldBytes[i]) << shift;
    sum += std::uint64_t(newBytes[i]) << shift;
  }
}

std::uint32_t PeChecksum::Finish() const {
  std::uint64_t folded = sum;
  while (folded >> 16) folded = (folded & 0xFFFF) + (folded >> 16);
  return std::uint32_t(folded + position);
}
