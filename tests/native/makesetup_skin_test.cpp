// makesetup skin and skin-dump: images of every PNG form (written by libpng)
// are stored as 8-bit RGBA that libpng reads back as the same picture; the
// records' order, the name rules, refused images with their reason, and what
// skin-dump does with a record it cannot decode.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "images/skin_block.h"
#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// At this size all seven Adam7 passes hold pixels: the second starts at column 4 and the third at
// row 4. Seven samples also leave the last byte of a row partly filled at 1, 2 and 4 bits (7, 14
// and 28 bits).
constexpr int Width = 7, Height = 5;

// The brace lists in the tests rely on this order, interlace before transparency. Transparency
// means a colour key for RGB and an alpha table for palettes; plain grey forms leave it off, as
// WriteForm expects them to be opaque.
struct Form {
  const char* name;
  int colourType, depth;
  bool interlace = false;
  bool transparency = false;  // tRNS
};

// libpng calls this repeatedly while it produces the file. The I/O pointer is the vector given to
// png_set_write_fn, so the pieces add up there to the whole file.
void Collect(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// A vector needs no flush, but with a null callback libpng would use its own, which takes the I/O
// pointer for a stdio file.
void NoFlush(png_structp) {}

// The index counts samples, not pixels. Below 8 bits the value is ORed in, so the row must start
// as zeros and the value must fit the depth.
void PutSample(Bytes& row, int index, int depth, unsigned value) {
  if (depth == 16) {
    row[std::size_t(index) * 2] = std::uint8_t(value >> 8);
    row[std::size_t(index) * 2 + 1] = std::uint8_t(value);
  } else if (depth == 8) {
    row[std::size_t(index)] = std::uint8_t(value);
  } else {
    int perByte = 8 / depth;
    // The leftmost sample takes the highest bits. Depth 2, index 5: four samples per byte, so byte
    // 1, second place, shift 8 - 2 * 2 = 4; value 3 becomes 0x30.
    row[std::size_t(index / perByte)] |= std::uint8_t(value << (8 - depth * (index % perByte + 1)));
  }
}

// A picture in the form given, and the 8-bit RGBA picture it shows (16-bit
// samples by their high byte, transparency as alpha).
Bytes WriteForm(const Form& f, Bytes& expected) {
  int channels = f.colourType == PNG_COLOR_TYPE_RGB ? 3 : f.colourType == PNG_COLOR_TYPE_RGBA ? 4
                 : f.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  unsigned max = (1u << f.depth) - 1;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  // The cap matters for 16-bit forms, where max is 65535 and no palette is used. Every third alpha
  // is 0, starting with the first entry; the casts wrap the other values modulo 256.
  for (unsigned i = 0; i <= std::min(max, 255u); ++i) {
    palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5 + 3)});
    alphas.push_back(png_byte(i % 3 == 0 ? 0 : 255 - i * 2));
  }
  const unsigned keyRed = 200, keyGreen = 17, keyBlue = 90;
  // Rows are rounded up to whole bytes: seven 4-bit samples are 28 bits, and (28 + 7) / 8 = 4
  // bytes.
  std::vector<Bytes> rows(Height, Bytes((std::size_t(Width) * channels * f.depth + 7) / 8, 0));
  expected.clear();
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      unsigned v[4];
      for (int c = 0; c < 4; ++c) v[c] = unsigned(x * 9001 + y * 3203 + c * 20011) & max;
      // Other pixels cannot hit the key by accident. At 8 bits their green is red + 43 modulo 256,
      // so red 200 goes with green 243, not 17; at 16 bits red 51400 goes with 5875, not 4369.
      bool key = f.transparency && f.colourType == PNG_COLOR_TYPE_RGB && (x + y) % 4 == 0;
      if (key) {
        // Multiplying by 257 repeats the byte in both halves: 200 becomes 51400 = 0xC8C8, whose
        // high byte is 200 again, so both depths expect the same colour.
        v[0] = keyRed * (f.depth == 16 ? 257 : 1);
        v[1] = keyGreen * (f.depth == 16 ? 257 : 1);
        v[2] = keyBlue * (f.depth == 16 ? 257 : 1);
      }
      for (int c = 0; c < channels; ++c) PutSample(rows[y], x * channels + c, f.depth, v[c]);
      // Below 16 bits the scaling leaves no remainder, since 1, 3, 15 and 255 all divide 255: a
      // 2-bit 2 gives 2 * 255 / 3 = 170.
      auto eight = [&](unsigned s) { return std::uint8_t(f.depth == 16 ? s >> 8 : s * 255 / max); };
      switch (f.colourType) {
        case PNG_COLOR_TYPE_GRAY: expected.insert(expected.end(), {eight(v[0]), eight(v[0]), eight(v[0]), 255}); break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          expected.insert(expected.end(), {eight(v[0]), eight(v[0]), eight(v[0]), eight(v[1])});
          break;
        case PNG_COLOR_TYPE_RGB:
          // A pixel of the key colour keeps its colour and loses only its alpha: 200, 17, 90, 0.
          expected.insert(expected.end(), {eight(v[0]), eight(v[1]), eight(v[2]), std::uint8_t(key ? 0 : 255)});
          break;
        case PNG_COLOR_TYPE_RGBA:
          expected.insert(expected.end(), {eight(v[0]), eight(v[1]), eight(v[2]), eight(v[3])});
          break;
        default: {
          // The sample is an index here and is looked up unscaled; the mask with max keeps it
          // within the palette's entries.
          const png_color& p = palette[v[0]];
          expected.insert(expected.end(), {p.red, p.green, p.blue, f.transparency ? alphas[v[0]] : png_byte(255)});
        }
      }
    }
  Bytes out;
  // There is no error handler and no setjmp, so an error while writing aborts the test program
  // instead of returning half a file.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Collect, NoFlush);
  png_set_IHDR(png, info, Width, Height, f.depth, f.colourType,
               f.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (f.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_color_16 colourKey = {};
  colourKey.red = png_uint_16(keyRed * (f.depth == 16 ? 257 : 1));
  colourKey.green = png_uint_16(keyGreen * (f.depth == 16 ? 257 : 1));
  colourKey.blue = png_uint_16(keyBlue * (f.depth == 16 ? 257 : 1));
  // One call serves both kinds: a palette image passes one alpha for each entry, an RGB image
  // passes the count 0 and uses the key.
  if (f.transparency)
    png_set_tRNS(png, info, alphas.data(), f.colourType == PNG_COLOR_TYPE_PALETTE ? int(alphas.size()) : 0,
                 &colourKey);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  // For Adam7 libpng goes through the rows once per pass by itself, so the full picture is handed
  // over a single time.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The chunk types of a PNG file in order.
std::vector<std::string> ChunkTypes(const Bytes& file) {
  std::vector<std::string> types;
  // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
  // 4-byte check value: IHDR at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
  for (std::size_t at = 8; at + 8 <= file.size();) {
    std::size_t length = std::size_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(file.data() + at + 4), 4);
    at += 12 + length;
  }
  return types;
}

// libpng's reading of an 8-bit RGBA file, as 8-bit RGBA.
Bytes ReadRgba(const Bytes& file, int& width, int& height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  // Must come after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which computes the buffer from it.
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = int(image.width);
  height = int(image.height);
  return pixels;
}

class MakesetupSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = ScratchFolder("makesetup_skin");
    fs::create_directory(folder / "in");
  }
  void TearDown() override { fs::remove_all(folder); }

  RunResult Skin() {
    return RunMakesetup("skin " + Quote(folder / "in") + " -o " + Quote(folder / "skin.bin"));
  }
  // The block's used records, in directory order.
  std::vector<std::pair<std::string, Bytes>> Records() {
    std::string block = ReadBytes(folder / "skin.bin");
    std::vector<std::pair<std::string, Bytes>> records;
    // ReadSkinRecord is given no length, so a block too short for the directory yields no records
    // instead of being read past its end.
    if (block.size() < SkinDirectorySize) return records;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    for (std::uint32_t i = 0; i < SkinRecordCount; ++i) {
      SkinRecord record = ReadSkinRecord(bytes, i);
      // An empty name marks an unused record. Offsets count from the start of the block, not from
      // the end of the directory.
      if (record.name[0]) records.push_back({record.name, Bytes(bytes + record.offset, bytes + record.offset + record.size)});
    }
    return records;
  }

  fs::path folder;
};

