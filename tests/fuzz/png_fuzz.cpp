// Fuzz target for the PNG decoder: any bytes as a PNG file read from memory.
// The decoder must either produce an image whose block matches its header or
// raise the abort; nothing else may happen. Large pictures are left out (see
// png_size.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/disk_file.h"
#include "files/log.h"
#include "images/png_decoder.h"
#include "png_size.h"

// 256 KiB of pixels at most.
constexpr std::uint64_t PixelLimit = 256 * 256;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu || !QuickToDecode(data, size, PixelLimit)) return 0;
  BufferedReader reader;
  reader.OpenMemory("fuzz.png", data, std::uint32_t(size));
  Image image;
  try {
    DecodePng(image, reader);
  } catch (const DecodeError&) {
    return 0;
  } catch (const AbortException&) {
    return 0;  // the size limit, reported through the (silent) log
  }
  std::size_t rows = std::size_t(image.Stride()) * std::size_t(image.Height());
  std::size_t table = std::size_t(image.ColourCount()) * 4;
  if (image.Width() <= 0 || image.Height() <= 0 || image.BlockSize() != ImageHeaderSize + table + rows) std::abort();
  // Touch the first and last stored byte: the block must hold its rows.
  volatile std::uint8_t sink = PixelRows(image)[0];
  sink = PixelRows(image)[rows - 1];
  (void)sink;
  return 0;
}
