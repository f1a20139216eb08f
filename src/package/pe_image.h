// The few fields of a PE file's headers that the package depends on.
//
// A signed installer carries an Authenticode certificate table after
// everything else, so the package no longer ends at the end of the file but
// where that table begins. The table is found through the security entry of
// the optional header's data directories (the one directory that holds a file
// offset, not an address). Signing also rewrites the header's checksum; both
// fields are outside what the signature's digest covers, which is why the
// setup copy may change them (setup_copy_file.cpp).
//
// Layout read here (all little-endian): the DOS header's u32 at 0x3C is the
// offset of "PE\0\0"; 20 bytes of file header follow (u16 section count at +2,
// u16 optional-header size at +16); the optional header begins with its u16
// magic (0x10B for PE32, 0x20B for PE32+). In both forms the checksum is at
// +64, and the u32 count of data directories is at +92 (PE32) or +108 (PE32+),
// followed by the 8-byte directories; the security directory is the fifth.
#pragma once

#include <cstdint>

// How many bytes from the start of a file are read to find these fields; the
// headers of every linker's output lie well inside.
inline constexpr std::uint32_t PeProbeSize = 4096;

struct PeSection {
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
};

inline constexpr int MaxPeSections = 96;

struct PeHeaders {
  std::uint32_t optionalAt = 0;        // file offset of the optional header
  std::uint32_t sectionTableAt = 0;    // file offset of the section table
  std::uint32_t sectionCountAt = 0;    // file offset of the u16 section count
  std::uint32_t resourceEntryAt = 0;   // file offset of the resource directory entry, 0: none
  std::uint32_t checksumAt = 0;        // file offset of the u32 checksum
  std::uint32_t securityEntryAt = 0;   // file offset of the 8-byte security directory entry
  std::uint32_t certificateOffset = 0; // the security entry: the table's file offset ...
  std::uint32_t certificateSize = 0;   // ... and its size (both 0: not signed)
  std::uint32_t resourceAddress = 0;   // the resource directory's address and size
  std::uint32_t resourceSize = 0;
  int sectionCount = 0;
  PeSection sections[MaxPeSections];

  bool HasCertificateTable() const { return certificateOffset != 0 || certificateSize != 0; }
};

// Reads the headers from the first bytes of a file (at most PeProbeSize of
// them). False when the bytes are no PE image whose headers lie inside them:
// such a file is read as a plain program with a package behind it.
bool ParsePeHeaders(const std::uint8_t* bytes, std::uint32_t count, PeHeaders& headers);

// Where the package of a file ends: at the file's end, or for a PE image with
// a certificate table, where the table begins. The table must be the last
// thing in the file, start 8-byte aligned and lie wholly inside it; false for
// any other table.
bool PackageEndOf(const PeHeaders* headers, std::uint64_t fileSize, std::uint64_t& end);

// The file offset of size bytes at the image address, when one section's raw
// data holds them all.
bool FileOffsetOf(const PeHeaders& headers, std::uint32_t address, std::uint32_t size,
                  std::uint32_t& offset);

// The PE checksum: the file as 16-bit little-endian words (an odd last byte
// padded with zero) added with end-around carry, the checksum field counted as
// zero, plus the file's length. Fed in pieces at increasing positions.
class PeChecksum {
 public:
  explicit PeChecksum(std::uint32_t checksumAt) : skipAt(checksumAt) {}
  void Add(const std::uint8_t* bytes, std::uint32_t count);
  // Counts newBytes instead of the oldBytes added before at position.
  void Replace(std::uint64_t at, const std::uint8_t* oldBytes, const std::uint8_t* newBytes,
               std::uint32_t count);
  std::uint32_t Finish() const;

 private:
  std::uint64_t sum = 0;
  std::uint64_t position = 0;
  std::uint64_t skipAt;
};
