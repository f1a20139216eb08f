// Skin block directory records and the packing of a block; see skin_block.h.
#include "images/skin_block.h"

#include <cstring>

namespace {

// Converts directory records between their 24-byte stored form and SkinRecord, and packs a list of
// images into a complete block. Integers are assembled byte by byte, so the result depends on
// neither the host's byte order nor alignment. BuildSkinBlock checks the whole input before laying
// anything out, then appends each image and writes its record through WriteSkinRecord;
// ReadSkinRecord is the inverse used when a skin is opened.
std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
         (std::uint32_t(at[3]) << 24);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
  at[2] = std::uint8_t(value >> 16);
  at[3] = std::uint8_t(value >> 24);
}

}  // namespace

// Array order is directory order. Too many names fail to compile, but too few would leave null
// pointers at the end.
const char* const StandardSkinImageNames[StandardSkinImageCount] = {
    "check6", "check5", "check4", "check3", "check2", "check1",
    "ltupbutton", "rtupbutton", "rbupbutton", "rtdwnbutton", "lbdwnbutton", "rbdwnbutton",
    "ltdwnbutton", "lbupbutton",
    "rightborder", "rightreiter3", "rightreiter2", "rightreiter1", "rightreiter0",
    "leftborder", "leftreiter3", "leftreiter2", "leftreiter1", "leftreiter0",
    "topborder", "topreiter3", "topreiter2", "topreiter1", "topreiter0",
    "bottomborder", "bottomreiter3", "bottomreiter2", "bottomreiter1", "bottomreiter0",
    "defcur11", "Ibeamcur", "ltedit", "lbedit", "rtedit", "rbedit",
    "vscrollgrip", "hscrollgrip",
    "leftarrowup", "leftarrowdown", "rightarrowup", "rightarrowdown",
    "uparrowup", "downarrowup", "uparrowdown", "downarrowdown",
    "save4", "ramdiskbmp", "folderbmp", "harddiskbmp", "laserdiskbmp", "netdiskbmp",
    "nothingbmp", "emptysign1", "emptysign2", "plussign1", "plussign2",
    "unkownsign1", "unkownsign2", "zoomcorner", "vertlinebmp", "minussign1", "minussign2",
    "refresh", "makedirbmp", "deletebmp",
    "down24left", "down24right", "up24left", "up24right", "tbsep", "rename",
    "WEcur", "NWSEcur", "NScur", "NESWcur",
    "closebmp1", "minimizebmp1", "minimizebmp2", "copybmp", "insthead", "warnbmp", "askbmp",
    "unselectall", "selectallbmp", "closebmp2",
};

// The index is not checked: i must be below SkinRecordCount.
SkinRecord ReadSkinRecord(const std::uint8_t* directory, std::uint32_t i) {
  const std::uint8_t* at = directory + std::size_t(i) * SkinRecordSize;
  SkinRecord record;
  record.offset = Get32(at);
  record.size = Get32(at + 4);
  std::memcpy(record.name, at + 8, SkinNameCapacity);
  // Stored bytes may fill all 16 places, so the last is forced to zero.
  record.name[SkinNameCapacity - 1] = 0;
  return record;
}

void WriteSkinRecord(std::uint8_t* directory, std::uint32_t i, const SkinRecord& record) {
  std::uint8_t* at = directory + std::size_t(i) * SkinRecordSize;
  Put32(at, record.offset);
  Put32(at + 4, record.size);
  // Clears the old name first, so a shorter one leaves no remains; the loop stops at 15 characters
  // and keeps the terminator.
  std::memset(at + 8, 0, SkinNameCapacity);
  for (std::uint32_t k = 0; k + 1 < SkinNameCapacity && record.name[k]; ++k) at[8 + k] = std::uint8_t(record.name[k]);
}

bool BuildSkinBlock(const std::vector<SkinImageFile>& images, std::vector<std::uint8_t>& block) {
  block.clear();
  if (images.size() > SkinRecordCount) return false;
  // Summed in 64 bits so that an oversized total is detected instead of wrapping.
  std::uint64_t total = SkinDirectorySize;
  for (const SkinImageFile& image : images) {
    if (image.name.empty() || image.name.size() >= SkinNameCapacity) return false;
    // A zero inside the name would cut it short in the record.
    if (image.name.find('\0') != std::string::npos) return false;
    total += image.data.size();
  }
  if (total > 0xFFFFFFFFu) return false;
  block.assign(SkinDirectorySize, 0);
  block.reserve(std::size_t(total));
  // 90 images take records 410 to 499; 500 images start at record 0.
  std::uint32_t first = SkinRecordCount - std::uint32_t(images.size());
  for (std::size_t k = 0; k < images.size(); ++k) {
    SkinRecord record;
    // The current block size is where this image will land, so the record must be filled before
    // the data is appended. Images of 100 and 50 bytes get offsets 12000 and 12100.
    record.offset = std::uint32_t(block.size());
    record.size = std::uint32_t(images[k].data.size());
    // The fresh record is zero-filled and the name was checked to be under 16 bytes, so it stays
    // terminated.
    std::memcpy(record.name, images[k].name.data(), images[k].name.size());
    WriteSkinRecord(block.data(), first + std::uint32_t(k), record);
    block.insert(block.end(), images[k].data.begin(), images[k].data.end());
  }
  return true;
}
