// The toolbar in a real window under Wine, driven by real pointer input: the
// cells painted from the skin (read back from the screen into a memory DC),
// the highlight and the tooltip following the pointer, commands on release,
// drags that end elsewhere, toggle and radio buttons and separators.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/windows_api.h"
#include "controls/controls.h"
#include "controls/tool_bar.h"
#include "images/image.h"
#include "images/skin_image_table.h"
#include "support/ui_input.h"
#include "support/controls_helpers.h"

namespace {

// The root of the test window; it records the commands that reach it.
class RecordingRoot : public Group {
 public:
  std::vector<std::pair<int, int>> commands;
  void Command(int code, int source) override { commands.emplace_back(code, source); }
};

// A part of the screen read in one copy, addressed in screen coordinates.
struct ScreenShot : ScreenArea {
  using ScreenArea::ScreenArea;
  Colour At(int x, int y) const { return ScreenArea::At(x - left, y - top); }
};

enum class Look { Normal, Hot, Sunk };

// What a button cell shows at (cx, cy) of its cell: the button image at
// (4, 4) over the grey, or between two caps over a gradient.
Colour ExpectedCellPixel(Look look, const Image& picture, int cx, int cy, int cellWidth,
                         int cellHeight) {
  PixelValue under;
  if (look == Look::Normal) {
    under = BackgroundPixel;
  } else {
    bool sunk = look == Look::Sunk;
    if (cx < 4) return PixelToColour(SkinImages.GetSkinImage(sunk ? "Down24Left" : "Up24Left").Pixel(cx, cy));
    if (cx >= cellWidth - 4)
      return PixelToColour(
          SkinImages.GetSkinImage(sunk ? "Down24Right" : "Up24Right").Pixel(cx - cellWidth + 4, cy));
    int grey = sunk ? GradientValue(161, 255, cy, cellHeight) : GradientValue(255, 161, cy, cellHeight);
    under = MakePixel(std::uint8_t(grey), std::uint8_t(grey), std::uint8_t(grey));
  }
  int ix = cx - 4, iy = cy - 4;
  if (ix >= 0 && iy >= 0 && ix < picture.Width() && iy < picture.Height())
    under = BlendedPixel(under, picture.Pixel(ix, iy));
  return PixelToColour(under);
}

class ToolBars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartToolkitForTests();
    ASSERT_TRUE(OpenDefaultSkinForTests());
    StartControls();
  }

  // The window: inner 300 x 240 at (100, 100).
  void SetUp() override {
    DialogRecord window{1805, 0, 0, 100, 100, 300, 240, ""};
    InitGroup(root, window, nullptr);
    AttachWindow(root, window, WindowKind::Main);
    host = root.host;
  }
  void TearDown() override {
    ReleaseLeft();
    root.Close();
    root.Done();
    TipWindow.Close();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  ToolBar* Add(ToolButtonRecord* table, int x, int y, int w, int h) {
    DialogRecord record{2140, ToolBarKind, 0, std::int16_t(x), std::int16_t(y), std::int16_t(w),
                        std::int16_t(h), ToolTableText(table)};
    View* bar = CreateControl(record, &root);  // through the dialogs' factory
    root.Append(bar);
    return static_cast<ToolBar*>(bar);
  }
  void Show() {
    MoveMouseTo(1200, 1000);
    host->ShowMain("toolbar");
    SetForegroundWindow(host->handle);
    PumpFor(100);
  }
  int ScreenX(int innerX) { return host->x + host->border + innerX; }
  int ScreenY(int innerY) { return host->y + host->border + innerY; }
  // Moves to (x, y) of the window's inside and lets it repaint.
  void PointAt(int x, int y) {
    MoveMouseTo(ScreenX(x), ScreenY(y));
    PumpFor(50);
  }
  // Every pixel of a cell (inner coordinates) against its expected look.
  void ExpectCell(const Rect& cell, Look look, const Image& picture) {
    ScreenShot shot(ScreenX(cell.left), ScreenY(cell.top), cell.Width(), cell.Height());
    int wrong = 0;
    for (int cy = 0; cy < cell.Height(); ++cy)
      for (int cx = 0; cx < cell.Width(); ++cx) {
        Colour want = ExpectedCellPixel(look, picture, cx, cy, cell.Width(), cell.Height());
        Colour got = shot.At(ScreenX(cell.left + cx), ScreenY(cell.top + cy));
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << "cell at " << cell.left << "," << cell.top << " pixel " << cx << ","
                        << cy << ": " << std::hex << got << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  bool TipShows(const char* text) {
    return TipWindow.handle && IsWindowVisible(TipWindow.handle) && std::strcmp(TipWindow.caption, text) == 0;
  }

  RecordingRoot root;
  ViewHost* host = nullptr;
  // The directory chooser's strip; rebuilt for every test, since the toolbar
  // writes into it.
  ToolButtonRecord chooser[5] = {{1815, "Daten aktualisieren", "refresh"},
                                 {1830, "Verzeichnis erzeugen", "makedirbmp"},
                                 {1825, "Datei oder Verzeichnis löschen", "deletebmp"},
                                 {1840, "Datei oder Verzeichnis umbenennen", "rename"},
                                 {0, nullptr, nullptr, EndOfTools}};
};

TEST_F(ToolBars, TheChoosersStripIsLaidOutAndPaintedFromTheSkin) {
  ToolBar* bar = Add(chooser, 4, 24, 24, 208);
  Show();
  EXPECT_TRUE(bar->vertical);
  ASSERT_EQ(bar->count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chooser[i].position, 24 * i);
    EXPECT_EQ(chooser[i].size, 24);
    ASSERT_NE(chooser[i].image, nullptr);
    // The raw image, alpha kept.
    EXPECT_EQ(chooser[i].image, &SkinImages.GetSkinImageRaw(chooser[i].imageName));
  }
  for (int i = 0; i < 4; ++i) ExpectCell(Rect{4, 24 + 24 * i, 28, 48 + 24 * i}, Look::Normal, *chooser[i].image);
  // The strip below the cells is grey.
  ScreenShot shot(ScreenX(4), ScreenY(120), 24, 112);
  for (int y = 120; y < 232; y += 7)
    for (int x = 4; x < 28; x += 5) ASSERT_EQ(shot.At(ScreenX(x), ScreenY(y)), BackgroundColour) << x << "," << y;
  // The button images really differ from the grey (the skin is not empty).
  EXPECT_NE(ScreenPixel(ScreenX(12), ScreenY(36)), BackgroundColour);
}

TEST_F(ToolBars, PointingHighlightsAButtonAndShowsItsTooltip) {
  ToolBar* bar = Add(chooser, 4, 24, 24, 208);
  Show();
  PointAt(14, 60);  // the second button
  EXPECT_EQ(bar->hot, 2);
  ExpectCell(Rect{4, 48, 28, 72}, Look::Hot, *chooser[1].image);
  ExpectCell(Rect{4, 24, 28, 48}, Look::Normal, *chooser[0].image);
  ASSERT_TRUE(TipShows("Verzeichnis erzeugen"));
  char className[32] = {};
  GetClassNameA(TipWindow.handle, className, sizeof className);
  EXPECT_STREQ(className, "MyTool");
  // 20 pixels right of and below the pointer, its text on the tip colour.
  RECT placed;
  GetWindowRect(TipWindow.handle, &placed);
  EXPECT_EQ(placed.left, ScreenX(14) + 20);
  EXPECT_EQ(placed.top, ScreenY(60) + 20);
  EXPECT_EQ(ScreenPixel(placed.left + 1, placed.top + 1), TipBackgroundColour);
  // A one-pixel dark grey outline, so that it stands out on white.
  const int midX = (placed.left + placed.right) / 2, midY = (placed.top + placed.bottom) / 2;
  for (POINT at : {POINT{placed.left, placed.top}, POINT{placed.right - 1, placed.bottom - 1},
                   POINT{placed.left, midY}, POINT{placed.right - 1, midY},
                   POINT{midX, placed.top}, POINT{midX, placed.bottom - 1}})
    EXPECT_EQ(ScreenPixel(at.x, at.y), DarkGreyColour) << at.x << "," << at.y;

  // The next button replaces the tip and takes the highlight.
  PointAt(14, 80);
  EXPECT_EQ(bar->hot, 3);
  EXPECT_TRUE(TipShows("Datei oder Verzeichnis löschen"));
  ExpectCell(Rect{4, 48, 28, 72}, Look::Normal, *chooser[1].image);
  ExpectCell(Rect{4, 72, 28, 96}, Look::Hot, *chooser[2].image);

  // The boundary row between two cells belongs to the upper one.
  PointAt(14, 72);
  EXPECT_EQ(bar->hot, 2);
  EXPECT_TRUE(TipShows("Verzeichnis erzeugen"));

  // The grey below the buttons closes the tip; the highlight goes with it.
  PointAt(14, 150);
  EXPECT_EQ(bar->hot, 0);
  EXPECT_EQ(TipWindow.handle, nullptr);
  ExpectCell(Rect{4, 48, 28, 72}, Look::Normal, *chooser[1].image);

  // Back on a button, then out of the toolbar into the window.
  PointAt(14, 100);
  EXPECT_TRUE(TipShows("Datei oder Verzeichnis umbenennen"));
  PointAt(150, 100);
  EXPECT_EQ(bar->hot, 0);
  EXPECT_EQ(TipWindow.handle, nullptr);
  ExpectCell(Rect{4, 96, 28, 120}, Look::Normal, *chooser[3].image);
  EXPECT_TRUE(root.commands.empty());
}

TEST_F(ToolBars, AClickSendsTheButtonsCommandToTheParent) {
  ToolBar* bar = Add(chooser, 4, 24, 24, 208);
  Show();
  PointAt(14, 60);
  PressLeft();
  PumpFor(50);
  EXPECT_EQ(bar->pressed, 1);
  ExpectCell(Rect{4, 48, 28, 72}, Look::Sunk, *chooser[1].image);
  EXPECT_TRUE(root.commands.empty());
  ReleaseLeft();
  PumpFor(50);
  EXPECT_EQ(root.commands, (std::vector<std::pair<int, int>>{{1830, 2140}}));
  EXPECT_EQ(bar->pressed, 0);
  ExpectCell(Rect{4, 48, 28, 72}, Look::Hot, *chooser[1].image);
  // Each of the four buttons.
  root.commands.clear();
  for (int i = 0; i < 4; ++i) ClickAt(ScreenX(16), ScreenY(36 + 24 * i));
  EXPECT_EQ(root.commands,
            (std::vector<std::pair<int, int>>{{1815, 2140}, {1830, 2140}, {1825, 2140}, {1840, 2140}}));
}

TEST_F(ToolBars, ADragDecidesByWhereTheButtonIsReleased) {
  ToolBar* bar = Add(chooser, 4, 24, 24, 208);
  Show();
  // Off the toolbar: the pressed look goes, and nothing is sent.
  PointAt(14, 36);
  PressLeft();
  PointAt(14, 40);
  PointAt(150, 40);
  EXPECT_EQ(bar->hot, 0);
  ExpectCell(Rect{4, 24, 28, 48}, Look::Normal, *chooser[0].image);
  PointAt(200, 120);
  ReleaseLeft();
  PumpFor(50);
  EXPECT_TRUE(root.commands.empty());
  EXPECT_EQ(bar->pressed, 0);

  // Off to the grey part of the strip and released there: nothing.
  PointAt(14, 36);
  PressLeft();
  PointAt(14, 150);
  ReleaseLeft();
  PumpFor(50);
  EXPECT_TRUE(root.commands.empty());

  // Onto another button: the pressed look follows, and that button's
  // command is sent.
  PointAt(14, 36);
  PressLeft();
  PointAt(14, 60);
  PointAt(14, 84);
  EXPECT_EQ(bar->hot, 3);
  ExpectCell(Rect{4, 72, 28, 96}, Look::Sunk, *chooser[2].image);
  ExpectCell(Rect{4, 24, 28, 48}, Look::Normal, *chooser[0].image);
  ReleaseLeft();
  PumpFor(50);
  EXPECT_EQ(root.commands, (std::vector<std::pair<int, int>>{{1825, 2140}}));

  // Out of the window and back onto the first button before the release.
  root.commands.clear();
  PointAt(14, 84);
  PressLeft();
  MoveMouseTo(ScreenX(400), ScreenY(84));
  PointAt(14, 36);
  ReleaseLeft();
  PumpFor(50);
  EXPECT_EQ(root.commands, (std::vector<std::pair<int, int>>{{1815, 2140}}));
}

TEST_F(ToolBars, ToggleAndRadioButtonsAndASeparatorInAHorizontalStrip) {
  ToolButtonRecord table[] = {{10, "Umschalten", "refresh", ToggleTool},
                              {0, nullptr, nullptr, SeparatorTool},
                              {20, "Eins", "makedirbmp", RadioTool, 1},
                              {30, "Zwei", "deletebmp", RadioTool},
                              {0, nullptr, nullptr, EndOfTools}};
  ToolBar* bar = Add(table, 10, 10, 200, 24);
  Show();
  const Image& separator = SkinImages.GetSkinImage("tbsep");
  EXPECT_FALSE(bar->vertical);
  ASSERT_EQ(bar->count, 4);
  int sep = separator.Width();
  EXPECT_EQ(table[1].position, 24);
  EXPECT_EQ(table[1].size, sep);
  EXPECT_EQ(table[2].position, 24 + sep);
  EXPECT_EQ(table[3].position, 48 + sep);
  auto cell = [&](int i) {
    return Rect{10 + table[i].position, 10, 10 + table[i].position + table[i].size, 34};
  };
  // A button that is down shows the pressed look without the pointer.
  ExpectCell(cell(2), Look::Sunk, *table[2].image);
  ExpectCell(cell(3), Look::Normal, *table[3].image);
  {
    ScreenShot shot(ScreenX(cell(1).left), ScreenY(10), sep, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < sep; ++x)
        ASSERT_EQ(shot.At(ScreenX(cell(1).left + x), ScreenY(10 + y)), PixelToColour(separator.Pixel(x, y)))
            << x << "," << y;
  }
  // The end of the strip is grey.
  EXPECT_EQ(ScreenPixel(ScreenX(150), ScreenY(20)), BackgroundColour);

  // The toggle goes down and up again, with a command each time.
  ClickAt(ScreenX(20), ScreenY(20));
  EXPECT_EQ(table[0].down, 1);
  PointAt(150, 20);
  ExpectCell(cell(0), Look::Sunk, *table[0].image);
  ClickAt(ScreenX(20), ScreenY(20));
  EXPECT_EQ(table[0].down, 0);
  PumpFor(50);
  ExpectCell(cell(0), Look::Hot, *table[0].image);

  // A click on the separator sends nothing.
  ClickAt(ScreenX(cell(1).left + sep / 2), ScreenY(20));

  // The second radio button takes over; pressing it again sends nothing.
  ClickAt(ScreenX(cell(3).left + 12), ScreenY(20));
  EXPECT_EQ(table[2].down, 0);
  EXPECT_EQ(table[3].down, 1);
  ClickAt(ScreenX(cell(3).left + 12), ScreenY(20));
  PointAt(150, 20);
  ExpectCell(cell(2), Look::Normal, *table[2].image);
  ExpectCell(cell(3), Look::Sunk, *table[3].image);
  EXPECT_EQ(root.commands, (std::vector<std::pair<int, int>>{{10, 2140}, {10, 2140}, {30, 2140}}));
}

}  // namespace
