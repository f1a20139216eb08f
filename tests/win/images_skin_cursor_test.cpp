// Cursors from skin images, read back from the platform: the stored rows end
// up turned over (the skin stores cursor pictures upside down for this), the
// alpha channel survives, palette pictures are widened, and a broken or
// missing picture gives a 1 x 1 cursor or none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "images/png_writer.h"
#include "images/skin_block.h"
#include "images/skin_cursor.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 32 x 32: the top half of the PNG red and opaque, the bottom half blue and
// half transparent.
Bytes TwoHalves() {
  Bytes rgba;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (y < 16) rgba.insert(rgba.end(), {255, 0, 0, 255});
      else rgba.insert(rgba.end(), {0, 0, 255, 128});
  return EncodePngRgba(rgba.data(), 32, 32);
}

// A 2 x 2 palette PNG (colour type 3) with a stored deflate block; entry 1 is
// green. Check values are not verified by the decoder and left 0.
Bytes PalettePicture() {
  auto chunk = [](Bytes& out, const char* type, const Bytes& data) {
    std::uint32_t n = std::uint32_t(data.size());
    out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0, 0, 0, 0});
  };
  Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
  chunk(file, "IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, 3, 0, 0, 0});
  chunk(file, "PLTE", {0, 0, 0, 0, 255, 0});
  chunk(file, "IDAT", {0x78, 0x01, 0x01, 6, 0, 0xF9, 0xFF, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0});
  chunk(file, "IEND", {});
  return file;
}

// The cursor's colour bitmap as 32-bit pixels, top screen row first.
std::vector<std::uint32_t> ScreenPixels(HCURSOR cursor, int& width, int& height, ICONINFO& info) {
  std::vector<std::uint32_t> pixels;
  if (!GetIconInfo(cursor, &info)) return pixels;
  BITMAP bitmap = {};
  GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO request = {};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width;
  request.bmiHeader.biHeight = -height;  // top-down
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  pixels.resize(std::size_t(width) * height);
  HDC dc = CreateCompatibleDC(nullptr);
  int rows = GetDIBits(dc, info.hbmColor, 0, UINT(height), pixels.data(), &request, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (rows != height) pixels.clear();
  return pixels;
}

class SkinCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SkinImageFile> images = {
        {"NScur", TwoHalves()}, {"palette", PalettePicture()}, {"broken", Bytes(40, 7)}};
    Bytes block;
    ASSERT_TRUE(BuildSkinBlock(images, block));
    path = UserTempFolder() + "\\" + UniqueName("images_cursor") + ".bin";
    ASSERT_TRUE(WriteWholeFile(path, std::string(block.begin(), block.end())));
    table.InitSkinImages();
    table.OpenSkinImages(path.c_str(), 0);
    ASSERT_TRUE(table.IsOpen());
  }
  void TearDown() override {
    table.CloseSkinImages();
    DeleteFileA(path.c_str());
  }
  std::string path;
  SkinImageTable table;
};

TEST_F(SkinCursor, TurnsTheStoredPictureOverAndKeepsItsAlpha) {
  HCURSOR cursor = CursorFromImage(table, "nscur", 11, 11);
  ASSERT_NE(cursor, nullptr);
  int width = 0, height = 0;
  ICONINFO info = {};
  std::vector<std::uint32_t> screen = ScreenPixels(cursor, width, height, info);
  DestroyCursor(cursor);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  ASSERT_EQ(screen.size(), 32u * 32);
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 11u);
  EXPECT_EQ(info.yHotspot, 11u);
  // What the PNG shows at the bottom is at the top of the screen.
  EXPECT_EQ(screen[0], 0x800000FFu);
  EXPECT_EQ(screen[31 * 32 + 5], 0xFFFF0000u);
}

TEST_F(SkinCursor, WidensPalettePictures) {
  HCURSOR cursor = CursorFromImage(table, "palette", 0, 0);
  ASSERT_NE(cursor, nullptr);
  int width = 0, height = 0;
  ICONINFO info = {};
  std::vector<std::uint32_t> screen = ScreenPixels(cursor, width, height, info);
  DestroyCursor(cursor);
  ASSERT_EQ(width, 2);
  ASSERT_EQ(screen.size(), 4u);
  // PNG rows: (0, 1) over (0, 1); entry 0 black, entry 1 green, both opaque.
  EXPECT_EQ(screen[0], 0xFF000000u);
  EXPECT_EQ(screen[1], 0xFF00FF00u);
}

TEST_F(SkinCursor, ABrokenPictureGivesAOnePixelCursorAndAMissingOneNone) {
  CaptureLog log;
  HCURSOR cursor = CursorFromImage(table, "broken", 0, 0);
  ASSERT_NE(cursor, nullptr);
  int width = 0, height = 0;
  ICONINFO info = {};
  std::vector<std::uint32_t> screen = ScreenPixels(cursor, width, height, info);
  DestroyCursor(cursor);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0], 0xFFFFFFFFu);
  EXPECT_TRUE(log.lines.empty());

  EXPECT_EQ(CursorFromImage(table, "NESWcur", 10, 10), nullptr);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Bild NESWcur nicht gefunden"});
}

}  // namespace
