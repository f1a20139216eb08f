// PNG decoder (ISO/IEC 15948) for the skin images.
//
// The decoder is an Inflater: it inherits the input buffer, the bit reader and
// the zero-filled 32 KiB history window, and feeds the inflater the data of the
// IDAT chunks one chunk at a time through its own RefillInput. It undoes the
// scanline filters itself, holding only two scanlines besides the output.
//
// Output (see images/image.h): colour types 0 (grey) and 3 (palette) give an
// 8-bit image with a 256-entry colour table, types 2, 4 and 6 a 32-bit image;
// rows are stored bottom-up; 16-bit samples keep their high byte.
//
// Every format violation raises DecodeError (package/inflater.h); the one
// failure with a message is an image wider or higher than 8192 pixels, which is
// reported through the stream's Fail (a logged abort). Chunk check values and the zlib Adler-32
// value are not verified.
#pragma once

#include <cstdint>
#include <vector>

#include "images/image.h"
#include "package/inflater.h"

class BufferedReader;

class PngDecoder : public Inflater {
 public:
  static constexpr std::uint32_t MaxDimension = 8192;

  PngDecoder();
  ~PngDecoder() override;

  // Decodes the PNG read from stream (at its current position) into image,
  // replacing its pixels. The image is only replaced when the whole file
  // decoded; on a failure it is left as it was.
  void DecodePng(Image& image, BufferedReader& stream);

  // The next IDAT chunk's data becomes the input; any other chunk where image
  // data continues is a format error.
  void RefillInput() override;

 private:
  // IHDR
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t bitDepth = 0;
  std::uint8_t colourType = 0;
  std::uint32_t interlace = 0;

  // Scanlines: each buffer holds the filter byte at [0] and rowBytes data
  // bytes after it; rows[current] is the one being read.
  std::vector<std::uint8_t> rows[2];
  int current = 0;
  std::uint32_t pass = 0;
  std::uint32_t rowBytes = 0;
  std::uint32_t bytesPerPixel = 1;  // for the filters: at least 1

  std::uint8_t imageSeen = 0;
  std::uint8_t paletteSet = 0;
  std::uint8_t palette[256][4] = {};  // blue, green, red, alpha
  std::uint8_t colourKeySet = 0;
  std::uint8_t colourKey[4] = {};     // blue, green, red, 255
  std::uint16_t colourKey16[3] = {};  // red, green, blue samples of a 16-bit image

  // The chunk last read: its data is in smallChunk when it fits there (the
  // header, palette and transparency chunks, the image data of small
  // pictures), otherwise in chunkData, which only grows during a decode.
  static constexpr std::uint32_t SmallChunkCapacity = 1024;
  std::uint8_t chunkType[4] = {};
  std::uint8_t smallChunk[SmallChunkCapacity];
  std::vector<std::uint8_t> chunkData;
  const std::uint8_t* chunk = smallChunk;
  std::uint32_t chunkLength = 0;

  BufferedReader* stream = nullptr;

  void ReadStreamBytes(void* destination, std::uint32_t count);
  void ReadChunk();
  void ReadLargeChunk(std::uint32_t length);
  bool ChunkIs(const char* type) const;
  void ReadHeader();
  void TakePalette();
  void TakeTransparency();
  void ReadImageData(Image& image);
  void ReadPass(Image& image, std::uint32_t firstRow, std::uint32_t firstColumn,
                std::uint32_t rowStep, std::uint32_t columnStep);
  void ReadRow();
  void ConvertRow(Image& image, std::uint32_t y, std::uint32_t firstColumn,
                  std::uint32_t columnStep, std::uint32_t count);
  std::uint32_t RowBytesFor(std::uint32_t pixels) const;
};

// One decode with a fresh decoder.
void DecodePng(Image& image, BufferedReader& stream);
