// PNG decoder: chunks, the zlib wrapper, scanline filters and the conversion of
// rows into the device-independent image layout.
//
// The deflate data is inflated one scanline (filter byte and row) per call into
// the current row buffer; the previous row stays beside it for the Up, Average
// and Paeth filters. Interlaced images are read pass by pass (Adam7) with the
// same two buffers, each pass starting from a zero previous row, and every
// decoded pixel is put straight at its place in the output.
//
// Some skin images were written by an encoder whose first back-references reach
// before the start of the data; the inflater's window starts as 32768 zero
// bytes, so those references read zeros, as that encoder assumed.
#include "images/png_decoder.h"

#include <cstring>
#include <new>
#include <utility>

#include "files/disk_file.h"
#include "files/log.h"

namespace {

// ---------------------------------------------------------------------------
// Format constants

constexpr std::uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A chunk's length field is at most 2^31 - 1 (PNG standard, 5.3).
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFFu;
// Chunk data is read in pieces of at least this size; a bogus length therefore
// cannot make the decoder allocate much more than the stream really holds.
constexpr std::uint32_t ChunkReadStep = 65536;

// Adam7: row step, column step, first row, first column of passes 1 to 7.
struct Adam7Pass {
  std::uint32_t rowStep, columnStep, firstRow, firstColumn;
};
constexpr Adam7Pass Adam7[7] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                                {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};

// rowBytes for the widest image at the deepest sample size stays far inside 32 bits.
static_assert(std::uint64_t(PngDecoder::MaxDimension) * 4 * 16 / 8 + 1 < 0x7FFFFFFFu);

[[noreturn]] void FormatError() { throw DecodeError{}; }

std::uint32_t BigEndian32(const std::uint8_t* at) {
  return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) |
         (std::uint32_t(at[2]) << 8) | std::uint32_t(at[3]);
}

std::uint16_t BigEndian16(const std::uint8_t* at) {
  return std::uint16_t((at[0] << 8) | at[1]);
}

// ---------------------------------------------------------------------------
// Filters (PNG standard, 9). row and previous point at the data bytes (after
// the filter byte); bytes left of the row start and the previous row of the
// first row count as 0.

// pa = |p - a| = |b - c|, pb = |p - b| = |a - c|, pc = |p - c| = |a + b - 2c|;
// written without branches so that the compiler can use conditional moves.
inline int PaethPredictor(int a, int b, int c) {
  int pa = b - c, pb = a - c, pc = pa + pb;
  pa = pa < 0 ? -pa : pa;
  pb = pb < 0 ? -pb : pb;
  pc = pc < 0 ? -pc : pc;
  int nearest = pb <= pc ? b : c;
  return (pa <= pb && pa <= pc) ? a : nearest;
}

// The Paeth and Average filters depend on the unfiltered byte bpp to the
// left; with the bytes per pixel known at compile time the channels of a
// pixel become independent chains that the processor runs side by side.
template <std::uint32_t Bpp>
void UnpaethFixed(std::uint8_t* row, const std::uint8_t* previous, std::uint32_t length) {
  for (std::uint32_t i = Bpp; i < length; i += Bpp)
    for (std::uint32_t k = 0; k < Bpp; ++k)
      row[i + k] = std::uint8_t(row[i + k] + PaethPredictor(row[i + k - Bpp], previous[i + k], previous[i + k - Bpp]));
}

template <std::uint32_t Bpp>
void UnaverageFixed(std::uint8_t* row, const std::uint8_t* previous, std::uint32_t length) {
  for (std::uint32_t i = Bpp; i < length; i += Bpp)
    for (std::uint32_t k = 0; k < Bpp; ++k)
      row[i + k] = std::uint8_t(row[i + k] + ((row[i + k - Bpp] + previous[i + k]) >> 1));
}

