// PNG writing with stored deflate blocks; see png_writer.h.
#include "images/png_writer.h"

#include <array>
#include <cstring>

namespace {

// CRC-32 of the PNG standard (polynomial 0xEDB88320, reflected).
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Each step drops the low bit and folds in the polynomial when that bit was set: 128 shifts
    // down to 1 in seven steps, and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t length) {
  // Built on the first call and shared by later ones.
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 24));
  out.push_back(std::uint8_t(v >> 16));
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// The length counts the data alone, while the CRC covers type and data, so start is taken after
// the length is written. With empty data the CRC still covers the four type bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBig32(out, std::uint32_t(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc(out.data() + start, out.size() - start));
}

}  // namespace

// Neither the zlib stream nor its size is checked here: it must inflate to height * (1 + width *
// 4) bytes.
std::vector<std::uint8_t> AssemblePngRgba(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& zlibStream) {
  std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<std::uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  // Bit depth 8, colour type 6, then compression, filter and interlace methods, all 0.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", zlibStream);
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> EncodePngRgba(const std::uint8_t* rgba, std::uint32_t width,
                                        std::uint32_t height) {
  // Scanlines: filter byte 0, then the row.
  std::size_t rowBytes = std::size_t(width) * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba + y * rowBytes, rgba + (y + 1) * rowBytes);
  }

  // zlib: method 8 with a 32 KiB window, then stored blocks of at most 65535
  // bytes, then the Adler-32 of the raw data.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  // Runs at least once, so empty raw data still gets the final block that deflate requires. 70000
  // bytes become blocks of 65535 and 4465.
  do {
    std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + n == raw.size();
    // Bit 0 marks the last block and the two type bits stay 0 for stored; the rest of the byte is
    // padding, which keeps the stream byte-aligned.
    z.push_back(last ? 1 : 0);
    // Length, then its complement, low byte first: 4465 (0x1171) gives 71 11 8E EE.
    z.push_back(std::uint8_t(n));
    z.push_back(std::uint8_t(n >> 8));
    z.push_back(std::uint8_t(~n));
    z.push_back(std::uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    // Reducing at each byte keeps both sums within 16 bits for the packing below. Bytes 0 and 255
    // give a = 256, b = 257.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // Big-endian, unlike the block lengths.
  PutBig32(z, (b << 16) | a);
  return AssemblePngRgba(width, height, z);
}

std::vector<std::uint8_t> EncodeImagePng(const Image& image) {
  Image pixels;
  // Widening first lets one loop serve every source depth.
  ConvertToImage32(pixels, image);
  std::uint32_t width = std::uint32_t(pixels.Width()), height = std::uint32_t(pixels.Height());
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      PixelValue p = pixels.Pixel(std::int32_t(x), std::int32_t(y));
      std::uint8_t* out = rgba.data() + (std::size_t(y) * width + x) * 4;
      out[0] = PixelRed(p);
      out[1] = PixelGreen(p);
      out[2] = PixelBlue(p);
      out[3] = PixelAlpha(p);
    }
  return EncodePngRgba(rgba.data(), width, height);
}