TEST_F(MakesetupSkin, EveryPngFormIsStoredAsTheRgbaPictureItShows) {
  const Form forms[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1},          {"grey2", PNG_COLOR_TYPE_GRAY, 2},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4},          {"grey8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16},        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {"rgb8", PNG_COLOR_TYPE_RGB, 8},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16},          {"rgbkey8", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgbkey16", PNG_COLOR_TYPE_RGB, 16, false, true},
      {"palette1", PNG_COLOR_TYPE_PALETTE, 1},    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, true},
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, true}, {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"rgba8", PNG_COLOR_TYPE_RGBA, 8},          {"rgba16", PNG_COLOR_TYPE_RGBA, 16},
      {"adam7rgba", PNG_COLOR_TYPE_RGBA, 8, true}, {"adam7palette", PNG_COLOR_TYPE_PALETTE, 2, true, true},
      {"adam7grey16", PNG_COLOR_TYPE_GRAY, 16, true},
  };
  std::vector<Bytes> expected;
  for (const Form& form : forms) {
    expected.emplace_back();
    Bytes file = WriteForm(form, expected.back());
    WriteBytes(folder / "in" / (std::string(form.name) + ".png"), std::string(file.begin(), file.end()));
  }
  RunResult run = Skin();
  ASSERT_EQ(run.status, 0) << run.error;
  auto records = Records();
  // Fatal on a mismatch, because the loop below indexes the records by the number of forms.
  ASSERT_EQ(records.size(), std::size(forms));
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    const auto& [name, file] = records[i];
    SCOPED_TRACE(name);
    // The records come in name order, not in the order of forms, so the expected picture is found
    // by name: adam7grey16 is the last form but sorts first. The search relies on each record
    // bearing a form's name.
    std::size_t form = 0;
    while (name != forms[form].name) ++form;
    EXPECT_EQ(ChunkTypes(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // IHDR's data start at 16, after the signature, length and type: width at 16, height at 20,
    // then depth at 24, colour type at 25 and interlace at 28.
    ASSERT_GT(file.size(), 29u);
    EXPECT_EQ(file[24], 8);   // bit depth
    EXPECT_EQ(file[25], 6);   // RGBA
    EXPECT_EQ(file[28], 0);   // not interlaced
    int width = 0, height = 0;
    EXPECT_TRUE(ReadRgba(file, width, height) == expected[form]);
    EXPECT_EQ(width, Width);
    EXPECT_EQ(height, Height);
  }
}

