// Fuzz target for the skin block reader: the bytes become a skin block file
// behind a few leading bytes, the table opens it, and the names in its
// directory and a few standard names are requested through the getters. The
// table must never fail: a broken record gives the fallback image.
//
// Each run is kept short: at most RequestLimit names of the directory are
// requested, each through one getter, and only those whose PNG header asks
// for a small picture or one over the decoder's limit (the decoder itself is
// the PNG target's part; here a picture of 8192 by 8192 pixels would only
// make the run slow).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/log.h"
#include "base/text.h"
#include "images/skin_block.h"
#include "images/skin_image_table.h"
#include "png_size.h"

namespace {

const std::string& FilePath() {
  // In memory where the system has it: a file per run on disk is slow. The
  // name is never destroyed: the remover below needs it after the other
  // static objects are gone.
  static const std::string& path = *new std::string(
      std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/skin_block_fuzz_" +
      std::to_string(getpid()) + ".bin");
  return path;
}

// The file stays open for writing across runs: it gets its leading bytes once,
// then each run overwrites the rest and cuts the file to its length only when
// it became shorter (a longer write extends it), which costs far less than
// creating it anew.
int FileDescriptor() {
  static const int descriptor = [] {
    int made = open(FilePath().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (made >= 0 && pwrite(made, "lead", 4, 0) != 4) {
      close(made);
      made = -1;
    }
    return made;
  }();
  return descriptor;
}

bool WriteBlockFile(const std::uint8_t* data, std::size_t size) {
  static off_t length = 4;
  int descriptor = FileDescriptor();
  if (descriptor < 0) return false;
  if (size > 0 && pwrite(descriptor, data, size, 4) != ssize_t(size)) return false;
  if (off_t(size + 4) < length && ftruncate(descriptor, off_t(size + 4)) != 0) return false;
  length = off_t(size + 4);
  return true;
}

// The file goes when the fuzzer ends.
struct FileRemover {
  ~FileRemover() { std::remove(FilePath().c_str()); }
} remover;

constexpr int RequestLimit = 12;
constexpr std::uint64_t PixelLimit = 64 * 64;

void Check(const Image& image) {
  if (image.Empty() || image.Width() <= 0 || image.Height() <= 0) std::abort();
}

// Whether the record's bytes declare a picture quick to decode (png_size.h).
bool SmallPicture(const std::uint8_t* block, std::size_t size, const SkinRecord& record) {
  if (record.offset > size) return true;
  return QuickToDecode(block + record.offset, size - record.offset, PixelLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!WriteBlockFile(data, size)) return 0;

  static SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(FilePath().c_str(), 4);
  if (table.IsOpen() && size >= SkinDirectorySize) {
    // A name stands for its last record, as the table looks names up from
    // the end; a later record of the same name hides the earlier ones.
    // Kept across runs: a fresh vector each run costs an allocation.
    static std::vector<SkinRecord> seen;
    seen.clear();
    seen.reserve(SkinRecordCount);
    int requested = 0;
    for (std::uint32_t index = SkinRecordCount; index >= 1 && requested < RequestLimit; --index) {
      if (data[(index - 1) * SkinRecordSize + 8] == 0) continue;  // an unused record
      SkinRecord record = ReadSkinRecord(data, index - 1);
      bool hidden = false;
      for (const SkinRecord& later : seen)
        if (SameText(later.name, record.name)) {
          hidden = true;
          break;
        }
      if (hidden) continue;
      seen.push_back(record);
      if (!SmallPicture(data, size, record)) continue;
      switch (requested++ % 3) {
        case 0: Check(table.GetSkinImage(record.name)); break;
        case 1: Check(table.GetSkinImageRaw(record.name)); break;
        default: Check(table.GetImage(record.name, 0xFF8F8F8F, OpaqueWhite)); break;
      }
    }
  }
  // A name the block may lack, and the fallback it then gets.
  Check(table.GetSkinImageOnWhite(StandardSkinImageNames[size % StandardSkinImageCount]));
  table.CloseSkinImages();
  return 0;
}
