// The skin image table on a real skin block file: lookup by name, the cache
// and its keys, the fallback, and corrupt or missing images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "images/png_writer.h"
#include "images/skin_block.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h picture of one colour (straight RGBA), its first pixel transparent.
Bytes Picture(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes rgba;
  for (std::uint32_t i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {r, g, b, std::uint8_t(i ? 255 : 0)});
  return EncodePngRgba(rgba.data(), w, h);
}

// Being other than 0, it makes offsets counted from the start of the file differ from those
// counted from the start of the block, so mixing up the two fails.
constexpr std::uint64_t Lead = 137;  // the block does not start the file

// The block file is written once for the whole suite and removed at its end. Each test opens a
// table of its own on it, so the cache starts empty and its counts do not depend on the order of
// the tests.
class SkinTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters. The images fill the directory's last records in this sequence, so the two
    // "dup" entries land at 494 and 499, and "pastend" must stay last because its record is the
    // one rewritten below. "broken" has a valid record whose bytes are no PNG.
    std::vector<SkinImageFile> images = {
        {"dup", Picture(1, 2, 255, 0, 0)},
        {"Ibeamcur", Picture(2, 3, 1, 2, 3)},
        {"check1", Picture(13, 15, 0, 0, 0)},
        {"down24left", Picture(4, 24, 9, 9, 9)},
        {"broken", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}},
        {"dup", Picture(3, 1, 0, 255, 0)},
        {"pastend", Picture(1, 1, 0, 0, 0)},
    };
    Bytes block;
    ASSERT_TRUE(BuildSkinBlock(images, block));
    // Make the last record reach past the end of the file.
    SkinRecord last = ReadSkinRecord(block.data(), SkinRecordCount - 1);
    // Only the size changes. The name and offset stay valid, so the lookup succeeds and the
    // failure comes when the image is read.
    last.size = 0x7FFFFFF0;
    WriteSkinRecord(block.data(), SkinRecordCount - 1, last);
    // The lead is filled with 0xEE, so a directory read from the start of the file by mistake
    // would not match.
    Bytes file(Lead + block.size(), 0xEE);
    std::copy(block.begin(), block.end(), file.begin() + Lead);
    std::FILE* f = std::fopen(Path(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);
  }
  static void TearDownTestSuite() { std::remove(Path()); }
  static const char* Path() { return "images_skin_table_test.bin"; }

  void SetUp() override {
    table.InitSkinImages();
    table.OpenSkinImages(Path(), Lead);
    ASSERT_TRUE(table.IsOpen());
  }
  void TearDown() override { table.CloseSkinImages(); }

  SkinImageTable table;
};

TEST_F(SkinTable, FindsNamesWithoutRegardToCaseFromTheEndOfTheDirectory) {
  CaptureLog log;
  // The block's seven images take records 494 to 500.
  for (const char* name : {"IBeamcur", "IBEAMCUR", "ibeamcur", "Ibeamcur"})
    EXPECT_EQ(table.FindSkinImage(name, true), 495) << name;
  EXPECT_EQ(table.FindSkinImage("dup", true), 499);  // the later of two records
  // 0 means not found. The second argument decides whether a miss is reported: this one is logged,
  // the next, with false, is not.
  EXPECT_EQ(table.FindSkinImage("Ibeamcu", true), 0);
  EXPECT_EQ(table.FindSkinImage("radiopat0", false), 0);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Bild Ibeamcu nicht gefunden"});

  // The size tells the two records apart: the earlier "dup" is 1 x 2 and red, this one 3 x 1 and
  // green. Pixel 1 is read because pixel 0 is transparent.
  const Image& dup = table.GetSkinImageRaw("DUP");
  EXPECT_EQ(dup.Width(), 3);
  EXPECT_EQ(dup.Pixel(1, 0), 0xFF00FF00u);
}

