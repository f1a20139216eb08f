// The default skin that makesetup embeds: layout of the block, the form of
// every image, the sizes the controls draw them at, and what skin-dump makes
// of it. No screenshots: the pictures are checked through the decoders.
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "default_skin.h"
#include "files/disk_file.h"
#include "images/png_decoder.h"
#include "images/skin_block.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Width comes first, so a braced pair such as {13, 15} means 13 wide and 15 high.
struct Size {
  int width, height;
};

// The sizes at which the controls place the pictures.
const std::map<std::string, Size>& DocumentedSizes() {
  // Built by the lambda on the first call and kept for the whole process, so the returned
  // reference stays valid. A name entered twice would only overwrite its size and leave the map
  // short of the count that the first test compares.
  static const std::map<std::string, Size> sizes = [] {
    std::map<std::string, Size> s;
    for (const char* n : {"check1", "check2", "check3", "check4", "check5", "check6"}) s[n] = {13, 15};
    for (const char* n : {"ltupbutton", "rtupbutton", "rbupbutton", "lbupbutton", "ltdwnbutton", "rtdwnbutton",
                          "rbdwnbutton", "lbdwnbutton"})
      s[n] = {5, 5};
    for (const char* end : {"top", "bottom"}) {
      s[std::string(end) + "border"] = {13, 3};
      s[std::string(end) + "reiter3"] = {13, 3};
      // The digit adds to the thickness: topreiter0 is 13 x 3, topreiter1 13 x 4 and topreiter2 13
      // x 5. Number 3 falls outside this series and is set separately to 13 x 3.
      for (int d = 0; d < 3; ++d) s[std::string(end) + "reiter" + std::to_string(d)] = {13, 3 + d};
    }
    for (const char* end : {"left", "right"}) {
      s[std::string(end) + "border"] = {3, 13};
      s[std::string(end) + "reiter3"] = {3, 13};
      // As above with the axes swapped: here the width grows, so leftreiter2 is 5 x 13.
      for (int d = 0; d < 3; ++d) s[std::string(end) + "reiter" + std::to_string(d)] = {3 + d, 13};
    }
    for (const char* n : {"defcur11", "Ibeamcur", "WEcur", "NWSEcur", "NScur", "NESWcur"}) s[n] = {32, 32};
    for (const char* n : {"ltedit", "lbedit", "rtedit", "rbedit"}) s[n] = {3, 3};
    s["vscrollgrip"] = {13, 10};
    s["hscrollgrip"] = {10, 13};
    for (const char* n : {"leftarrowup", "leftarrowdown", "rightarrowup", "rightarrowdown", "uparrowup",
                          "downarrowup", "uparrowdown", "downarrowdown"})
      s[n] = {13, 13};
    for (const char* n : {"save4", "ramdiskbmp", "folderbmp", "harddiskbmp", "laserdiskbmp", "netdiskbmp",
                          "refresh", "makedirbmp", "deletebmp", "rename", "copybmp", "unselectall", "selectallbmp"})
      s[n] = {16, 16};
    for (const char* n : {"nothingbmp", "emptysign1", "emptysign2", "plussign1", "plussign2", "unkownsign1",
                          "unkownsign2", "vertlinebmp", "minussign1", "minussign2"})
      s[n] = {15, 17};
    s["zoomcorner"] = {14, 14};
    for (const char* n : {"down24left", "down24right", "up24left", "up24right"}) s[n] = {4, 24};
    s["tbsep"] = {8, 24};
    for (const char* n : {"closebmp1", "closebmp2", "minimizebmp1", "minimizebmp2"}) s[n] = {20, 20};
    s["insthead"] = {500, 70};
    s["warnbmp"] = {32, 32};
    s["askbmp"] = {32, 32};
    return s;
  }();
  return sizes;
}

// PNG stores chunk lengths with the highest byte first. The cast on p[0] keeps the shift by 24
// unsigned; a promoted int would overflow from 0x80 on. Four bytes must be readable at p.
std::uint32_t Big32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Read callback for libpng. The io pointer carries the file and the position reached so far. A
// request past the end goes to png_error, which does not return but jumps to the setjmp in
// LibpngRgba.
void ReadMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<std::pair<const Bytes*, std::size_t>*>(png_get_io_ptr(png));
  if (in->second + length > in->first->size()) png_error(png, "end of data");
  std::memcpy(out, in->first->data() + in->second, length);
  in->second += length;
}

