// In-memory images: device-independent pixel blocks and the pixel operations
// that the skinned controls compose their appearance with.
//
// A pixel block is laid out exactly as the platform's device-independent
// bitmap, in one piece of memory, so that drawing copies it to a device
// without any conversion:
//
//   header        40 bytes  header size 40, width, height (positive: rows are
//                           stored bottom-up), planes 1, bits per pixel (8, 24
//                           or 32), no compression, image size and resolutions
//                           0, colours used (8-bit images: the colour table's
//                           entry count, else 0), important colours 0; all
//                           fields little-endian
//   colour table  4 bytes   per entry blue, green, red, alpha (8-bit only)
//   rows          height x stride, stride = ((width * bits + 31) / 32) * 4;
//                           the first stored row is the bottom of the picture
//
// A 32-bit pixel holds the bytes blue, green, red, alpha; read as a
// little-endian number it is 0xAARRGGBB. Alpha is straight, not premultiplied.
//
// An Image owns its block: it frees it when it is freed, replaced or destroyed,
// and it cannot be copied, so every block is freed exactly once. A caller that
// needs a second image with the same pixels makes a real copy (CopyImage).
#pragma once

#include <cstddef>
#include <cstdint>

// 0xAARRGGBB: bytes blue, green, red, alpha in memory.
using PixelValue = std::uint32_t;

inline constexpr PixelValue OpaqueWhite = 0xFFFFFFFFu;
inline constexpr PixelValue OpaqueBlack = 0xFF000000u;
// The dialog background RGB(219, 219, 219), opaque.
inline constexpr PixelValue DialogGreyPixel = 0xFFDBDBDBu;

inline constexpr std::uint32_t ImageHeaderSize = 40;

constexpr PixelValue MakePixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               std::uint8_t alpha = 255) {
  return (PixelValue(alpha) << 24) | (PixelValue(red) << 16) | (PixelValue(green) << 8) | blue;
}
constexpr std::uint8_t PixelBlue(PixelValue p) { return std::uint8_t(p); }
constexpr std::uint8_t PixelGreen(PixelValue p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t PixelRed(PixelValue p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t PixelAlpha(PixelValue p) { return std::uint8_t(p >> 24); }

class Image {
 public:
  Image() = default;
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;

  bool Empty() const { return block == nullptr; }
  // The whole block (header first), for handing to the platform; null when empty.
  const std::uint8_t* Block() const { return block; }
  std::uint8_t* Block() { return block; }
  std::size_t BlockSize() const { return blockSize; }

  // Header fields; 0 for an empty image.
  std::int32_t Width() const;
  std::int32_t Height() const;
  std::uint32_t BitsPerPixel() const;
  std::uint32_t ColourCount() const;
  std::uint32_t Stride() const;

  // The colour table (8-bit images), 4 bytes per entry; null otherwise.
  std::uint8_t* ColourTable();
  const std::uint8_t* ColourTable() const;
  // Stored row r (0 = bottom row of the picture).
  std::uint8_t* StoredRow(std::int32_t r);
  const std::uint8_t* StoredRow(std::int32_t r) const;

  // 32-bit images only; (x, y) with y = 0 the top row, both inside the image.
  PixelValue Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, PixelValue value);

 private:
  friend void FreeImage(Image& image);
  friend void AllocateImage(Image& image, std::int32_t width, std::int32_t height,
                            std::uint32_t bits, std::uint32_t colours);
  std::uint8_t* block = nullptr;
  std::size_t blockSize = 0;
};

void InitImage(Image& image);
void FreeImage(Image& image);

// (Re)allocate the block at its new size and write the header; colour table and
// pixels are not initialised. Width and height must not be negative; a block
// that cannot be allocated ends the operation with "Kein Speicher mehr".
void CreateImage8(Image& image, std::int32_t width, std::int32_t height, std::uint32_t colours);
void CreateImage24(Image& image, std::int32_t width, std::int32_t height);
void CreateImage32(Image& image, std::int32_t width, std::int32_t height);

// A 1 x 1 32-bit image whose pixel is opaque white.
void WhitePixelImage(Image& image);
// Replaces target by a copy of source's block (empty when source is empty).
void CopyImage(Image& target, const Image& source);

// Replaces target by a 32-bit copy of source: 8-bit pixels through the
// colour table (alpha included), 24-bit ones opaque.
void ConvertToImage32(Image& target, const Image& source);

// Start of the stored rows (after header and colour table); null when empty.
std::uint8_t* PixelRows(Image& image);
const std::uint8_t* PixelRows(const Image& image);
// Address of the 32-bit pixel at column x and picture row y (0 = top).
std::uint8_t* PixelAt(Image& image, std::int32_t x, std::int32_t y);

// Blends colour over pixel (straight alpha):
//   colour alpha 0: nothing; pixel alpha 0: the pixel becomes colour;
//   otherwise w1 = (255 - ca) * pa, w2 = ca * 255, each colour channel becomes
//   (colour * w2 + pixel * w1) / (w1 + w2) and alpha the greater of pa and ca.
PixelValue BlendedPixel(PixelValue pixel, PixelValue colour);
void BlendColour(std::uint8_t* pixel, PixelValue colour);

// Makes every pixel of a 32-bit image that is not opaque opaque over a
// vertical gradient from colourBottom (bottom row) to colourTop (top row).
// Does nothing unless both colours are opaque.
void FlattenOnGradient(Image& image, PixelValue colourBottom, PixelValue colourTop);

// Blends the 32-bit source over the 32-bit target with the source's top-left
// corner at (x, y), cut to the target.
void CompositeImage(Image& target, std::int32_t x, std::int32_t y, const Image& source);

// Fills all four channels of a 32-bit image with a vertical gradient from
// colourTop (top row) to colourBottom (bottom row).
void FillGradient(Image& image, PixelValue colourTop, PixelValue colourBottom);