// Standard names first in the standard order, the others after them in
// alphabetical order; the images take the last records.
TEST_F(MakesetupSkin, RecordsAreOrderedAndNamesChecked) {
  Bytes rgba;
  Bytes one = WriteForm({"x", PNG_COLOR_TYPE_RGBA, 8}, rgba);
  std::string png(one.begin(), one.end());
  // The last name has exactly 15 characters, the longest a record takes; the refused list below
  // has one of 16.
  for (const char* name : {"zeta", "Alpha", "defcur11", "check1", "fifteen_chars_x"})
    WriteBytes(folder / "in" / (std::string(name) + ".png"), png);
  WriteBytes(folder / "in" / "notes.txt", "not an image");
  RunResult run = Skin();
  ASSERT_EQ(run.status, 0) << run.error;
  std::vector<std::string> names;
  for (const auto& record : Records()) names.push_back(record.first);
  EXPECT_EQ(names, (std::vector<std::string>{"check1", "defcur11", "Alpha", "fifteen_chars_x", "zeta"}));
  std::string block = ReadBytes(folder / "skin.bin");
  // Five images fill the last five records, so the first used one is at SkinRecordCount - 5, and
  // its data follow the directory directly.
  SkinRecord first = ReadSkinRecord(reinterpret_cast<const std::uint8_t*>(block.data()), SkinRecordCount - 5);
  EXPECT_STREQ(first.name, "check1");
  EXPECT_EQ(first.offset, SkinDirectorySize);
  // A missing standard image is only a warning: the same run ended with status 0.
  EXPECT_NE(run.error.find("warning: no check2.png"), std::string::npos);

  struct Case {
    const char* file;
    std::string says;
  };
  const Case refused[] = {
      {"sixteen_chars_xx.png", "does not fit a skin record (1 to 15 characters)"},
      {"ZETA.png", "differ only in case"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    WriteBytes(folder / "in" / c.file, png);
    // The successful run, or an earlier case, must not leave a block behind, or the check that a
    // refused run writes none would prove nothing.
    fs::remove(folder / "skin.bin");
    RunResult bad = Skin();
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.error.find(c.says), std::string::npos) << bad.error;
    EXPECT_FALSE(fs::exists(folder / "skin.bin"));
    // Takes the offending file away again, so that the next case fails for its own reason only.
    fs::remove(folder / "in" / c.file);
  }
}

