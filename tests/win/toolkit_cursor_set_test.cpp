// The cursor set built from a skin block: hot spots and sizes read back from
// the platform's cursors, empty slots for missing images and reserved slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "images/png_writer.h"
#include "images/skin_block.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"
#include "toolkit/cursor_set.h"

namespace {

std::vector<std::uint8_t> OpaqueSquare(std::uint32_t size) {
  std::vector<std::uint8_t> rgba(size * size * 4, 0xFF);
  return EncodePngRgba(rgba.data(), size, size);
}

TEST(ToolkitCursorSet, BuiltFromTheSkinWithTheirHotSpots) {
  // Every cursor image but "NESWcur", whose slot must stay empty; the
  // IBeam cursor is stored with the block's own capitalisation.
  std::vector<SkinImageFile> images = {{"NWSEcur", OpaqueSquare(32)},
                                       {"NScur", OpaqueSquare(32)},
                                       {"WEcur", OpaqueSquare(32)},
                                       {"Ibeamcur", OpaqueSquare(32)},
                                       {"defcur11", OpaqueSquare(32)}};
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(BuildSkinBlock(images, block));
  std::string path = UserTempFolder() + "\\" + UniqueName("toolkit_cursors") + ".bin";
  ASSERT_TRUE(WriteWholeFile(path, std::string(block.begin(), block.end())));

  CaptureLog log;
  SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(path.c_str(), 0);
  FillCursorSet(table);
  // A missing image is reported when the set is filled, not when its cursor
  // is first asked for.
  EXPECT_EQ(log.messages, std::vector<std::string>{"Bild NESWcur nicht gefunden"});

  struct Expect {
    int slot;
    bool present;
    DWORD hotX, hotY;
  } expected[] = {{0, true, 10, 11}, {1, false, 0, 0}, {2, true, 11, 11}, {3, true, 10, 10},
                  {4, false, 0, 0},  {5, false, 0, 0}, {6, true, 10, 10}, {7, false, 0, 0},
                  {8, true, 9, 9}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(testing::Message() << "slot " << e.slot);
    HCURSOR cursor = CursorOf(CursorSlot(e.slot));
    ASSERT_EQ(cursor != nullptr, e.present);
    if (!cursor) continue;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, e.hotX);
    EXPECT_EQ(info.yHotspot, e.hotY);
    BITMAP colour = {};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 32);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  EXPECT_EQ(log.messages, std::vector<std::string>{"Bild NESWcur nicht gefunden"});

  // The setter makes the slot's cursor current.
  UseCursor(CursorSlot::TextBeam);
  EXPECT_EQ(GetCursor(), Cursors.cursors[6]);

  DestroyCursorSet();
  for (HCURSOR cursor : Cursors.cursors) EXPECT_EQ(cursor, nullptr);
  table.CloseSkinImages();
  DeleteFileA(path.c_str());
}

}  // namespace
