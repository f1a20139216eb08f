// The PNG decoder against libpng: a generated matrix of every colour type and
// depth, interlaced or not, with each filter forced, with and without PLTE and
// tRNS; then the format's edge cases on files built or edited by hand.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/capture_log.h"
#include "files/disk_file.h"
#include "images/png_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// libpng: writing the test files and decoding them as the reference

struct WriteSpec {
  // The defaults give the smallest file, a single RGBA pixel at depth 8 with filter 0 and no
  // extras, so a test sets only the fields it is about.
  int width = 1, height = 1, depth = 8, colourType = PNG_COLOR_TYPE_RGBA;
  bool interlace = false;
  int filter = PNG_FILTER_NONE;
  bool palette = false;       // PLTE (required for palette images)
  bool transparency = false;  // tRNS
  std::size_t idatSize = 0;   // split IDAT into chunks of this size (0: libpng's default)
  int flushRows = 0;          // a sync flush after every that many rows (0: none)
};

// The default branch covers grey, with one sample per pixel, and palette images, whose one sample
// is a colour index.
int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGBA: return 4;
    default: return 1;
  }
}

// libpng hands over its output in pieces of its own choosing, so each piece is appended. The io
// pointer must be the Bytes vector given to png_set_write_fn.
void Collect(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Needed although it does nothing: when libpng gets a null flush function it falls back to its
// own, which would treat the io pointer as a stdio FILE.
void NoFlush(png_structp) {}

// Samples are random, with a few pixels set to the transparent key so that
// tRNS has something to do. 16-bit grey samples repeat their high byte in the
// low byte: the decoder keeps only the high byte of a grey key.
Bytes WritePng(const WriteSpec& s, unsigned seed = 1) {
  // The generator is seeded here and nowhere else, so the same spec and seed repeat the same
  // samples and a failing case can be run again.
  std::mt19937 random(seed);
  int channels = Channels(s.colourType);
  int max = (1 << s.depth) - 1;
  // Rounded up to whole bytes, as each PNG row starts on a byte boundary: 13 grey pixels of depth
  // 1 give (13 + 7) / 8 = 2 bytes.
  std::size_t rowBytes = (std::size_t(s.width) * channels * s.depth + 7) / 8;
  std::vector<Bytes> rows(s.height, Bytes(rowBytes, 0));
  const int keyGrey = max / 2, keyRed = 200, keyGreen = 17, keyBlue = 90;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < channels; ++c) {
        int v = int(random() % (max + 1));
        bool key = (x + y) % 3 == 0;
        // Every third pixel along a row gets the key. The value must equal key.gray below, or the
        // tRNS chunk would match random pixels only. At lower depths it follows the range: 127 at
        // depth 8, 7 at depth 4, 0 at depth 1.
        if (key && s.colourType == PNG_COLOR_TYPE_GRAY) v = s.depth == 16 ? keyGrey * 0 + 0x4D4D : keyGrey;
        if (key && s.colourType == PNG_COLOR_TYPE_RGB) {
          int k[3] = {keyRed, keyGreen, keyBlue};
          // Multiplying by 257 repeats the byte in both halves of the sample: 200 (0xC8) becomes
          // 0xC8C8, the same value that key.red gets at depth 16.
          v = s.depth == 16 ? k[c] * 257 : k[c];
        }
        // Takes the high byte and repeats it, so 0x12AB becomes 0x1212. The key 0x4D4D already has
        // this form and is unchanged.
        if (s.colourType == PNG_COLOR_TYPE_GRAY && s.depth == 16) v = (v >> 8) * 257;
        std::size_t bit = (std::size_t(x) * channels + c) * s.depth;
        Bytes& row = rows[y];
        if (s.depth == 16) {
          row[bit / 8] = std::uint8_t(v >> 8);
          row[bit / 8 + 1] = std::uint8_t(v);
        } else if (s.depth == 8) {
          row[bit / 8] = std::uint8_t(v);
        } else {
          // The leftmost sample of a byte takes its highest bits. At depth 2 the second pixel has
          // bit = 2 and shifts by 8 - 2 - 2 = 4, so the value 3 sets 0x30. OR is enough because
          // the rows start out as zeros and each sample has its own bits.
          row[bit / 8] |= std::uint8_t(v << (8 - s.depth - bit % 8));
        }
      }

  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Without an error callback of ours, libpng reports an error by jumping back here, where setjmp
  // then returns non-zero. The jump target must be set before the calls that may fail. The empty
  // result then goes along with the recorded test failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test file";
    return {};
  }
  png_set_write_fn(png, &out, Collect, NoFlush);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filter);
  if (s.idatSize) png_set_compression_buffer_size(png, s.idatSize);
  if (s.flushRows) png_set_flush(png, s.flushRows);
  std::vector<png_color> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = {png_byte(i * 7), png_byte(255 - i), png_byte(i * 13 + 5)};
  // A palette image gets exactly as many colours as its depth can index, such as 4 at depth 2, so
  // that no random sample lies outside the table. For true colour the 256 entries are only a
  // suggested palette. Grey is left out, as PLTE is not allowed there.
  if (s.palette && s.colourType != PNG_COLOR_TYPE_GRAY)
    png_set_PLTE(png, info, colours.data(), s.colourType == PNG_COLOR_TYPE_PALETTE ? max + 1 : 256);
  png_byte alphas[256];
  // The values wrap at a byte, so entry 86 is 255 - 258 = -3, stored as 253. Only the first half
  // of the palette receives them: 8 of 16 colours at depth 4, 128 of 256 at depth 8.
  for (int i = 0; i < 256; ++i) alphas[i] = png_byte(255 - i * 3);
  png_color_16 key = {};
  if (s.transparency) {
    key.gray = png_uint_16(s.depth == 16 ? 0x4D4D : keyGrey);
    key.red = png_uint_16(s.depth == 16 ? keyRed * 257 : keyRed);
    key.green = png_uint_16(s.depth == 16 ? keyGreen * 257 : keyGreen);
    key.blue = png_uint_16(s.depth == 16 ? keyBlue * 257 : keyBlue);
    // A shorter tRNS than the palette: the rest stays opaque.
    png_set_tRNS(png, info, alphas, s.colourType == PNG_COLOR_TYPE_PALETTE ? (max + 1 + 1) / 2 : 0, &key);
  }
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  // Takes the whole image as row pointers and runs the seven Adam7 passes itself when the header
  // asks for interlacing, so the rows are prepared the same way for both layouts.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Read position in a file held by the caller. The bytes are not copied, so the vector must outlive