void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous,
              std::uint32_t length, std::uint32_t bpp) {
  std::uint32_t lead = bpp < length ? bpp : length;
  switch (filter) {
    case 0:
      return;
    case 1:  // Sub
      for (std::uint32_t i = bpp; i < length; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
      return;
    case 2:  // Up
      for (std::uint32_t i = 0; i < length; ++i) row[i] = std::uint8_t(row[i] + previous[i]);
      return;
    case 3:  // Average
      for (std::uint32_t i = 0; i < lead; ++i) row[i] = std::uint8_t(row[i] + (previous[i] >> 1));
      // Rows are whole pixels, so the fixed-size loops end exactly at length.
      if (bpp == 4) return UnaverageFixed<4>(row, previous, length);
      if (bpp == 3) return UnaverageFixed<3>(row, previous, length);
      for (std::uint32_t i = bpp; i < length; ++i)
        row[i] = std::uint8_t(row[i] + ((row[i - bpp] + previous[i]) >> 1));
      return;
    case 4:  // Paeth; with a = c = 0 on the left it reduces to Up
      for (std::uint32_t i = 0; i < lead; ++i) row[i] = std::uint8_t(row[i] + previous[i]);
      if (bpp == 4) return UnpaethFixed<4>(row, previous, length);
      if (bpp == 3) return UnpaethFixed<3>(row, previous, length);
      for (std::uint32_t i = bpp; i < length; ++i)
        row[i] = std::uint8_t(row[i] + PaethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
      return;
    default:
      FormatError();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoder

PngDecoder::PngDecoder() : Inflater(RefillsItself{}) {}

PngDecoder::~PngDecoder() = default;

void PngDecoder::ReadStreamBytes(void* destination, std::uint32_t count) {
  // Input that ends early is a format error, not a read error of the file.
  if (stream->Read(destination, count) != count) FormatError();
}

// A chunk: 4-byte big-endian length, 4-byte type, the data, a 4-byte check
// value (read, not verified).
void PngDecoder::ReadChunk() {
  std::uint8_t head[8];
  ReadStreamBytes(head, 8);
  std::uint32_t length = BigEndian32(head);
  if (length > MaxChunkLength) FormatError();
  std::memcpy(chunkType, head + 4, 4);
  if (length <= SmallChunkCapacity) {
    ReadStreamBytes(smallChunk, length);
    chunk = smallChunk;
  } else {
    ReadLargeChunk(length);
  }
  chunkLength = length;
  std::uint8_t check[4];
  ReadStreamBytes(check, 4);
}

void PngDecoder::ReadLargeChunk(std::uint32_t length) {
  std::uint32_t have = 0;
  while (have < length) {
    std::uint32_t step = length - have;
    std::uint32_t limit = have > ChunkReadStep ? have : ChunkReadStep;
    if (step > limit) step = limit;
    if (chunkData.size() < std::size_t(have) + step) chunkData.resize(std::size_t(have) + step);
    ReadStreamBytes(chunkData.data() + have, step);
    have += step;
  }
  chunk = chunkData.data();
}

bool PngDecoder::ChunkIs(const char* type) const { return std::memcmp(chunkType, type, 4) == 0; }

void PngDecoder::RefillInput() {
  // An empty IDAT chunk is legal; the inflater is only handed fresh bytes.
  do {
    ReadChunk();
    if (!ChunkIs("IDAT")) FormatError();
  } while (chunkLength == 0);
  inputPos = chunk;
  inputEnd = chunk + chunkLength;
}

std::uint32_t PngDecoder::RowBytesFor(std::uint32_t pixels) const {
  switch (colourType) {
    case 2: return pixels * 3 * bitDepth / 8;
    case 4: return pixels * 2 * bitDepth / 8;
    case 6: return pixels * 4 * bitDepth / 8;
    default: return (pixels * bitDepth + 7) / 8;
  }
}

// IHDR: width, height (4 bytes each), bit depth, colour type, compression,
// filter and interlace method (1 byte each).
void PngDecoder::ReadHeader() {
  std::uint8_t signature[8];
  ReadStreamBytes(signature, 8);
  if (std::memcmp(signature, Signature, 8) != 0) FormatError();
  ReadChunk();
  if (!ChunkIs("IHDR") || chunkLength != 13) FormatError();
  const std::uint8_t* data = chunk;
  width = BigEndian32(data);
  height = BigEndian32(data + 4);
  bitDepth = data[8];
  colourType = data[9];
  if (data[10] != 0 || data[11] != 0 || data[12] > 1) FormatError();
  interlace = data[12];
  bool depthAllowed = false;
  switch (colourType) {
    case 0: depthAllowed = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ||
                           bitDepth == 16; break;
    case 3: depthAllowed = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8; break;
    case 2: case 4: case 6: depthAllowed = bitDepth == 8 || bitDepth == 16; break;
    default: break;
  }
  if (!depthAllowed) FormatError();
  // A picture without pixels is not a PNG image, and nothing downstream can
  // draw or turn it into a cursor.
  if (width == 0 || height == 0) FormatError();

  if (colourType == 0 || colourType == 4) {
    std::uint32_t max = bitDepth == 16 ? 255 : (1u << bitDepth) - 1;
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint8_t level = i <= max ? std::uint8_t(i * 255 / max) : 255;
      palette[i][0] = palette[i][1] = palette[i][2] = level;
      palette[i][3] = 255;
    }
    paletteSet = 1;
  }
  switch (colourType) {
    case 0: case 3: bytesPerPixel = bitDepth == 16 ? 2 : 1; break;
    case 2: bytesPerPixel = 3 * bitDepth / 8; break;
    case 4: bytesPerPixel = 2 * bitDepth / 8; break;
    default: bytesPerPixel = 4 * bitDepth / 8; break;
  }
}

void PngDecoder::TakePalette() {
  if (paletteSet) return;
  if (colourType == 2 || colourType == 6) return;
  if (chunkLength % 3 != 0 || chunkLength > 768) FormatError();
  std::uint32_t count = chunkLength / 3;
  const std::uint8_t* data = chunk;
  for (std::uint32_t i = 0; i < 256; ++i) {
    if (i < count) {
      palette[i][0] = data[3 * i + 2];
      palette[i][1] = data[3 * i + 1];
      palette[i][2] = data[3 * i];
    } else {
      palette[i][0] = palette[i][1] = palette[i][2] = 255;
    }
    palette[i][3] = 255;
  }
  paletteSet = 1;
}

// tRNS samples are 16-bit big-endian values. For 8-bit images the low byte is
// the sample; a 16-bit RGB image compares whole samples, and a 16-bit grey
// image, whose output keeps only the high byte, marks the grey level of the
// key's high byte.
void PngDecoder::TakeTransparency() {
  const std::uint8_t* data = chunk;
  switch (colourType) {
    case 0:
      if (chunkLength < 2) FormatError();
      palette[bitDepth == 16 ? data[0] : data[1]][3] = 0;
      return;
    case 2:
      if (chunkLength < 6) FormatError();
      colourKey[0] = data[5];
      colourKey[1] = data[3];
      colourKey[2] = data[1];
      colourKey[3] = 255;
      colourKey16[0] = BigEndian16(data);
      colourKey16[1] = BigEndian16(data + 2);
      colourKey16[2] = BigEndian16(data + 4);
      colourKeySet = 1;
      return;
    case 3:
      if (!paletteSet) FormatError();
      for (std::uint32_t i = 0; i < chunkLength && i < 256; ++i) palette[i][3] = data[i];
      return;
    default:
      return;
  }
}

void PngDecoder::ReadRow() {
  std::vector<std::uint8_t>& row = rows[current];
  if (Inflate(row.data(), rowBytes + 1) != rowBytes + 1) FormatError();
  Unfilter(row[0], row.data() + 1, rows[current ^ 1].data() + 1, rowBytes, bytesPerPixel);
}

// Writes count pixels of the current row to picture row y, at columns
// firstColumn, firstColumn + columnStep, ...
void PngDecoder::ConvertRow(Image& image, std::uint32_t y, std::uint32_t firstColumn,
                            std::uint32_t columnStep, std::uint32_t count) {
  const std::uint8_t* in = rows[current].data() + 1;
  std::uint8_t* out = image.StoredRow(std::int32_t(height - 1 - y));
  if (colourType == 0 || colourType == 3) {
    std::uint8_t* at = out + firstColumn;
    if (bitDepth == 8) {
      for (std::uint32_t k = 0; k < count; ++k, at += columnStep) *at = in[k];
    } else if (bitDepth == 16) {
      for (std::uint32_t k = 0; k < count; ++k, at += columnStep) *at = in[2 * k];
    } else {
      std::uint32_t mask = (1u << bitDepth) - 1;
      for (std::uint32_t k = 0; k < count; ++k, at += columnStep) {
        std::uint32_t bit = k * bitDepth;
        *at = std::uint8_t((in[bit >> 3] >> (8 - bitDepth - (bit & 7))) & mask);
      }
    }
    return;
  }
  std::uint8_t* at = out + std::size_t(firstColumn) * 4;
  std::size_t step = std::size_t(columnStep) * 4;
  std::uint32_t s = bitDepth / 8;  // bytes per sample; the high byte comes first
  switch (colourType) {
    case 2:
      for (std::uint32_t k = 0; k < count; ++k, at += step, in += 3 * s) {
        at[0] = in[2 * s];
        at[1] = in[s];
        at[2] = in[0];
        at[3] = 255;
        if (!colourKeySet) continue;
        bool key = s == 1 ? (at[0] == colourKey[0] && at[1] == colourKey[1] && at[2] == colourKey[2])
                          : (BigEndian16(in) == colourKey16[0] && BigEndian16(in + 2) == colourKey16[1] &&
                             BigEndian16(in + 4) == colourKey16[2]);
        if (key) at[3] = 0;
      }
      return;
    case 4:
      for (std::uint32_t k = 0; k < count; ++k, at += step, in += 2 * s) {
        const std::uint8_t* grey = palette[in[0]];
        at[0] = grey[0];
        at[1] = grey[1];
        at[2] = grey[2];
        at[3] = in[s];
      }
      return;
    default:
      for (std::uint32_t k = 0; k < count; ++k, at += step, in += 4 * s) {
        at[0] = in[2 * s];
        at[1] = in[s];
        at[2] = in[0];
        at[3] = in[3 * s];
      }
      return;
  }
}

void PngDecoder::ReadPass(Image& image, std::uint32_t firstRow, std::uint32_t firstColumn,
                          std::uint32_t rowStep, std::uint32_t columnStep) {
  std::uint32_t passWidth = (width - firstColumn + columnStep - 1) / columnStep;
  rowBytes = RowBytesFor(passWidth);
  std::memset(rows[current ^ 1].data(), 0, rowBytes + 1);
  for (std::uint32_t y = firstRow; y < height; y += rowStep) {
    ReadRow();
    ConvertRow(image, y, firstColumn, columnStep, passWidth);
    current ^= 1;
  }
}

void PngDecoder::ReadImageData(Image& image) {
  if (colourType == 3 && !paletteSet) FormatError();
  imageSeen = 1;
  std::uint32_t fullRowBytes = RowBytesFor(width);
  for (auto& row : rows) row.assign(std::size_t(fullRowBytes) + 1, 0);
  current = 0;

  // The chunk just read is the first input; the inflater asks for more
  // through RefillInput.
  inputPos = chunk;
  inputEnd = chunk + chunkLength;

  // zlib header (RFC 1950): method 8, window at most 32 KiB, check bits, no
  // preset dictionary.
  std::uint32_t cmf = ReadInputByte();
  std::uint32_t flg = ReadInputByte();
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7) FormatError();
  if (((cmf << 8) | flg) % 31 != 0) FormatError();
  if (flg & 0x20) FormatError();
  ResetWindow();
  ReadBlockHeader();

  if (interlace == 0) {
    pass = 0;
    ReadPass(image, 0, 0, 1, 1);
  } else {
    for (pass = 1; pass <= 7; ++pass) {
      const Adam7Pass& p = Adam7[pass - 1];
      if (p.firstRow >= height || p.firstColumn >= width) continue;
      ReadPass(image, p.firstRow, p.firstColumn, p.rowStep, p.columnStep);
    }
  }

  // The Adler-32 value that ends the zlib stream (not verified).
  AlignToByte();
  for (int i = 0; i < 4; ++i) ReadInputByte();
}

void PngDecoder::DecodePng(Image& target, BufferedReader& input) {
  stream = &input;
  // Nothing of an earlier decode carries over.
  imageSeen = paletteSet = colourKeySet = 0;
  std::memset(palette, 0, sizeof palette);
  bitPosition = -1;
  chunk = smallChunk;
  inputPos = inputEnd = chunk;
  Image image;
  try {
    ReadHeader();
    if (width > MaxDimension || height > MaxDimension)
      input.Fail("Höhe und/oder Breite des Bildes überschreitet 8192 pixel");
    if (colourType == 0 || colourType == 3)
      CreateImage8(image, std::int32_t(width), std::int32_t(height), 256);
    else
      CreateImage32(image, std::int32_t(width), std::int32_t(height));

    bool imageEnded = false;  // a chunk other than IDAT followed the image data
    for (;;) {
      ReadChunk();
      if (ChunkIs("IHDR")) FormatError();
      if (ChunkIs("IDAT")) {
        // IDAT chunks that directly follow the image data still belong to
        // its sequence (an encoder may end it with an empty or a short one);
        // image data after any other chunk is a second image.
        if (!imageSeen) ReadImageData(image);
        else if (imageEnded) FormatError();
        continue;
      }
      if (imageSeen) imageEnded = true;
      if (ChunkIs("IEND")) {
        if (!imageSeen) FormatError();
        break;
      }
      if (ChunkIs("PLTE")) TakePalette();
      else if (ChunkIs("tRNS")) TakeTransparency();
    }
    if (colourType == 0 || colourType == 3) std::memcpy(image.ColourTable(), palette, sizeof palette);
  } catch (const std::bad_alloc&) {
    FormatError();
  }
  target = std::move(image);
}

void DecodePng(Image& image, BufferedReader& stream) {
  PngDecoder decoder;
  decoder.DecodePng(image, stream);
}
