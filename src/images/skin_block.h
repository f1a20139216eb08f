// The skin block: the named PNG images of the user interface, stored as
// package entry 0 without compression. All integers are little-endian.
//
//   offset 0      500 directory records of 24 bytes
//   offset 12000  the image files, one after the other
//
// Directory record:
//   0   4   offset of the image file, from the start of the block
//   4   4   size of the image file in bytes
//   8   16  name, 8-bit characters, zero-terminated and zero-padded (at most
//           15 characters)
// Unused records are all zero.
//
// The standard names and their order are those of the block this program
// carries; a block built for this program puts them in the last records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t SkinRecordCount = 500;
inline constexpr std::uint32_t SkinRecordSize = 24;
inline constexpr std::uint32_t SkinDirectorySize = SkinRecordCount * SkinRecordSize;
inline constexpr std::uint32_t SkinNameCapacity = 16;  // 15 characters and the zero
static_assert(SkinDirectorySize == 12000);
static_assert(SkinRecordSize == 8 + SkinNameCapacity);

struct SkinRecord {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  char name[SkinNameCapacity] = {};
};

// Reads record i (0-based) from a 12000-byte directory; the name is always
// terminated, whatever the bytes hold.
SkinRecord ReadSkinRecord(const std::uint8_t* directory, std::uint32_t i);
void WriteSkinRecord(std::uint8_t* directory, std::uint32_t i, const SkinRecord& record);

// The 90 names of the standard block, in directory order.
inline constexpr std::uint32_t StandardSkinImageCount = 90;
extern const char* const StandardSkinImageNames[StandardSkinImageCount];

struct SkinImageFile {
  std::string name;                 // at most 15 characters
  std::vector<std::uint8_t> data;   // the PNG file
};

// Packs images into a block: the images take the last records in the given
// order, and the first image starts right after the directory. Returns false
// (and an empty block) when there are more than 500 images, a name is empty,
// longer than 15 characters or holds a zero byte, or the block would not fit
// 32-bit offsets.
bool BuildSkinBlock(const std::vector<SkinImageFile>& images, std::vector<std::uint8_t>& block);
