// In-memory images and their pixel operations; see image.h for the block layout.
#include "images/image.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "files/log.h"

namespace {

// ---------------------------------------------------------------------------
// Header fields, little-endian at fixed offsets of the 40-byte header

constexpr std::size_t WidthOffset = 4;
constexpr std::size_t HeightOffset = 8;
constexpr std::size_t BitsOffset = 14;
constexpr std::size_t ColoursUsedOffset = 32;

// Larger blocks are refused before they are allocated; the PNG decoder's own
// limit (8192 x 8192 x 4 bytes) stays well below it.
constexpr std::uint64_t MaxBlockSize = std::uint64_t(1) << 30;

// Written byte by byte, so the field is little-endian on every host and its address needs no
// alignment.
void Put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
  at[2] = std::uint8_t(value >> 16);
  at[3] = std::uint8_t(value >> 24);
}

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}

std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
         (std::uint32_t(at[3]) << 24);
}

// memcpy instead of a pointer cast keeps the access valid at any address, whatever its alignment.
PixelValue LoadPixel(const std::uint8_t* at) {
  PixelValue value;
  std::memcpy(&value, at, 4);
  return value;
}

void StorePixel(std::uint8_t* at, PixelValue value) { std::memcpy(at, &value, 4); }

// Bytes per stored row, rounded up to a multiple of four: 3 pixels at 24 bits are 72 bits, (72 +
// 31) / 32 = 3 units, so 12 bytes. The width must not be negative, as the cast would turn it into
// a huge number.
std::uint64_t StrideFor(std::int32_t width, std::uint32_t bits) {
  return ((std::uint64_t(width) * bits + 31) / 32) * 4;
}

// One channel of a vertical gradient: from - (from - to) * step / steps, with
// C's truncating division, as the controls' pictures were designed with it.
std::uint32_t GradientChannel(PixelValue from, PixelValue to, int shift, std::int64_t step,
                              std::int64_t steps) {
  // Signed values, since a - b is negative for a rising channel. Truncation goes towards the start
  // value both ways: a third of the way from 200 to 100 gives 167, from 100 to 200 gives 133.
  std::int64_t a = (from >> shift) & 0xFF;
  std::int64_t b = (to >> shift) & 0xFF;
  return std::uint32_t(a - (a - b) * step / steps) & 0xFF;
}

