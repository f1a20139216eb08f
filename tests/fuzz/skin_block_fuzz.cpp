// Fuzz target for the skin block reader: the bytes become a skin block file
// behind a few leading bytes, the table opens it, and every name in its
// directory and every standard name is requested through each getter. The
// table must never fail: a broken record gives the fallback image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/log.h"
#include "images/skin_image_table.h"

namespace {

const std::string& FilePath() {
  static const std::string path = "/tmp/skin_block_fuzz_" + std::to_string(getpid()) + ".bin";
  return path;
}

// The file goes when the fuzzer ends.
struct FileRemover {
  ~FileRemover() { std::remove(FilePath().c_str()); }
} remover;

void Check(const Image& image) {
  if (image.Empty() || image.Width() <= 0 || image.Height() <= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(FilePath().c_str(), "wb");
  if (!f) return 0;
  std::fputs("lead", f);
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  static SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(FilePath().c_str(), 4);
  for (std::uint16_t index = 1; index <= SkinRecordCount; ++index) {
    const char* name = table.RecordName(index);
    if (!name[0]) continue;
    Check(table.GetSkinImage(name));
    Check(table.GetSkinImageRaw(name));
    Check(table.GetImage(name, 0xFF8F8F8F, OpaqueWhite));
  }
  for (const char* name : StandardSkinImageNames) Check(table.GetSkinImageOnWhite(name));
  table.CloseSkinImages();
  return 0;
}
