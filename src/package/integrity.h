// The integrity record: the CRC-32 of every entry's unpacked bytes and of the
// package directory, so that a damaged download never installs damaged files.
// Raw deflate carries no checksum and the skin block none at all, and the
// package format stays as it is; the record lives in a resource of the stub
// instead (RT_RCDATA 1716, res/setup.rc), which makesetup fills in before it
// appends the package. A stub whose record is still empty, or a program
// without one, carries a package that is read and installed unchecked.
//
// Record layout, IntegrityRecordSize bytes, little-endian:
//   0  8  magic "TRVKSUM1"
//   8  4  1 when filled, 0 in the stub as linked
//  12  4  number of entry records the package has (the skin block included)
//  16  4  directory offset of the package it describes
//  20  4  CRC-32 of the directory after its 8 header bytes, up to the trailer
//         (the header has its own check, and the setup copy of a patch
//         rewrites it)
//  24  4 * IntegritySlots  CRC-32 of each entry's unpacked bytes, entry 0
//         first, for a package of at most IntegritySlots entry records
//
// The record's size is fixed in every stub, so a package of more entry
// records keeps their CRCs in its directory instead: right after the
// association list's closing zero, u32 each, entry 0 first, before the
// padding. The directory CRC covers that table like the rest, and readers
// that stop at the closing zero see padding. Its slots are then 0.
#pragma once

#include <cstdint>
#include <vector>

#include "package/package_directory.h"

struct PeHeaders;

inline constexpr std::uint32_t IntegrityResourceType = 10;  // RT_RCDATA
inline constexpr std::uint32_t IntegrityResourceId = 1716;
inline constexpr std::uint32_t IntegrityHeaderSize = 24;
inline constexpr std::uint32_t IntegritySlots = ClassicMaxEntries;
inline constexpr std::uint32_t IntegrityRecordSize = IntegrityHeaderSize + 4 * IntegritySlots;

// Whether a package of count entry records keeps its CRCs in its directory.
inline constexpr bool CrcTableInDirectory(std::uint32_t count) { return count > IntegritySlots; }

struct IntegrityRecord {
  bool filled = false;
  std::uint32_t entryCount = 0;
  std::uint32_t directoryOffset = 0;
  std::uint32_t directoryCrc = 0;
  // One CRC per entry record, entry 0 first; the record's slots when decoded.
  std::vector<std::uint32_t> entryCrc = std::vector<std::uint32_t>(IntegritySlots);
};

// The file offset of the data of resource (type, id) in a PE file, given its
// resource directory as read from the file (resourceBytes, the bytes at the
// resource directory's address). False when there is no such resource.
bool FindResourceData(const PeHeaders& headers, const std::uint8_t* resourceBytes,
                      std::uint32_t type, std::uint32_t id, std::uint32_t& offset,
                      std::uint32_t& size);

// Where the integrity record lies in a file that holds one; false otherwise.
bool FindIntegrityRecord(const PeHeaders& headers, const std::uint8_t* resourceBytes,
                         std::uint32_t& offset);

// Decodes the record's bytes; false when they are no record.
bool DecodeIntegrityRecord(const std::uint8_t* bytes, IntegrityRecord& record);
// Encodes the record; the slots stay 0 when its CRCs belong in the directory.
void EncodeIntegrityRecord(const IntegrityRecord& record, std::uint8_t* bytes);

// The directory CRC the record holds, of the directory's bytes between the
// trailer and the offset directoryOffset, size bytes from its header on.
std::uint32_t DirectoryCrc(const std::uint8_t* directory, std::uint32_t size);

// Where the record lies in a program held in memory; false when it has none.
bool FindIntegrityRecordIn(const std::uint8_t* image, std::uint64_t size, std::uint32_t& offset);