PixelValue GradientAt(PixelValue from, PixelValue to, std::int64_t step, std::int64_t steps) {
  PixelValue result = 0;
  // Four rounds, so alpha runs along the gradient like the colours. The caller must keep steps
  // above zero, or the channel division fails.
  for (int shift = 0; shift < 32; shift += 8)
    result |= GradientChannel(from, to, shift, step, steps) << shift;
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Image

Image::~Image() { FreeImage(*this); }

// The source is left empty, so its destructor has nothing to free and the block keeps a single
// owner.
Image::Image(Image&& other) noexcept
    : block(std::exchange(other.block, nullptr)), blockSize(std::exchange(other.blockSize, 0)) {}

Image& Image::operator=(Image&& other) noexcept {
  // Without this check a self-move would free the block before taking it over.
  if (this != &other) {
    FreeImage(*this);
    block = std::exchange(other.block, nullptr);
    blockSize = std::exchange(other.blockSize, 0);
  }
  return *this;
}

std::int32_t Image::Width() const { return block ? std::int32_t(Get32(block + WidthOffset)) : 0; }
std::int32_t Image::Height() const { return block ? std::int32_t(Get32(block + HeightOffset)) : 0; }
std::uint32_t Image::BitsPerPixel() const {
  return block ? std::uint32_t(block[BitsOffset]) | (std::uint32_t(block[BitsOffset + 1]) << 8) : 0;
}
std::uint32_t Image::ColourCount() const { return block ? Get32(block + ColoursUsedOffset) : 0; }
std::uint32_t Image::Stride() const { return std::uint32_t(StrideFor(Width(), BitsPerPixel())); }

std::uint8_t* Image::ColourTable() {
  return block && BitsPerPixel() == 8 ? block + ImageHeaderSize : nullptr;
}
const std::uint8_t* Image::ColourTable() const {
  return block && BitsPerPixel() == 8 ? block + ImageHeaderSize : nullptr;
}

// r is not checked against the height, and the image must not be empty, as there is no row start
// to count from.
std::uint8_t* Image::StoredRow(std::int32_t r) { return PixelRows(*this) + std::size_t(r) * Stride(); }
const std::uint8_t* Image::StoredRow(std::int32_t r) const {
  return PixelRows(*this) + std::size_t(r) * Stride();
}

// Rows are stored bottom-up, so y is mirrored: in an image 10 high, y = 0 is stored row 9.
PixelValue Image::Pixel(std::int32_t x, std::int32_t y) const {
  return LoadPixel(StoredRow(Height() - 1 - y) + std::size_t(x) * 4);
}

void Image::SetPixel(std::int32_t x, std::int32_t y, PixelValue value) {
  StorePixel(StoredRow(Height() - 1 - y) + std::size_t(x) * 4, value);
}

// Frees the block the image holds, so it needs a constructed Image, not raw memory.
void InitImage(Image& image) { FreeImage(image); }

// Can be called repeatedly: free accepts null, and both fields are reset so that no stale pointer
// remains.
void FreeImage(Image& image) {
  std::free(image.block);
  image.block = nullptr;
  image.blockSize = 0;
}

void AllocateImage(Image& image, std::int32_t width, std::int32_t height, std::uint32_t bits,
                   std::uint32_t colours) {
  // Negative sizes must stop here, before the casts to unsigned below. This and the next two
  // checks rely on LogError not returning.
  if (width < 0 || height < 0 || colours > 256) LogError("Kein Speicher mehr");
  // Computed in 64 bits, which cannot wrap at up to 32 bits per pixel, so the limit check sees the
  // true size. A 2 x 2 image at 24 bits has a stride of 8 and takes 40 + 16 = 56 bytes.
  std::uint64_t size = ImageHeaderSize + std::uint64_t(colours) * 4 +
                       StrideFor(width, bits) * std::uint64_t(height);
  if (size > MaxBlockSize) LogError("Kein Speicher mehr");
  // The old block goes only after the size checks, so a refused size leaves the image as it was,
  // while a failed malloc leaves it empty. Pointers into the old block are invalid from here on.
  FreeImage(image);
  auto* block = static_cast<std::uint8_t*>(std::malloc(std::size_t(size)));
  if (!block) LogError("Kein Speicher mehr");
  // Clears the header alone, which gives the fields not set below their zero; the caller must fill
  // colour table and pixels.
  std::memset(block, 0, ImageHeaderSize);
  Put32(block + 0, ImageHeaderSize);
  Put32(block + WidthOffset, std::uint32_t(width));
  Put32(block + HeightOffset, std::uint32_t(height));
  Put16(block + 12, 1);
  Put16(block + BitsOffset, std::uint16_t(bits));
  Put32(block + ColoursUsedOffset, colours);
  image.block = block;
  image.blockSize = std::size_t(size);
}

void CreateImage8(Image& image, std::int32_t width, std::int32_t height, std::uint32_t colours) {
  AllocateImage(image, width, height, 8, colours);
}
void CreateImage24(Image& image, std::int32_t width, std::int32_t height) {
  AllocateImage(image, width, height, 24, 0);
}
void CreateImage32(Image& image, std::int32_t width, std::int32_t height) {
  AllocateImage(image, width, height, 32, 0);
}

void WhitePixelImage(Image& image) {
  CreateImage32(image, 1, 1);
  StorePixel(PixelRows(image), OpaqueWhite);
}

void CopyImage(Image& target, const Image& source) {
  // Allocating the target would free the source's block before it is copied.
  if (&target == &source) return;
  if (source.Empty()) {
    FreeImage(target);
    return;
  }
  AllocateImage(target, source.Width(), source.Height(), source.BitsPerPixel(),
                source.ColourCount());
  // Both blocks have the same size, since it follows from the four header values passed on above.
  // The copy covers header, colour table and rows.
  std::memcpy(target.Block(), source.Block(), source.BlockSize());
}

void ConvertToImage32(Image& target, const Image& source) {
  // The target's old block is freed before the source is read, so an image cannot be converted in
  // place and is left as it is.
  if (&target == &source) return;
  if (source.Empty()) {
    FreeImage(target);
    return;
  }
  std::uint32_t bits = source.BitsPerPixel();
  if (bits == 32) {
    CopyImage(target, source);
    return;
  }
  std::int32_t width = source.Width(), height = source.Height();
  CreateImage32(target, width, height);
  const std::uint8_t* table = source.ColourTable();
  std::uint32_t colours = source.ColourCount();
  // Both images are stored bottom-up, so row r matches row r without mirroring; only the strides
  // differ.
  for (std::int32_t r = 0; r < height; ++r) {
    const std::uint8_t* in = source.StoredRow(r);
    std::uint8_t* out = target.StoredRow(r);
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
      if (bits == 24) {
        std::memcpy(out, in + std::size_t(x) * 3, 3);
        out[3] = 255;
      } else if (bits == 8 && in[x] < colours) {
        // Table entries have the byte order of a 32-bit pixel and are copied whole.
        std::memcpy(out, table + std::size_t(in[x]) * 4, 4);
      } else {
        StorePixel(out, 0);  // an index beyond the table, or an unknown depth
      }
    }
  }
}

std::uint8_t* PixelRows(Image& image) {
  if (image.Empty()) return nullptr;
  // The colour count is 0 without a table, so rows start at byte 40; with 256 entries they start
  // at 40 + 1024 = 1064.
  return image.Block() + ImageHeaderSize + std::size_t(image.ColourCount()) * 4;
}

const std::uint8_t* PixelRows(const Image& image) {
  if (image.Empty()) return nullptr;
  return image.Block() + ImageHeaderSize + std::size_t(image.ColourCount()) * 4;
}

std::uint8_t* PixelAt(Image& image, std::int32_t x, std::int32_t y) {
  return image.StoredRow(image.Height() - 1 - y) + std::size_t(x) * 4;
}