// the libpng read struct that uses this input.
struct MemoryInput {
  const Bytes* data;
  std::size_t at;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // png_error jumps to the setjmp point and does not return, so the copy below runs only when
  // enough bytes are left.
  if (in->at + length > in->data->size()) png_error(png, "end of data");
  std::memcpy(out, in->data->data() + in->at, length);
  in->at += length;
}

// The reference: libpng expanded to 8-bit RGBA, top row first.
Bytes ReferenceRgba(const Bytes& file, int& width, int& height) {
  MemoryInput input{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng could not read the test file";
    return {};
  }
  png_set_read_fn(png, &input, ReadMemory);
  png_read_info(png, info);
  // Together these settings turn every colour type into four bytes per pixel, the size the output
  // buffer is made for. Expanding resolves palettes, low grey depths and tRNS. Stripping keeps the
  // high byte of 16-bit samples. An alpha of 255 is added only where the image has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Puts the transformations chosen above into effect, so it has to follow them and come before
  // the rows are read.
  png_read_update_info(png, info);
  width = int(png_get_image_width(png, info));
  height = int(png_get_image_height(png, info));
  out.resize(std::size_t(width) * height * 4);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) pointers.push_back(out.data() + std::size_t(y) * width * 4);
  png_read_image(png, pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// ---------------------------------------------------------------------------
// Our decoder

void Decode(const Bytes& file, Image& image) {
  BufferedReader reader;
  reader.OpenMemory("test.png", file.data(), std::uint32_t(file.size()));
  DecodePng(image, reader);
}

// The decoded image as RGBA, top row first (8-bit images through their table).
Bytes OurRgba(const Image& image) {
  // Undoes the storage order so that the result can be compared byte by byte with ReferenceRgba.
  // Rows are stored bottom up: in an image of height 7 the top row, y = 0, is stored row 6.
  Bytes out;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.StoredRow(image.Height() - 1 - y);
    for (int x = 0; x < image.Width(); ++x) {
      // An 8-bit pixel is an index into a table of four-byte entries. Table entries and 32-bit
      // pixels both hold blue, green, red, alpha, so one reordering below serves both.
      const std::uint8_t* p = image.BitsPerPixel() == 8 ? image.ColourTable() + row[x] * 4 : row + x * 4;
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Chunk editing

struct Chunk {
  std::string type;
  Bytes data;
};

// Starts behind the 8-byte signature and steps by length plus 12, for the length, type and CRC
// fields: IHDR with its 13 bytes at 8 is followed by the next chunk at 33. The CRCs are dropped,
// since JoinChunks computes new ones. The lengths are taken as they stand, so the file must be
// well formed.
std::vector<Chunk> SplitChunks(const Bytes& file) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t length = (std::uint32_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                      Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

// Lengths and CRCs are derived from the current contents, so a file with edited chunks stays
// consistent in both and is wrong only in what the test changed.
Bytes JoinChunks(const std::vector<Chunk>& chunks) {
  Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const Chunk& c : chunks) {
    std::uint32_t n = std::uint32_t(c.data.size());
    out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    Bytes typed(c.type.begin(), c.type.end());
    typed.insert(typed.end(), c.data.begin(), c.data.end());
    // The CRC of a chunk covers its type and its data but not its length, which is why the two are
    // joined first.
    std::uint32_t crc = std::uint32_t(crc32(0, typed.data(), uInt(typed.size())));
    out.insert(out.end(), typed.begin(), typed.end());
    out.insert(out.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
  }
  return out;
}

// Gives chunks.size() when the type is absent. That is a valid place to insert but not an element,
// so callers that index or erase with the result need the chunk to be present.
std::size_t FindChunk(const std::vector<Chunk>& chunks, const char* type) {
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].type == type) return i;
  return chunks.size();
}

// ---------------------------------------------------------------------------
// The matrix

struct Depths {
  int colourType;
  std::vector<int> depths;
};

TEST(PngDecoder, AgreesWithLibpngOnEveryKindOfImage) {
  const Depths kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                          {PNG_COLOR_TYPE_RGB, {8, 16}},
                          {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                          {PNG_COLOR_TYPE_RGBA, {8, 16}}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  // Widths 13, 7 and 33 leave a partly filled last byte at low depths. Small sizes leave Adam7
  // passes empty: 1 x 1 has pixels in the first pass only, and with 3 rows the third pass, which
  // starts at row 4, has none.
  const int sizes[][2] = {{1, 1}, {13, 15}, {7, 5}, {33, 3}};
  int cases = 0;
  for (const Depths& kind : kinds)
    for (int depth : kind.depths)
      for (bool interlace : {false, true})
        for (int filter : filters)
          for (const auto& size : sizes)
            for (int extras = 0; extras < 4; ++extras) {
              WriteSpec spec;
              spec.colourType = kind.colourType;
              spec.depth = depth;
              spec.interlace = interlace;
              spec.filter = filter;
              spec.width = size[0];
              spec.height = size[1];
              // The loop over extras runs through the four combinations of two bits, PLTE in bit 0
              // and tRNS in bit 1. Palette images carry PLTE whatever bit 0 says, as they are
              // invalid without it.
              spec.palette = (extras & 1) || kind.colourType == PNG_COLOR_TYPE_PALETTE;
              spec.transparency = (extras & 2) != 0;
              // The case number serves as the seed, so the images differ in their samples but are
              // the same in every run.
              Bytes file = WritePng(spec, unsigned(cases) + 1);
              if (kind.colourType == PNG_COLOR_TYPE_GRAY && (extras & 1)) {
                // libpng writes no PLTE for grey images; the decoder must ignore one.
                std::vector<Chunk> chunks = SplitChunks(file);
                // Position 1 is right behind IHDR and so before the image data, where PLTE
                // belongs. Twelve bytes are four colours.
                chunks.insert(chunks.begin() + 1, Chunk{"PLTE", Bytes(12, 0x80)});
                file = JoinChunks(chunks);
              }
              SCOPED_TRACE("type " + std::to_string(kind.colourType) + " depth " + std::to_string(depth) +
                           (interlace ? " Adam7" : "") + " filter " + std::to_string(filter) + " size " +
                           std::to_string(size[0]) + "x" + std::to_string(size[1]) + " extras " +
                           std::to_string(extras));
              int width = 0, height = 0;
              Bytes expected = ReferenceRgba(file, width, height);
              Image image;
              ASSERT_NO_THROW(Decode(file, image));
              ASSERT_EQ(image.Width(), width);
              ASSERT_EQ(image.Height(), height);
              // Grey of any depth, 16 included, is expected as an 8-bit image with a colour table.
              // Grey with alpha needs more than a table index and comes out with 32 bits.
              bool palette = kind.colourType == PNG_COLOR_TYPE_GRAY || kind.colourType == PNG_COLOR_TYPE_PALETTE;
              ASSERT_EQ(image.BitsPerPixel(), palette ? 8u : 32u);
              ASSERT_EQ(OurRgba(image), expected);
              ++cases;
            }
  EXPECT_GT(cases, 0);
}

TEST(PngDecoder, StoresPixelsBottomUpInBlueGreenRedAlphaOrder) {
  // 1 x 2 RGBA: top pixel (1, 2, 3, 4), bottom (5, 6, 7, 8).
  Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, Collect, NoFlush);
  png_set_IHDR(png, info, 1, 2, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_row(png, rgba.data());
  png_write_row(png, rgba.data() + 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  Image image;
  Decode(file, image);
  // Each row is one pixel of four bytes, so the two rows lie next to each other. The bottom pixel
  // (5, 6, 7, 8) comes first and reads 7, 6, 5, 8 once red and blue have changed places.
  const std::uint8_t* stored = PixelRows(image);
  EXPECT_EQ(Bytes(stored, stored + 8), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
}

// A sync flush ends with an empty stored block: an encoder that flushes after
// every row puts one between every two rows.
TEST(PngDecoder, ReadsImageDataFlushedAfterEveryRow) {
  for (int colourType : {PNG_COLOR_TYPE_RGBA, PNG_COLOR_TYPE_PALETTE}) {
    for (bool interlace : {false, true}) {
      WriteSpec spec;
      spec.colourType = colourType;
      spec.palette = colourType == PNG_COLOR_TYPE_PALETTE;
      spec.interlace = interlace;
      spec.filter = PNG_FILTER_PAETH;
      spec.width = 21;
      spec.height = 17;
      // Flushing after every row means that a row's data ends at a block boundary, and the decoder
      // must pass over the empty block to find the next row.
      spec.flushRows = 1;
      SCOPED_TRACE("type " + std::to_string(colourType) + (interlace ? " Adam7" : ""));
      Bytes file = WritePng(spec);
      int width = 0, height = 0;
      Bytes expected = ReferenceRgba(file, width, height);
      Image image;
      ASSERT_NO_THROW(Decode(file, image));
      EXPECT_EQ(OurRgba(image), expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Size limit

TEST(PngDecoder, RefusesImagesWiderThan8192PixelsWithItsMessage) {
  WriteSpec spec;
  spec.colourType = PNG_COLOR_TYPE_GRAY;
  spec.width = 8192;
  Bytes accepted = WritePng(spec);
  Image image;
  {
    // The extra scope ends this log before the loop below creates its own.
    CaptureLog log;
    EXPECT_NO_THROW(Decode(accepted, image));
    EXPECT_TRUE(log.lines.empty());
  }
  EXPECT_EQ(image.Width(), 8192);

  spec.width = 8193;
  Bytes refused = WritePng(spec);
  for (bool tall : {false, true}) {
    if (tall) {  // the same limit for the height: patch IHDR to 1 x 8193
      std::vector<Chunk> chunks = SplitChunks(refused);
      // Width 1 and height 0x2001 = 8193, both big-endian. The length is given explicitly because
      // the text contains zero bytes. The image data still holds one row of 8193 pixels, so only
      // the header's numbers can lead to the expected message.
      std::memcpy(chunks[0].data.data(), "\x00\x00\x00\x01\x00\x00\x20\x01", 8);
      refused = JoinChunks(chunks);
    }
    CaptureLog log;
    Image other;
    EXPECT_THROW(Decode(refused, other), AbortException);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "Höhe und/oder Breite des Bildes überschreitet 8192 pixel");
    EXPECT_TRUE(other.Empty());
  }
}

// ---------------------------------------------------------------------------
// Image data in several chunks

TEST(PngDecoder, ReadsImageDataSplitOverManyIdatChunks) {
  WriteSpec spec;
  spec.width = 40;
  spec.height = 30;
  // The random RGBA samples hardly compress: 30 rows of 161 bytes make 4830 bytes, roughly 75
  // chunks of 64. The check below guards against the file ending up in too few chunks to test
  // anything.
  spec.idatSize = 64;
  Bytes file = WritePng(spec);
  std::vector<Chunk> chunks = SplitChunks(file);
  std::size_t idats = 0;
  for (const Chunk& c : chunks) idats += c.type == "IDAT";
  ASSERT_GT(idats, 4u);
  // Empty IDAT chunks inside and right after the sequence are legal too.
  std::size_t first = FindChunk(chunks, "IDAT");
  chunks.insert(chunks.begin() + first + 1, Chunk{"IDAT", {}});
  // IEND is looked up after the first insertion, which moved it by one place.
  chunks.insert(chunks.begin() + FindChunk(chunks, "IEND"), Chunk{"IDAT", {}});
  int width, height;
  // The reference comes from the file without the empty chunks, so it doesn't depend on how libpng
  // treats them.
  Bytes expected = ReferenceRgba(file, width, height);
  Image image;
  ASSERT_NO_THROW(Decode(JoinChunks(chunks), image));
  EXPECT_EQ(OurRgba(image), expected);
}

// ---------------------------------------------------------------------------
// Format errors: each raises the abort without a message and leaves the
// caller's image as it was.

Bytes Edited(const WriteSpec& spec, void (*edit)(std::vector<Chunk>&)) {
  // The edits are lambdas without captures, which convert to a plain function pointer. Each works
  // on its own freshly written file, so no edit affects another case.
  std::vector<Chunk> chunks = SplitChunks(WritePng(spec));
  edit(chunks);
  return JoinChunks(chunks);
}

TEST(PngDecoder, RejectsMalformedFilesSilently) {
  WriteSpec rgba;
  rgba.width = 9;
  rgba.height = 7;
  // A row is 37 bytes with its filter byte, 259 for the image, so chunks of 32 bytes give several
  // IDATs. The case with a chunk between IDATs depends on that.
  rgba.idatSize = 32;
  WriteSpec palette = rgba;
  palette.colourType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = true;
  WriteSpec grey = rgba;
  grey.colourType = PNG_COLOR_TYPE_GRAY;

  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes good = WritePng(rgba);
  Bytes badSignature = good;
  badSignature[1] = 'Q';
  // Chunk 0 is IHDR: width in bytes 0 to 3, height in 4 to 7, then depth, colour type,
  // compression, filter and interlace method in bytes 8 to 12. The cut at 20 bytes falls after the
  // width, and taking 12 bytes off the end removes exactly the IEND chunk, which has no data.
  std::vector<Case> cases = {
      {"signature", badSignature},
      {"truncated in IHDR", Bytes(good.begin(), good.begin() + 20)},
      {"truncated in the image data", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"no IEND", Bytes(good.begin(), good.end() - 12)},
      {"bit depth 3", Edited(grey, [](auto& c) { c[0].data[8] = 3; })},
      {"palette depth 16", Edited(palette, [](auto& c) { c[0].data[8] = 16; })},
      {"RGB depth 4", Edited(rgba, [](auto& c) { c[0].data[8] = 4; c[0].data[9] = 2; })},
      {"colour type 5", Edited(rgba, [](auto& c) { c[0].data[9] = 5; })},
      {"compression method 1", Edited(rgba, [](auto& c) { c[0].data[10] = 1; })},
      {"filter method 1", Edited(rgba, [](auto& c) { c[0].data[11] = 1; })},
      {"interlace method 2", Edited(rgba, [](auto& c) { c[0].data[12] = 2; })},
      {"zero width", Edited(rgba, [](auto& c) { std::memset(c[0].data.data(), 0, 4); })},
      {"IHDR of 14 bytes", Edited(rgba, [](auto& c) { c[0].data.push_back(0); })},
      {"IHDR not first", Edited(rgba, [](auto& c) { c.insert(c.begin(), Chunk{"tEXt", Bytes(4, 'a')}); })},
      {"second IHDR", Edited(rgba, [](auto& c) { c.insert(c.begin() + 1, c[0]); })},
      {"palette image without PLTE", Edited(palette, [](auto& c) { c.erase(c.begin() + FindChunk(c, "PLTE")); })},
      {"PLTE of 10 bytes", Edited(palette, [](auto& c) { c[FindChunk(c, "PLTE")].data.resize(10); })},
      {"tRNS before PLTE of a palette image",
       Edited(palette, [](auto& c) { c.insert(c.begin() + 1, Chunk{"tRNS", Bytes(3, 0)}); })},
      {"grey tRNS of 1 byte", Edited(grey, [](auto& c) { c.insert(c.begin() + 1, Chunk{"tRNS", Bytes(1, 0)}); })},
      {"no image data", Edited(rgba, [](auto& c) {
         c.erase(std::remove_if(c.begin(), c.end(), [](const Chunk& k) { return k.type == "IDAT"; }), c.end());
       })},
      {"ancillary chunk between IDATs",
       Edited(rgba, [](auto& c) { c.insert(c.begin() + FindChunk(c, "IDAT") + 1, Chunk{"tEXt", Bytes(5, 'x')}); })},
      {"IDAT after the image ended", Edited(rgba, [](auto& c) {
         std::size_t end = FindChunk(c, "IEND");
         // An IDAT directly behind the others would merely continue the image data. The tIME chunk
         // ends the sequence first, so the order becomes tIME, IDAT, IEND.
         c.insert(c.begin() + end, Chunk{"tIME", Bytes(7, 1)});
         c.insert(c.begin() + end + 1, Chunk{"IDAT", Bytes(2, 0)});
       })},
      {"zlib method 7", Edited(rgba, [](auto& c) { c[FindChunk(c, "IDAT")].data[0] = 0x77; })},
      {"zlib window 64 KiB", Edited(rgba, [](auto& c) {
         Bytes& d = c[FindChunk(c, "IDAT")].data;
         // The low four bits keep method 8, and the high four ask for a window of 2 to the power 8
         // + 8. The check byte is then made valid, so that only the window is wrong: 0x88 * 256 =
         // 34816 leaves 3 modulo 31, and adding 28 gives a multiple of 31.
         d[0] = 0x88;
         d[1] = std::uint8_t(31 - (0x88 * 256) % 31);
       })},
      {"zlib check bits", Edited(rgba, [](auto& c) { c[FindChunk(c, "IDAT")].data[1] ^= 1; })},
      {"zlib preset dictionary", Edited(rgba, [](auto& c) {
         Bytes& d = c[FindChunk(c, "IDAT")].data;
         d[1] = 0x20;
         // Keeps the dictionary flag 0x20 and adds what makes the two header bytes a multiple of
         // 31. The addition is at most 30, so the flag bit survives. With a first byte of 0x78,
         // 0x7820 is already a multiple, and the outer modulo turns 31 into 0.
         d[1] = std::uint8_t(0x20 + (31 - (d[0] * 256 + 0x20) % 31) % 31);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureLog log;
    Image image;
    // Gives the image known contents before the failing decode. The checks for width 1 and a white
    // pixel then show that nothing was replaced.
    WhitePixelImage(image);
    EXPECT_THROW(Decode(c.file, image), DecodeError);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Pixel(0, 0), OpaqueWhite);
  }
}

TEST(PngDecoder, RejectsAnUnknownFilterType) {
  // A stored deflate block lets the test write the scanline bytes directly:
  // 1 x 1 grey, filter byte 5.
  Bytes zlib = {0x78, 0x01,                    // method 8, 32 KiB window, check bits
                0x01, 0x02, 0x00, 0xFD, 0xFF,  // final stored block of 2 bytes
                5, 0x80,                       // filter 5, one sample
                0, 0, 0, 0};                   // Adler-32 (not verified)
  Bytes ihdr = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
  Bytes file = JoinChunks({{"IHDR", ihdr}, {"IDAT", zlib}, {"IEND", {}}});
  Image image;
  // Byte 7 is the filter type, behind two zlib and five block header bytes. The bad file was
  // already built above with filter 5. The second one differs only in this byte and must decode,
  // which shows that the rest of the hand-made stream is valid.
  zlib[7] = 0;
  Bytes fine = JoinChunks({{"IHDR", ihdr}, {"IDAT", zlib}, {"IEND", {}}});
  ASSERT_NO_THROW(Decode(fine, image));
  EXPECT_EQ(PixelRows(image)[0], 0x80);
  EXPECT_THROW(Decode(file, image), DecodeError);
}

// ---------------------------------------------------------------------------
// The zero-filled window

// Writes bits least significant first; Huffman codes go most significant first.
struct BitWriter {
  Bytes out;
  // Bits used in the last byte. Starting at 8 makes the first bit open a new byte, and unused bits
  // of the final byte stay zero.
  int used = 8;
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      out.back() |= std::uint8_t(((value >> i) & 1) << used++);
    }
  }
  // Sends the code one bit at a time from its top bit, since Bits would otherwise write it in
  // reverse order.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  // Fixed Huffman literal/length codes (RFC 1951, 3.2.6).
  void Literal(int symbol) {
    // The four ranges have codes of 8, 9, 7 and 8 bits. Symbol 255 becomes 0x190 + 111 = 0x1FF in
    // nine bits, symbol 259 becomes 3 in seven, and the end of block, 256, is seven zero bits.
    if (symbol < 144) Code(0x30 + symbol, 8);
    else if (symbol < 256) Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) Code(symbol - 256, 7);
    else Code(0xC0 + symbol - 280, 8);
  }
};

TEST(PngDecoder, ReadsZerosForReferencesBeforeTheStartOfTheData) {
  // 2 x 1 RGBA. The scanline is filter 0, a transparent black pixel and an
  // opaque red one. The stream starts with a match of length 5 at distance
  // 1000: it copies the filter byte and the first pixel from the history that
  // precedes the data, which a PNG encoder may take as zeros.
  BitWriter bits;
  bits.Bits(1, 1);      // final block
  bits.Bits(1, 2);      // fixed Huffman codes
  bits.Literal(259);    // length 5
  // Distance codes of a fixed block are plain five-bit numbers, sent top bit first like other
  // codes. The extra bits that follow are an ordinary number, here 231, and go lowest bit first
  // through Bits.
  bits.Code(19, 5);     // distance code 19: 769..1024, 8 extra bits
  bits.Bits(1000 - 769, 8);
  for (int b : {255, 0, 0, 255}) bits.Literal(b);
  bits.Literal(256);    // end of block
  Bytes zlib = {0x78, 0x01};
  zlib.insert(zlib.end(), bits.out.begin(), bits.out.end());
  zlib.insert(zlib.end(), {0, 0, 0, 0});
  Bytes ihdr = {0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0};
  Bytes file = JoinChunks({{"IHDR", ihdr}, {"IDAT", zlib}, {"IEND", {}}});

  // zlib itself refuses such a stream.
  Bytes inflated(9);
  uLongf size = uLongf(inflated.size());
  EXPECT_NE(uncompress(inflated.data(), &size, zlib.data(), uLong(zlib.size())), Z_OK);

  Image image;
  ASSERT_NO_THROW(Decode(file, image));
  EXPECT_EQ(image.Pixel(0, 0), 0x00000000u);
  // Pixel gives alpha in the top byte, then red, green and blue, so opaque red reads 0xFFFF0000.
  EXPECT_EQ(image.Pixel(1, 0), 0xFFFF0000u);
}

TEST(PngDecoder, ADecoderIsReusableAfterAFailure) {
  WriteSpec spec;
  spec.colourType = PNG_COLOR_TYPE_PALETTE;
  spec.palette = true;
  spec.transparency = true;
  spec.width = 5;
  Bytes good = WritePng(spec);
  // Thirty bytes reach past IEND's 12 and the last IDAT's CRC into the image data, so the first
  // decode fails after palette and transparency have been read.
  Bytes bad(good.begin(), good.end() - 30);
  // Decoder, image and reader are shared by both decodes, unlike in Decode, which opens a new
  // reader each time. State left over from the broken file would show up in the second result.
  PngDecoder decoder;
  Image image;
  BufferedReader reader;
  reader.OpenMemory("bad", bad.data(), std::uint32_t(bad.size()));
  EXPECT_THROW(decoder.DecodePng(image, reader), DecodeError);
  reader.OpenMemory("good", good.data(), std::uint32_t(good.size()));
  ASSERT_NO_THROW(decoder.DecodePng(image, reader));
  int width, height;
  EXPECT_EQ(OurRgba(image), ReferenceRgba(good, width, height));
}

}  // namespace
