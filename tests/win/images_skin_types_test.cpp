// Skin images of every PNG form draw exactly as their 8-bit RGBA originals:
// palette (with transparency, also interlaced), grey (4-bit, and 8-bit with
// alpha), 16-bit RGBA and interlaced RGBA, each beside the same picture saved
// as plain RGBA. Twice: packed by makesetup skin (which stores them all as
// RGBA), and packed as they are, as another writer's skin holds them (the
// table widens them). Each pair is drawn into a window the three ways the
// controls use images (flattened on the dialog grey, on white, and composited
// raw over a gradient) and read back from the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "images/image.h"
#include "images/skin_block.h"
#include "images/skin_image_table.h"
#include "support/dc_pixels.h"
#include "support/ui_input.h"
#include "support/win_helpers.h"
#include "toolkit/draw_surface.h"

namespace {

const char* const Forms[] = {"pal8", "pal4adam7", "grey4", "greya8", "rgba16", "adam7"};
constexpr int Width = 9, Height = 7, Cell = 12;

// A popup window on the display that paints through paint whenever the
// platform asks, as the program's windows do.
class PictureWindow {
 public:
  PictureWindow(int width, int height, std::function<void(HDC)> paint) {
    Painter() = std::move(paint);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SkinTypesTest";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(WS_EX_TOPMOST, "SkinTypesTest", "", WS_POPUP | WS_VISIBLE, 40, 40, width,
                             height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(window);
    PumpFor(300);
  }
  ~PictureWindow() {
    DestroyWindow(window);
    Painter() = nullptr;
  }
  HWND window;

 private:
  static std::function<void(HDC)>& Painter() {
    static std::function<void(HDC)> painter;
    return painter;
  }
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (Painter()) Painter()(dc);
      EndPaint(window, &paint);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

// The pixels of a window's client area as platform colours.
class WindowPixels {
 public:
  WindowPixels(HWND window, int width, int height) : width(width) {
    HDC source = GetDC(window);
    pixels = CopyDcPixels(source, 0, 0, width, height);
    ReleaseDC(window, source);
  }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

 private:
  int width;
  std::vector<std::uint32_t> pixels;
};

void Draw(DrawSurface& surface, int x, int y, SkinImageTable& table, const std::string& name) {
  DrawImage(surface, x, y, table.GetSkinImage(name.c_str()));
  DrawImage(surface, x, y + Cell, table.GetSkinImageOnWhite(name.c_str()));
  Image canvas;
  CreateImage32(canvas, Width, Height);
  FillGradient(canvas, OpaqueWhite, MakePixel(143, 143, 143));
  CompositeImage(canvas, 0, 0, table.GetSkinImageRaw(name.c_str()));
  DrawImage(surface, x, y + 2 * Cell, canvas);
}

// Draws every form beside its original and compares the pixels.
void ExpectFormsDrawLikeTheirOriginals(const char* blockPath) {
  SkinImageTable table;
  table.InitSkinImages();
  table.OpenSkinImages(blockPath, 0);
  ASSERT_TRUE(table.IsOpen()) << blockPath;
  const int columns = int(std::size(Forms));
  PictureWindow shown(columns * 2 * Cell, 3 * Cell, [&](HDC dc) {
    DrawSurface surface;
    InitSurface(surface, dc, columns * 2 * Cell, 3 * Cell);
    for (int i = 0; i < columns; ++i) {
      Draw(surface, 2 * i * Cell, 0, table, Forms[i]);
      Draw(surface, (2 * i + 1) * Cell, 0, table, std::string(Forms[i]) + "o");
    }
    RestoreSurface(surface);
  });
  // Painted once more and at once, then read back from the window's own
  // pixels (what it shows on the display), not from a copy of the screen
  // that the display may not have caught up with.
  RedrawWindow(shown.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  WindowPixels area(shown.window, columns * 2 * Cell, 3 * Cell);
  for (int i = 0; i < columns; ++i) {
    SCOPED_TRACE(Forms[i]);
    int differing = 0, distinct = 0;
    for (int row = 0; row < 3; ++row)
      for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
          std::uint32_t form = area.At(2 * i * Cell + x, row * Cell + y);
          std::uint32_t original = area.At((2 * i + 1) * Cell + x, row * Cell + y);
          differing += form != original;
          distinct += original != area.At((2 * i + 1) * Cell, row * Cell);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(distinct, 10);  // the originals are pictures, not one colour
  }
  table.CloseSkinImages();
}

TEST(SkinTypes, MakesetupSkinStoresEveryFormAsItsOriginalDraws) {
  StartToolkitForTests();
  ExpectFormsDrawLikeTheirOriginals(SKIN_TYPES_BLOCK);
}

TEST(SkinTypes, AnotherWritersSkinWithTheFormsAsTheyAreIsWidened) {
  StartToolkitForTests();
  std::vector<SkinImageFile> images;
  for (const char* form : Forms)
    for (std::string name : {std::string(form), std::string(form) + "o"}) {
      std::string bytes = ReadWholeFile(std::string(SKIN_TYPES_FOLDER) + "\\" + name + ".png");
      ASSERT_FALSE(bytes.empty()) << name;
      images.push_back({name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(BuildSkinBlock(images, block));
  std::string path = UserTempFolder() + "\\" + UniqueName("skin_types") + ".bin";
  ASSERT_TRUE(WriteWholeFile(path, std::string(block.begin(), block.end())));
  ExpectFormsDrawLikeTheirOriginals(path.c_str());
  DeleteFileA(path.c_str());
}

}  // namespace
