/*
 * Turns PNG bytes into 8-bit RGBA and back, and proves the result against the setup's own decoder.
 * Reading drives libpng through callbacks that share one ReadState. Writing filters the rows one
 * by one, compresses them as a single zlib stream with libdeflate and leaves the chunks to
 * AssemblePngRgba. The check decodes a PNG in memory and compares it with a picture pixel by
 * pixel, while a capturing log stands in for CurrentLog.
 */
#include "skin_png.h"

#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ansi_text.h"
#include "files/disk_file.h"
#include "files/log.h"
#include "images/image.h"
#include "images/png_decoder.h"
#include "images/png_writer.h"

namespace {

// libpng reports an error through its error function, which must not
// return: the message is kept and the read jumps back to its setjmp.
// Everything that the read changes lives here, outside the frame that
// setjmp saves, so that nothing of it is left indeterminate by the jump.
struct ReadState {
  const std::vector<std::uint8_t>* file = nullptr;
  // Offset of the next unread byte; it never passes the file's size, so the subtraction in OnRead
  // cannot wrap.
  std::size_t at = 0;
  std::string reason;
  RgbaPicture picture;
  // Pointers into picture.rgba, valid only as long as that vector is not resized.
  std::vector<png_bytep> rows;
};

// The error pointer is the ReadState given to png_create_read_struct. The message is copied before
// the jump, because libpng's text need not outlive it.
void OnError(png_structp png, png_const_charp message) {
  static_cast<ReadState*>(png_get_error_ptr(png))->reason = message;
  png_longjmp(png, 1);
}

// Warnings are dropped and the read goes on; without this function libpng would print them itself.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
  ReadState* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // Compares with what is left, so no sum can overflow: at offset 96 of a 100-byte file a request
  // for 8 bytes exceeds the remaining 4. png_error does not return, so the copy below is not
  // reached then.
  if (length > state->file->size() - state->at) png_error(png, "the file ends inside the image");
  std::memcpy(data, state->file->data() + state->at, length);
  state->at += length;
}

// Paeth predictor of the PNG standard.
std::uint8_t Paeth(int a, int b, int c) {
  // With a = 50, b = 60, c = 40, p is 70 and the distances are 20, 10 and 30, so b is returned.
  // Ties must go to a, then b, then c, because a decoder repeats the same choice.
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

// The scanline filtered with each of the five filters; the one with the
// smallest sum of absolute (signed) bytes is taken, the usual heuristic.
void FilterRow(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
               std::vector<std::uint8_t>& out) {
  // Bytes per RGBA pixel: the left neighbour is the same channel one pixel back. Neighbours
  // outside the picture count as 0.
  constexpr std::size_t Bpp = 4;
  std::vector<std::uint8_t> candidates[5];
  std::uint64_t best = ~0ull;
  int chosen = 0;
  for (int filter = 0; filter < 5; ++filter) {
    std::vector<std::uint8_t>& line = candidates[filter];
    line.resize(bytes);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      int a = i >= Bpp ? row[i - Bpp] : 0;
      int b = previous ? previous[i] : 0;
      int c = previous && i >= Bpp ? previous[i - Bpp] : 0;
      int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b
                      : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
      // The difference wraps modulo 256 and the decoder's addition wraps back: 5 with a prediction
      // of 10 is stored as 251, which the sum below counts as 5.
      line[i] = std::uint8_t(row[i] - predicted);
      sum += line[i] < 128 ? line[i] : 256 - line[i];
    }
    // Strictly smaller, so a tie keeps the lower filter number; a row of zeros gets filter 0.
    if (sum < best) {
      best = sum;
      chosen = filter;
    }
  }
  // PNG puts the filter number before each row, hence the rowBytes + 1 that EncodeSkinPng
  // reserves.
  out.push_back(std::uint8_t(chosen));
  out.insert(out.end(), candidates[chosen].begin(), candidates[chosen].end());
}

}  // namespace

