// The picture size a PNG file declares, read where its header keeps it, for
// the targets that decode pictures: a few bytes can declare a picture of
// 8192 by 8192 pixels, and making its 256 MiB block takes far longer than
// everything else a run does. The decoder's paths are all reached with
// small pictures (a row of 8192 pixels is one row high, a column one pixel
// wide), so the targets decode only those, and pictures over the decoder's
// limit, which it refuses before making a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "images/png_decoder.h"

namespace png_size {

inline std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace png_size

// Whether the size bytes, read as a PNG file, declare a picture quick to
// decode: at most pixelLimit pixels, wider or higher than the decoder takes,
// or no header that the decoder would accept.
inline bool QuickToDecode(const std::uint8_t* file, std::size_t size, std::uint64_t pixelLimit) {
  if (size < 24) return true;
  std::uint32_t width = png_size::BigEndian32(file + 16);
  std::uint32_t height = png_size::BigEndian32(file + 20);
  if (width > PngDecoder::MaxDimension || height > PngDecoder::MaxDimension) return true;
  return std::uint64_t(width) * height <= pixelLimit;
}