TEST_F(SkinTable, CachesEachNameAndColourPairOnce) {
  CaptureLog log;
  const Image& first = table.GetSkinImage("Down24Left");
  const Image& again = table.GetSkinImage("down24LEFT");
  // Equal addresses prove that the second request was served from the cache and not decoded again.
  // The spelling of the name does not make a new entry.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(table.CacheCount(), 1);
  EXPECT_EQ(first.Width(), 4);
  EXPECT_EQ(first.Height(), 24);

  // check1's first pixel is transparent: each getter resolves it its own way.
  const Image& grey = table.GetSkinImage("check1");
  const Image& white = table.GetSkinImageOnWhite("check1");
  const Image& raw = table.GetSkinImageRaw("check1");
  const Image& caption = table.GetImage("check1", 0xFF8F8F8F, OpaqueWhite);
  // One entry for "down24left" and four for "check1", since the background colours are part of the
  // key. The references taken above are still read below, so adding an entry must not move the
  // earlier images.
  EXPECT_EQ(table.CacheCount(), 5);
  EXPECT_NE(&grey, &white);
  EXPECT_EQ(grey.Pixel(0, 0), DialogGreyPixel);
  EXPECT_EQ(white.Pixel(0, 0), OpaqueWhite);
  EXPECT_EQ(raw.Pixel(0, 0), 0u);
  EXPECT_EQ(caption.Pixel(0, 0), OpaqueWhite);  // top row of the gradient
  EXPECT_EQ(grey.Pixel(5, 5), OpaqueBlack);
  EXPECT_EQ(&table.GetSkinImageOnWhite("CHECK1"), &white);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SkinTable, ACorruptRecordGivesTheFallbackAndIsCached) {
  CaptureLog log;
  // One image fails in decoding, the other because its size runs past the end of the file. The
  // caller sees the same in both cases: a white 1 x 1 image and no log line.
  for (const char* name : {"broken", "pastend"}) {
    const Image& image = table.GetSkinImage(name);
    EXPECT_EQ(image.Width(), 1) << name;
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(image.Pixel(0, 0), OpaqueWhite);
    // The fallback is kept under the name, so a bad record is not read again at each request.
    EXPECT_EQ(&table.GetSkinImage(name), &image);
  }
  EXPECT_EQ(table.CacheCount(), 2);
  EXPECT_TRUE(log.lines.empty());
  // The table goes on working.
  EXPECT_EQ(table.GetSkinImage("Ibeamcur").Width(), 2);
}

TEST(SkinTableUnopened, EveryRequestGivesTheFallbackAndReportsTheName) {
  CaptureLog log;
  SkinImageTable table;
  table.InitSkinImages();
  for (int pass = 0; pass < 2; ++pass) {  // not cached: reported every time
    const Image& image = table.GetSkinImage("check1");
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Pixel(0, 0), OpaqueWhite);
    EXPECT_EQ(table.GetSkinImageRaw("IBeamcur").Width(), 1);
  }
  EXPECT_EQ(table.CacheCount(), 0);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Bild check1 nicht gefunden", "Bild IBeamcur nicht gefunden",
                                                    "Bild check1 nicht gefunden", "Bild IBeamcur nicht gefunden"}));

  // A file that cannot be opened is reported by the file layer; the table
  // then stays without images.
  log.Clear();
  // The error is logged, but it must not leave this call as an exception: nothing here catches
  // one, so the test would fail.
  table.OpenSkinImages("images_no_such_skin_file.bin", 0);
  EXPECT_FALSE(table.IsOpen());
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(table.GetSkinImage("check1").Width(), 1);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Bild check1 nicht gefunden"});
  // Closing is allowed although the file was not opened.
  table.CloseSkinImages();
}

TEST(SkinTableUnopened, AFileTooShortForTheDirectoryLeavesNoImages) {
  const char* path = "images_short_skin_test.bin";
  std::FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  // 5000 bytes end inside the directory. Unlike a single bad image, this is logged as an error and
  // leaves the table closed.
  Bytes some(5000, 0);
  std::fwrite(some.data(), 1, some.size(), f);
  std::fclose(f);
  CaptureLog log;
  SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(path, 0);
  EXPECT_FALSE(table.IsOpen());
  EXPECT_EQ(log.errors.size(), 1u);
  table.CloseSkinImages();
  std::remove(path);
}

TEST(SkinBlock, RefusesNamesAndCountsThatDoNotFit) {
  Bytes block;
  // Fifteen characters are the longest name accepted; sixteen are refused below.
  EXPECT_TRUE(BuildSkinBlock({{"fifteen_chars_x", Bytes(3, 1)}}, block));
  EXPECT_EQ(block.size(), SkinDirectorySize + 3);
  SkinRecord record = ReadSkinRecord(block.data(), SkinRecordCount - 1);
  // The only image sits in the last record, and its bytes start right behind the directory.
  EXPECT_EQ(record.offset, SkinDirectorySize);
  EXPECT_EQ(record.size, 3u);
  EXPECT_STREQ(record.name, "fifteen_chars_x");
  EXPECT_FALSE(BuildSkinBlock({{"sixteen_chars_xx", Bytes(3, 1)}}, block));
  EXPECT_FALSE(BuildSkinBlock({{"", Bytes(3, 1)}}, block));
  // The length is given explicitly because the literal alone would end at its zero byte. A name
  // with such a byte would read back as "a".
  EXPECT_FALSE(BuildSkinBlock({{std::string("a\0b", 3), Bytes(3, 1)}}, block));
  // The directory has 501 records, numbered 0 to 500, but takes 500 images at most. Record 0 stays
  // free, since FindSkinImage returns 0 for a name it does not find.
  EXPECT_FALSE(BuildSkinBlock(std::vector<SkinImageFile>(501, {"x", {}}), block));
  // Repeated names and images without any bytes are accepted; the count alone decided the refusal
  // above.
  EXPECT_TRUE(BuildSkinBlock(std::vector<SkinImageFile>(500, {"x", {}}), block));
}

}  // namespace
