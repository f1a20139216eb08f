// PNG, icon and contact-sheet output of the skin generator.
#include "skin_files.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace skin {
namespace {

// libpng calls this for every piece of output it produces; the io pointer is the vector that
// EncodePng registers, so the encoded file grows in memory and no piece may replace an earlier
// one.
void CollectBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The vector needs no flushing, but a function has to be passed: given a null flush callback,
// libpng may fall back to its stdio one, which would treat the vector as a FILE.
void NoFlush(png_structp) {}

// Low byte first, as the icon and bitmap formats require on any host; bits above the low 16 are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A 3 x 5 pixel font for the sheet's labels: five rows of three bits each,
// the top row in the highest bits. Letters are shown in one case.
std::uint16_t Glyph(char c) {
  static const std::uint16_t letters[26] = {
      0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79A7, 0x79A4, 0x396B, 0x5BED, 0x7497, 0x126A,
      0x5BAD, 0x4927, 0x5FED, 0x6B6D, 0x2B6A, 0x6BA4, 0x2B73, 0x6BAD, 0x388E, 0x7492,
      0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7};
  static const std::uint16_t digits[10] = {0x7B6F, 0x2C97, 0x62A7, 0x628E, 0x5BC9,
                                           0x798E, 0x39EF, 0x7292, 0x7BEF, 0x7BCE};
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  if (c >= '0' && c <= '9') return digits[c - '0'];
  // Any other character, such as an underscore or a dot, yields no pixels, yet DrawLabel still
  // advances past it, so it shows as a gap.
  return 0;
}

void DrawLabel(Canvas& sheet, int x, int y, const std::string& text, Colour colour) {
  for (char ch : text) {
    std::uint16_t bits = Glyph(ch);
    // Bit 14 is the top left pixel and bit 0 the bottom right one; row 1, column 2 tests bit 14 -
    // 3 - 2 = 9.
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (bits & (1u << (14 - row * 3 - col))) sheet.Set(x + col, y + row, colour);
    // Three columns plus one of spacing; ContactSheet reserves the same 4 pixels per character.
    x += 4;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) throw std::runtime_error("libpng cannot start");
  // With no error callback given, libpng reports a failure by jumping back here, so this has to
  // precede the calls that write. The exception then starts from this frame and not from inside
  // libpng.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed to encode");
  }
  png_set_write_fn(png, &out, CollectBytes, NoFlush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are passed one by one, so rgba must hold at least width * height * 4 bytes. The cast is
  // there only because older libpng signatures lack const.
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgba.data() + std::size_t(y) * width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> EncodeIcon(const std::vector<Canvas>& sizes) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const Canvas& c : sizes) {
    int n = c.Width();
    std::vector<std::uint8_t> rgba = c.Rgba();
    if (n > 48) {
      images.push_back(EncodePng(rgba, n, n));
      continue;
    }
    // Bitmap header with the doubled height of the colour rows plus the mask.
    std::vector<std::uint8_t> bmp;
    Put32(bmp, 40);
    Put32(bmp, std::uint32_t(n));
    Put32(bmp, std::uint32_t(2 * n));
    Put16(bmp, 1);
    Put16(bmp, 32);
    // These 24 bytes complete the 40-byte header; zero compression means plain pixels, for which
    // the image size may stay zero.
    for (int i = 0; i < 6; ++i) Put32(bmp, 0);
    // A positive bitmap height means bottom row first, so both the colour and the mask rows run
    // upwards. Each pixel is stored as blue, green, red, alpha.
    for (int y = n - 1; y >= 0; --y)
      for (int x = 0; x < n; ++x) {
        const std::uint8_t* p = rgba.data() + (std::size_t(y) * n + x) * 4;
        bmp.push_back(p[2]);
        bmp.push_back(p[1]);
        bmp.push_back(p[0]);
        bmp.push_back(p[3]);
      }
    // Mask rows hold one bit per pixel, padded to 4 bytes: 16 pixels take 4 bytes, 48 take 8.
    std::size_t maskStride = ((std::size_t(n) + 31) / 32) * 4;
    for (int y = n - 1; y >= 0; --y) {
      std::vector<std::uint8_t> row(maskStride, 0);
      // Only fully transparent pixels set their mask bit, leftmost pixel in the highest bit: x =
      // 10 sets 0x20 in byte 1.
      for (int x = 0; x < n; ++x)
        if (rgba[(std::size_t(y) * n + x) * 4 + 3] == 0) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      bmp.insert(bmp.end(), row.begin(), row.end());
    }
    images.push_back(bmp);
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, std::uint32_t(sizes.size()));
  // Image data follows the 6-byte header and one 16-byte entry per image, so with two images the
  // first starts at 38. The final loop must append the images in the order of the entries.
  std::uint32_t offset = 6 + 16 * std::uint32_t(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    int n = sizes[i].Width();
    // The size field is a single byte, in which 0 stands for 256.
    out.push_back(std::uint8_t(n >= 256 ? 0 : n));
    out.push_back(std::uint8_t(n >= 256 ? 0 : n));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, std::uint32_t(images[i].size()));
    Put32(out, offset);
    offset += std::uint32_t(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Canvas ContactSheet(const std::vector<SheetEntry>& entries) {
  const int sheetWidth = 1040, margin = 16, gap = 14, labelHeight = 9;
  struct Placed {
    int x, y, zoom;
  };
  // Placement runs first because the canvas needs its final height when it is created; drawing
  // then reuses the stored positions by index.
  std::vector<Placed> placed;
  int x = margin, y = margin, rowHeight = 0;
  for (const SheetEntry& e : entries) {
    int largest = e.width > e.height ? e.width : e.height;
    // A 16-pixel image becomes 64 pixels wide, a 32-pixel one 96, and anything above 32 keeps its
    // size.
    int zoom = largest <= 8 ? 8 : largest <= 17 ? 4 : largest <= 32 ? 3 : 1;
    int cellWidth = e.width * zoom;
    int labelWidth = int(e.name.size()) * 4;
    if (labelWidth > cellWidth) cellWidth = labelWidth;
    // The second condition keeps a cell too wide for the sheet from wrapping when it already
    // starts a row, which would only leave an empty row.
    if (x + cellWidth > sheetWidth - margin && x > margin) {
      x = margin;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    placed.push_back({x, y, zoom});
    int cellHeight = e.height * zoom + labelHeight;
    if (cellHeight > rowHeight) rowHeight = cellHeight;
    x += cellWidth + gap;
  }
  Canvas sheet(sheetWidth, y + rowHeight + margin);
  for (int sy = 0; sy < sheet.Height(); ++sy)
    for (int sx = 0; sx < sheet.Width(); ++sx) sheet.Set(sx, sy, Grey(219));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SheetEntry& e = entries[i];
    const Placed& p = placed[i];
    for (int iy = 0; iy < e.height; ++iy)
      for (int ix = 0; ix < e.width; ++ix) {
        const std::uint8_t* px = e.rgba.data() + (std::size_t(iy) * e.width + ix) * 4;
        Colour c = Rgb(px[0], px[1], px[2], px[3] / 255.0f);
        for (int zy = 0; zy < p.zoom; ++zy)
          for (int zx = 0; zx < p.zoom; ++zx) sheet.Blend(p.x + ix * p.zoom + zx, p.y + iy * p.zoom + zy, c);
      }
    DrawLabel(sheet, p.x, p.y + e.height * p.zoom + 3, e.name, Grey(60));
  }
  return sheet;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so that the file is closed even after a short write;
  // buffered data may fail to reach the disk only at this point.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace skin