bool ReadPngWithLibpng(const std::vector<std::uint8_t>& file, RgbaPicture& picture, std::string& reason) {
  ReadState state;
  state.file = &file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!png) {
    reason = "libpng cannot start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  RgbaPicture& result = state.picture;
  std::vector<png_bytep>& rows = state.rows;
  // setjmp returns 0 at first; a later png_error lands here again with a nonzero value. The locals
  // used in this branch were set before setjmp and not changed since, so they still hold after the
  // jump. The caller's picture is untouched on failure.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    reason = state.reason.empty() ? "libpng cannot read it" : state.reason;
    return false;
  }
  png_set_read_fn(png, &state, OnRead);
  png_read_info(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  // Palette and small grey samples become 8-bit RGB(A); transparency from
  // tRNS becomes alpha; 16-bit samples keep their high byte.
  png_set_expand(png);
  // Keeps the high byte only: 0x12FF becomes 0x12, without rounding.
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Pictures with neither an alpha channel nor tRNS get an opaque fourth byte, so that every type
  // ends up as four bytes per pixel.
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Must follow all the png_set calls: it applies them to info, so that the row size checked below
  // is that of the output.
  png_read_update_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  // The row pointers are spaced width * 4 bytes apart; longer rows from libpng would overrun the
  // buffer.
  if (png_get_rowbytes(png, info) != std::size_t(result.width) * 4) png_error(png, "unexpected row layout");
  result.rgba.resize(std::size_t(result.width) * result.height * 4);
  rows.resize(result.height);
  for (std::uint32_t y = 0; y < result.height; ++y) rows[y] = result.rgba.data() + std::size_t(y) * result.width * 4;
  png_read_image(png, rows.data());
  // Reads on to IEND, so a file cut off after its pixels fails as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  picture = std::move(result);
  return true;
}

// Expects rgba to hold width * height * 4 bytes. Filters look at the unfiltered row above, and the
// first row has none.
std::vector<std::uint8_t> EncodeSkinPng(const RgbaPicture& picture) {
  std::size_t rowBytes = std::size_t(picture.width) * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    FilterRow(picture.rgba.data() + y * rowBytes, y ? picture.rgba.data() + (y - 1) * rowBytes : nullptr,
              rowBytes, raw);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  if (!compressor) throw std::bad_alloc();
  // The bound covers the worst case, so the compressed stream fits and is then trimmed to its real
  // size.
  std::vector<std::uint8_t> z(libdeflate_zlib_compress_bound(compressor, raw.size()));
  std::size_t size = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), z.data(), z.size());
  libdeflate_free_compressor(compressor);
  z.resize(size);
  return AssemblePngRgba(picture.width, picture.height, z);
}

bool SetupDecodesTo(const std::vector<std::uint8_t>& png, const RgbaPicture& picture, std::string& reason) {
  // The decoder's own line (its size limit) becomes the reason.
  struct Capture : Log {
    std::string line;
    void LogError(const char* text) override {
      line = AnsiToUtf8(text);
      // Leaves the decoder at its first error; the handler below adds the captured line to the
      // reason.
      throw AbortException{};
    }
  } capture;
  Log* previous = CurrentLog;
  // capture lives in this frame, so CurrentLog must not keep pointing to it after the return.
  CurrentLog = &capture;
  Image image;
  try {
    BufferedReader reader;
    reader.OpenMemory("skin image", png.data(), std::uint32_t(png.size()));
    DecodePng(image, reader);
  } catch (const DecodeError&) {
    CurrentLog = previous;
    reason = "the setup's decoder cannot read it";
    return false;
  } catch (const AbortException&) {
    CurrentLog = previous;
    reason = "the setup's decoder cannot read it" + (capture.line.empty() ? "" : ": " + capture.line);
    return false;
  }
  CurrentLog = previous;
  // Equal sizes are settled first, since the loops below index both pictures with the same
  // coordinates.
  if (image.Width() != std::int32_t(picture.width) || image.Height() != std::int32_t(picture.height) ||
      image.BitsPerPixel() != 32) {
    reason = "the setup's decoder reads another size";
    return false;
  }
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // In a picture 10 pixels wide, x = 3, y = 2 is pixel 23, at byte 92.
      const std::uint8_t* p = picture.rgba.data() + (std::size_t(y) * picture.width + x) * 4;
      if (image.Pixel(std::int32_t(x), std::int32_t(y)) != MakePixel(p[0], p[1], p[2], p[3])) {
        reason = "the setup's decoder gives other pixels (first at " + std::to_string(x) + ", " +
                 std::to_string(y) + ")";
        return false;
      }
    }
  return true;
}