// A picture libpng cannot read is refused with libpng's reason; one the
// setup would not draw as libpng reads it, with the setup's.
TEST_F(MakesetupSkin, RefusedImagesSayWhy) {
  Bytes rgba;
  Bytes good = WriteForm({"x", PNG_COLOR_TYPE_RGBA, 8}, rgba);
  Bytes badCrc = good;
  // IHDR's data end at 16 + 13 = 29, so this changes the first check byte and leaves the header's
  // values intact.
  badCrc[29] ^= 1;  // inside IHDR's check value
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;
  };
  // The 40 bytes of the cut file hold the signature and IHDR (33 bytes) and 7 of the next chunk's
  // 8 header bytes. Its expected text stops before libpng's reason.
  const Case cases[] = {
      {"text", "kein Bild", "not a readable PNG image (libpng: Not a PNG file)"},
      {"cut", std::string(good.begin(), good.begin() + 40), "not a readable PNG image (libpng: "},
      {"header check", std::string(badCrc.begin(), badCrc.end()), "not a readable PNG image (libpng: IHDR: CRC error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "in");
    fs::create_directory(folder / "in");
    WriteBytes(folder / "in" / "bild.png", c.bytes);
    RunResult run = Skin();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("bild.png: " + c.says), std::string::npos) << run.error;
    EXPECT_FALSE(fs::exists(folder / "skin.bin"));
  }
  // Wider than the setup draws: libpng reads it, the setup's decoder refuses it.
  std::vector<std::uint8_t> wide;
  {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &wide, Collect, NoFlush);
    // One pixel beyond the 8192 that the message must name; a single 8-bit grey row keeps the file
    // small.
    png_set_IHDR(png, info, 8193, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row(8193, 7);
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }
  fs::remove_all(folder / "in");
  fs::create_directory(folder / "in");
  WriteBytes(folder / "in" / "breit.png", std::string(wide.begin(), wide.end()));
  RunResult run = Skin();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.error.find("breit.png: the setup's decoder cannot read it: "), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("8192"), std::string::npos) << run.error;
}

// skin-dump writes what the setup shows for every record, the fallback for a
// record it cannot decode, says so, and ends with status 1.
TEST_F(MakesetupSkin, DumpReportsWhatItCannotDecode) {
  Bytes rgba;
  Bytes good = WriteForm({"x", PNG_COLOR_TYPE_RGBA, 8}, rgba);
  // The broken record has the first four signature bytes and then wrong ones. The block is built
  // directly, since the skin command refuses such an image.
  std::vector<SkinImageFile> images = {{"gut", good}, {"kaputt", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}}};
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(BuildSkinBlock(images, block));
  WriteBytes(folder / "skin.bin", std::string(block.begin(), block.end()));
  RunResult dump = RunMakesetup("skin-dump " + Quote(folder / "skin.bin") + " " + Quote(folder / "out"));
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.error.find("kaputt: cannot be decoded; written as the fallback the setup shows"),
            std::string::npos)
      << dump.error;
  EXPECT_EQ(dump.error.find("gut"), std::string::npos) << dump.error;
  int width = 0, height = 0;
  // ReadBytes gives a string, so the lambda copies it into the byte vector ReadRgba takes. The
  // fallback is a single opaque white pixel.
  Bytes shown(ReadRgba([&] {
    std::string bytes = ReadBytes(folder / "out" / "kaputt.png");
    return Bytes(bytes.begin(), bytes.end());
  }(), width, height));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  EXPECT_TRUE(shown == (Bytes{255, 255, 255, 255}));
  // The raw folder holds gut's image, which must still show the picture that was put in.
  std::string raw = ReadBytes(folder / "out" / "raw" / "gut.png");
  EXPECT_TRUE(ReadRgba(Bytes(raw.begin(), raw.end()), width, height) == rgba);

  WriteBytes(folder / "short.bin", std::string(100, '\0'));
  RunResult shortBlock = RunMakesetup("skin-dump " + Quote(folder / "short.bin") + " " + Quote(folder / "out2"));
  EXPECT_EQ(shortBlock.status, 1);
  EXPECT_NE(shortBlock.error.find("shorter than a skin directory"), std::string::npos) << shortBlock.error;
}

}  // namespace