// ---------------------------------------------------------------------------
// Pixel operations

PixelValue BlendedPixel(PixelValue pixel, PixelValue colour) {
  std::uint32_t ca = PixelAlpha(colour);
  std::uint32_t pa = PixelAlpha(pixel);
  if (ca == 0) return pixel;
  // A shortcut: with pa = 0 the weight w1 is 0 and the formula would give the same colour.
  if (pa == 0) return colour;
  // Half-transparent white (ca = 128) over opaque black (pa = 255): w1 = 127 * 255 = 32385, w2 =
  // 128 * 255 = 32640, sum = 65025, so each channel becomes 255 * 32640 / 65025 = 128 and alpha
  // stays 255. The sum is never 0, because ca is at least 1 here.
  std::uint32_t w1 = (255 - ca) * pa;
  std::uint32_t w2 = ca * 255;
  std::uint32_t sum = w1 + w2;
  PixelValue result = (ca > pa ? ca : pa) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t c = (colour >> shift) & 0xFF;
    std::uint32_t p = (pixel >> shift) & 0xFF;
    result |= ((c * w2 + p * w1) / sum) << shift;
  }
  return result;
}

void BlendColour(std::uint8_t* pixel, PixelValue colour) {
  StorePixel(pixel, BlendedPixel(LoadPixel(pixel), colour));
}

void FlattenOnGradient(Image& image, PixelValue colourBottom, PixelValue colourTop) {
  if (image.Empty() || image.BitsPerPixel() != 32) return;
  if (PixelAlpha(colourBottom) != 255 || PixelAlpha(colourTop) != 255) return;
  std::int32_t width = image.Width();
  std::int32_t height = image.Height();
  for (std::int32_t r = 0; r < height; ++r) {
    // Stays the background for a single row, where height - 1 = 0 would be a division by zero in
    // the gradient.
    PixelValue background = colourBottom;
    if (height > 1 && colourBottom != colourTop)
      background = GradientAt(colourBottom, colourTop, r, height - 1);
    std::uint8_t* row = image.StoredRow(r);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + std::size_t(x) * 4;
      std::uint32_t a = p[3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) {
        std::uint32_t b = (background >> (8 * c)) & 0xFF;
        // Byte c of the pixel pairs with bits 8 * c of the background, blue first. With value 200,
        // alpha 128 and background 219: (200 * 128 + 219 * 127) / 255 = 209.
        p[c] = std::uint8_t((p[c] * a + b * (255 - a)) / 255);
      }
      p[3] = 255;
    }
  }
}

void CompositeImage(Image& target, std::int32_t x, std::int32_t y, const Image& source) {
  if (target.Empty() || source.Empty()) return;
  if (target.BitsPerPixel() != 32 || source.BitsPerPixel() != 32) return;
  // 64-bit copies, so that adding the source's size to a large x or y cannot overflow.
  std::int64_t targetWidth = target.Width(), targetHeight = target.Height();
  std::int64_t sourceWidth = source.Width(), sourceHeight = source.Height();
  if (x >= targetWidth || y >= targetHeight) return;
  if (std::int64_t(x) + sourceWidth <= 0 || std::int64_t(y) + sourceHeight <= 0) return;
  // The visible part in target coordinates, both ends included. A source 50 wide at x = -20 on a
  // target 100 wide covers columns 0 to 29 and is read from its own column 20 on, through tx - x
  // below.
  std::int64_t firstColumn = x > 0 ? x : 0;
  std::int64_t lastColumn = std::int64_t(x) + sourceWidth - 1;
  if (lastColumn > targetWidth - 1) lastColumn = targetWidth - 1;
  std::int64_t firstRow = y > 0 ? y : 0;
  std::int64_t lastRow = std::int64_t(y) + sourceHeight - 1;
  if (lastRow > targetHeight - 1) lastRow = targetHeight - 1;
  for (std::int64_t ty = firstRow; ty <= lastRow; ++ty) {
    // ty counts from the top, so each image mirrors it with its own height.
    std::uint8_t* targetRow = target.StoredRow(std::int32_t(targetHeight - 1 - ty));
    const std::uint8_t* sourceRow = source.StoredRow(std::int32_t(sourceHeight - 1 - (ty - y)));
    for (std::int64_t tx = firstColumn; tx <= lastColumn; ++tx)
      BlendColour(targetRow + tx * 4, LoadPixel(sourceRow + (tx - x) * 4));
  }
}

void FillGradient(Image& image, PixelValue colourTop, PixelValue colourBottom) {
  if (image.Empty() || image.BitsPerPixel() != 32) return;
  std::int32_t width = image.Width();
  std::int32_t height = image.Height();
  for (std::int32_t y = 0; y < height; ++y) {
    // The divisor height - 1 makes the last row exactly colourBottom; a single row takes colourTop
    // and avoids dividing by zero.
    PixelValue value = height > 1 ? GradientAt(colourTop, colourBottom, y, height - 1) : colourTop;
    std::uint8_t* row = image.StoredRow(height - 1 - y);
    for (std::int32_t x = 0; x < width; ++x) StorePixel(row + std::size_t(x) * 4, value);
  }
}