// libpng's RGBA rows, top first, as the reference for our decoder.
Bytes LibpngRgba(const Bytes& file) {
  // libpng keeps only a pointer to this pair, so it has to live until the last row is read.
  std::pair<const Bytes*, std::size_t> input{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // Any libpng error lands here. The empty result then fails the caller's size check instead of
  // being compared pixel by pixel.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &input, ReadMemory);
  png_read_info(png, info);
  std::uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Four bytes per pixel is right only for 8-bit RGBA, because no libpng transformation is
  // requested that would convert other formats.
  out.resize(std::size_t(w) * h * 4);
  // One pass over the rows is enough because the pictures are not interlaced.
  for (std::uint32_t y = 0; y < h; ++y) png_read_row(png, out.data() + std::size_t(y) * w * 4, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

TEST(DefaultSkin, HoldsTheNinetyStandardImagesInTheLastRecords) {
  Bytes block = DefaultSkinBlock();
  ASSERT_GT(block.size(), SkinDirectorySize);
  for (std::uint32_t i = 0; i < SkinRecordCount - StandardSkinImageCount; ++i) {
    SkinRecord r = ReadSkinRecord(block.data(), i);
    ASSERT_TRUE(r.offset == 0 && r.size == 0 && r.name[0] == 0) << "record " << i + 1;
  }
  // Running sum of the sizes: each picture must start exactly where the one before it ended, which
  // rules out gaps and overlaps.
  std::uint32_t expectedOffset = SkinDirectorySize;
  for (std::uint32_t k = 0; k < StandardSkinImageCount; ++k) {
    SkinRecord r = ReadSkinRecord(block.data(), SkinRecordCount - StandardSkinImageCount + k);
    EXPECT_STREQ(r.name, StandardSkinImageNames[k]) << "record " << 411 + k;
    EXPECT_EQ(r.offset, expectedOffset) << r.name;  // one after the other from 12000
    expectedOffset += r.size;
  }
  // After the last picture nothing may follow in the block.
  EXPECT_EQ(expectedOffset, block.size());
  EXPECT_EQ(DocumentedSizes().size(), StandardSkinImageCount);
}

// Checks the PNG container byte by byte first, then decodes the same bytes with our decoder and
// with libpng and compares every pixel.
TEST(DefaultSkin, EveryImageIsAPlainRgbaPngOfItsDocumentedSize) {
  Bytes block = DefaultSkinBlock();
  for (std::uint32_t k = 0; k < StandardSkinImageCount; ++k) {
    SkinRecord r = ReadSkinRecord(block.data(), SkinRecordCount - StandardSkinImageCount + k);
    SCOPED_TRACE(r.name);
    // Added in 64 bits so that a huge offset or size cannot wrap round and pass; the iterators
    // below rely on this bound.
    ASSERT_LE(std::uint64_t(r.offset) + r.size, block.size());
    Bytes file(block.begin() + r.offset, block.begin() + r.offset + r.size);

    // 8-bit RGBA, not interlaced, only IHDR, IDAT and IEND.
    ASSERT_GE(file.size(), 8u + 25);
    // The IHDR data starts at 16, after the 8-byte signature and the chunk's length and type.
    // Width and height fill 8 more bytes, which puts the bit depth at 24.
    EXPECT_EQ(file[8 + 8 + 8], 8);   // bit depth
    EXPECT_EQ(file[8 + 8 + 9], 6);   // colour type
    EXPECT_EQ(file[8 + 8 + 12], 0);  // interlace
    // Every chunk takes 12 bytes besides its data: length, type and CRC. IHDR with 13 data bytes
    // therefore leads from 8 to 33, and an empty IEND still satisfies the condition when exactly
    // 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= file.size();) {
      std::string type(file.begin() + at + 4, file.begin() + at + 8);
      EXPECT_TRUE(type == "IHDR" || type == "IDAT" || type == "IEND") << type;
      at += 12 + Big32(file.data() + at);
    }

    Image image;
    BufferedReader reader;
    reader.OpenMemory(r.name, file.data(), std::uint32_t(file.size()));
    ASSERT_NO_THROW(DecodePng(image, reader));
    // at() throws for a name missing from the table, so a picture without a listed size fails the
    // test.
    const Size& size = DocumentedSizes().at(r.name);
    EXPECT_EQ(image.Width(), size.width);
    EXPECT_EQ(image.Height(), size.height);

    Bytes reference = LibpngRgba(file);
    ASSERT_EQ(reference.size(), std::size_t(size.width) * size.height * 4);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        // In a picture 13 wide, pixel (2, 1) starts at byte (1 * 13 + 2) * 4 = 60.
        const std::uint8_t* p = reference.data() + (std::size_t(y) * size.width + x) * 4;
        ASSERT_EQ(image.Pixel(x, y), MakePixel(p[0], p[1], p[2], p[3])) << x << "," << y;
      }
  }
}

TEST(DefaultSkin, CursorPicturesAreStoredUpsideDown) {
  // The arrow's tip is the hot spot (9, 9) of the picture as it appears on
  // screen, so it lies at stored row 31 - 9. Below the tip the arrow widens to
  // the right: on screen (17, 19) is inside it and (17, 12) outside.
  Bytes block = DefaultSkinBlock();
  // 34 is the zero-based place of defcur11 among the standard names. The name check below stops
  // the test if that order changes.
  SkinRecord r = ReadSkinRecord(block.data(), SkinRecordCount - StandardSkinImageCount + 34);
  ASSERT_STREQ(r.name, "defcur11");
  Image image;
  BufferedReader reader;
  reader.OpenMemory(r.name, block.data() + r.offset, r.size);
  DecodePng(image, reader);
  // Screen row 0 is stored row 31, so the tip's row 9 is read from stored row 22.
  auto onScreen = [&](int x, int y) { return PixelAlpha(image.Pixel(x, 31 - y)); };
  // Rows 19 and 12 add up to 31, so flipping exchanges them: a picture stored upright would fail
  // both this check and the next.
  EXPECT_EQ(onScreen(17, 19), 255);
  EXPECT_EQ(onScreen(17, 12), 0);
  // Just below the tip any coverage will do, since an edge pixel may be partly transparent.
  EXPECT_GT(onScreen(9, 10), 0);
  EXPECT_EQ(onScreen(9, 5), 0);
}

TEST(DefaultSkin, SkinDumpWritesEveryPicture) {
  namespace fs = std::filesystem;
  // Named for this process: several test runs may share the temporary folder.
  fs::path folder = fs::temp_directory_path() / ("images_skin_dump_test_" + std::to_string(getpid()));
  // A run that stopped at a failed ASSERT never reaches the removal at the end, and process ids
  // are reused, so an old folder may still be here.
  fs::remove_all(folder);
  fs::create_directories(folder);
  Bytes block = DefaultSkinBlock();
  fs::path blockPath = folder / "skin.bin";
  {
    // Closed before the command starts, so that the other process finds the whole block on disk.
    std::FILE* f = std::fopen(blockPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  fs::path out = folder / "dump";
  std::string command = std::string(MAKESETUP_PATH) + " skin-dump " + blockPath.string() + " " + out.string() +
                        " > " + (folder / "log.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const fs::path& dir : {out, out / "raw"}) {
    int pictures = 0;
    // The iterator does not descend, so the pictures in raw are not counted again for the outer
    // folder; files with other extensions add 0.
    for (const auto& entry : fs::directory_iterator(dir)) pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 90) << dir;
  }
  // The dumped header picture is what GetSkinImage gives: opaque, 500 x 70.
  std::FILE* f = std::fopen((out / "insthead.png").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes file;
  // c is an int so that a 0xFF byte stays distinct from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) file.push_back(std::uint8_t(c));
  std::fclose(f);
  Image image;
  BufferedReader reader;
  reader.OpenMemory("insthead.png", file.data(), std::uint32_t(file.size()));
  DecodePng(image, reader);
  EXPECT_EQ(image.Width(), 500);
  EXPECT_EQ(image.Height(), 70);
  EXPECT_EQ(PixelAlpha(image.Pixel(0, 0)), 255);
  fs::remove_all(folder);
}

}  // namespace
