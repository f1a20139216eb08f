// The caption bar and the size grip in real windows under Wine, driven by
// real input and read back from the screen and the window manager: the
// gradient and the centred bold title, the title colour by activation, the
// caption buttons pressed, dragged off and released, moving the window by its
// title, closing it, and resizing it by the grip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/caption_bar.h"
#include "controls/dialog.h"
#include "controls/size_grip.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"
#include "toolkit/cursor_set.h"

namespace {

constexpr PixelValue CaptionGrey = MakePixel(143, 143, 143);

// Records that the caption's close button reached the root.
class ClosingDialog : public Dialog {
 public:
  int closes = 0;
  void Close() override {
    ++closes;
    Dialog::Close();
  }
};

const DialogRecord SetupLike[] = {
    {5400, 0, 0, 100, 100, 400, 200, ""},
    {0, CaptionBarKind, 4, 0, 0, 10, 10, "Setup Titel"},
};
const DialogRecord ResizableMain[] = {
    {5400, 0, 12, 100, 100, 400, 200, ""},
    {0, CaptionBarKind, 4, 0, 0, 400, 20, "Gross"},
};
const DialogRecord ChooserLike[] = {
    {1805, 0, 12, 100, 100, 296, 272, ""},
    {0, CaptionBarKind, 4, 0, 0, 296, 20, "Verzeichnis"},
    {0, SizeGripKind, 3, 0, 0, 0, 0, ""},
};
const DialogRecord InputBoxLike[] = {
    {910, 0, 4, 100, 100, 220, 80, ""},
    {0, CaptionBarKind, 4, 0, 0, 220, 20, "Eingabe"},
    {0, SizeGripKind, 3, 208, 68, 12, 12, ""},
};

RECT Outer(HWND handle) {
  RECT rect = {};
  GetWindowRect(handle, &rect);
  return rect;
}

class CaptionBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
  }
  void TearDown() override { CloseTestDialog(dialog); }
  void Build(const DialogRecord* records, int count, WindowKind kind) {
    BuildDialog(dialog, records, count, kind);
    if (kind == WindowKind::Main) dialog.host->ShowMain("caption");
    else dialog.Show();
    SetForegroundWindow(dialog.host->handle);
    PumpFor(150);
    bar = dynamic_cast<CaptionBar*>(dialog.children[0]);
    ASSERT_NE(bar, nullptr);
  }
  HWND Handle() { return dialog.host->handle; }
  POINT Screen(int innerX, int innerY) {
    RECT outer = Outer(Handle());
    return POINT{outer.left + dialog.host->border + innerX, outer.top + dialog.host->border + innerY};
  }
  ScreenArea CaptureInner(int x, int y, int w, int h) {
    POINT at = Screen(x, y);
    return ScreenArea(at.x, at.y, w, h);
  }
  // Pixels of the screen at inner (x, y) that differ from the picture.
  int Mismatches(int x, int y, const Image& image) {
    ScreenArea area = CaptureInner(x, y, image.Width(), image.Height());
    int n = 0;
    for (int row = 0; row < image.Height(); ++row)
      for (int column = 0; column < image.Width(); ++column)
        n += area.At(column, row) != PixelToColour(image.Pixel(column, row));
    return n;
  }
  const Image& Button(const char* name) { return SkinImages.GetImage(name, CaptionGrey, OpaqueWhite); }
  // The grey of the gradient in row y of the 20-pixel bar.
  static int GradientGrey(int y) { return GradientValue(255, 143, y, CaptionBarHeight); }

  // Columns of the title area where the title's ink differs from the
  // gradient; darkest and lightest ink relative to it.
  struct Ink {
    int left = 1 << 20, right = -1;
    int darker = 0, lighter = 0;
  };
  Ink TitleInk() {
    const int areaWidth = bar->width - bar->buttonsWidth;
    ScreenArea area = CaptureInner(bar->x, bar->y, areaWidth, CaptionBarHeight);
    Ink ink;
    for (int y = 0; y < CaptionBarHeight; ++y)
      for (int x = 0; x < areaWidth; ++x) {
        int difference = Grey(area.At(x, y)) - GradientGrey(y);
        if (difference == 0) continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.darker = std::max(ink.darker, -difference);
        ink.lighter = std::max(ink.lighter, difference);
      }
    return ink;
  }

  ClosingDialog dialog;
  CaptionBar* bar = nullptr;
};

TEST_F(CaptionBars, TheSetupWindowShowsAGradientACentredTitleMinimiseAndClose) {
  Build(SetupLike, 2, WindowKind::Main);
  // Whatever the record says: the window's width, 20 pixels high.
  EXPECT_EQ(bar->width, 400);
  EXPECT_EQ(bar->height, 20);
  EXPECT_STREQ(bar->GetText(), "Setup Titel");
  EXPECT_EQ(bar->buttonsWidth, 40);
  const int right = bar->x + bar->width;
  EXPECT_EQ(Mismatches(right - 20, 0, Button("closebmp1")), 0);
  EXPECT_EQ(Mismatches(right - 40, 0, Button("minimizebmp1")), 0);
  ScreenArea left = CaptureInner(0, 0, 4, CaptionBarHeight);
  for (int y : {0, 10, 19}) EXPECT_EQ(left.At(2, y), Rgb(GradientGrey(y), GradientGrey(y), GradientGrey(y))) << y;

  Ink ink = TitleInk();
  ASSERT_GE(ink.right, 0);
  const int textWidth = AtlasTextWidth(BoldAtlas, "Setup Titel");
  EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, 200.0, 2.0);
  EXPECT_NEAR(ink.right + 1 - ink.left, textWidth, 3);
  EXPECT_GT(ink.darker, 100);  // black on the gradient
  EXPECT_EQ(ink.lighter, 0);

  // Another window takes the activation: the title turns dark grey, still
  // readable on the light gradient, and lighter than black.
  HWND other = CreateWindowExA(0, "STATIC", "andere", WS_POPUP | WS_VISIBLE, 700, 700, 80, 80,
                               nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  PumpFor(150);
  EXPECT_EQ(dialog.host->active, 0);
  Ink inactive = TitleInk();
  EXPECT_GT(inactive.darker, 60);
  EXPECT_LT(inactive.darker, ink.darker - 40);
  EXPECT_EQ(inactive.lighter, 0);
  DestroyWindow(other);
}

// A title too wide for the room left of the buttons is cut and ends in "…"
// (the glyph's three dots read back on the bar); one that only does not fit
// centred over the whole bar moves left, whole.
TEST_F(CaptionBars, ALongTitleIsShortenedBeforeTheButtons) {
  struct Case {
    const char* title;
    bool shortened;
  } cases[] = {{"Datei oder Verzeichnis umbenennen", true}, {"Verzeichnis umbenennen", false}};
  for (const Case& c : cases) {
    Build(InputBoxLike, 3, WindowKind::Dialog);
    bar->SetText(c.title);
    PumpFor(100);
    const int areaWidth = bar->width - bar->buttonsWidth;
    Ink ink = TitleInk();
    ASSERT_GE(ink.right, 0) << c.title;
    EXPECT_GE(ink.left, 4) << c.title;
    EXPECT_LT(ink.right, areaWidth - 4) << c.title;
    const int full = AtlasTextWidth(BoldAtlas, c.title);
    if (c.shortened)
      EXPECT_GT(full, areaWidth - 8) << c.title;
    else
      EXPECT_NEAR(ink.right + 1 - ink.left, full, 3) << c.title;
    // The dots of the ellipsis: the title's last ink is three separate
    // specks on the base line.
    if (c.shortened) {
      ScreenArea end = CaptureInner(ink.right - 9, 0, 10, CaptionBarHeight);
      int columns = 0, runs = 0;
      bool previous = false;
      for (int x = 0; x < 10; ++x) {
        bool inked = false;
        for (int y = 0; y < CaptionBarHeight; ++y)
          inked = inked || Grey(end.At(x, y)) != GradientGrey(y);
        columns += inked;
        runs += inked && !previous;
        previous = inked;
      }
      EXPECT_EQ(runs, 3) << "columns " << columns;
    }
    CloseTestDialog(dialog);
  }
}

TEST_F(CaptionBars, ThePressOnTheTitleMovesTheWindowByExactlyTheDrag) {
  Build(SetupLike, 2, WindowKind::Main);
  RECT before = Outer(Handle());
  // Right of the minimise button's left edge is the button; one pixel left
  // of it is the title.
  POINT from = Screen(bar->width - 41, 10);
  DragFromTo(from.x, from.y, from.x + 30, from.y - 12, 3);
  RECT after = Outer(Handle());
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, -12);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(dialog.closes, 0);
  // Hovering the bar shows the ordinary pointer.
  POINT title = Screen(100, 10);
  MoveMouseTo(title.x, title.y);
  EXPECT_EQ(GetCursor(), Cursors.cursors[int(CursorSlot::Pointer)]);

  // A double click on the title of a window that is not resizable does nothing.
  MoveMouseTo(title.x, title.y);
  PressLeft();
  ReleaseLeft();
  PressLeft();
  ReleaseLeft();
  EXPECT_FALSE(IsZoomed(Handle()));
  EXPECT_EQ(dialog.host->placement, PlacementState::Normal);
  RECT still = Outer(Handle());
  EXPECT_EQ(still.left, after.left);
  EXPECT_EQ(still.top, after.top);
}

TEST_F(CaptionBars, TheMinimiseButtonMinimisesTheSetupWindow) {
  Build(SetupLike, 2, WindowKind::Main);
  POINT minimise = Screen(bar->width - 30, 10);
  MoveMouseTo(minimise.x, minimise.y);
  PressLeft();
  EXPECT_EQ(Mismatches(bar->width - 40, 0, Button("minimizebmp2")), 0);
  ReleaseLeft();
  PumpFor(100);
  EXPECT_TRUE(IsIconic(Handle()));
  EXPECT_EQ(dialog.host->placement, PlacementState::Minimized);
  EXPECT_EQ(dialog.closes, 0);
}

TEST_F(CaptionBars, ADialogHasOnlyCloseWhosePressCanBeDraggedOffAndBack) {
  Build(ChooserLike, 3, WindowKind::Dialog);
  EXPECT_EQ(bar->buttonsWidth, 20);
  const int right = bar->width;
  const Image& normal = Button("closebmp1");
  const Image& pressed = Button("closebmp2");
  ASSERT_GT(Mismatches(right - 20, 0, pressed), 0) << "the two pictures must differ";
  EXPECT_EQ(Mismatches(right - 20, 0, normal), 0);
  // Where a main window would have its other buttons, the title goes on.
  ScreenArea beside = CaptureInner(right - 40, 0, 20, CaptionBarHeight);
  EXPECT_EQ(beside.At(10, 0), WhiteColour);
  EXPECT_EQ(beside.At(10, 19), Rgb(143, 143, 143));

  POINT close = Screen(right - 10, 10);
  POINT off = Screen(right - 60, 10);
  RECT before = Outer(Handle());
  MoveMouseTo(close.x, close.y);
  PressLeft();
  EXPECT_EQ(Mismatches(right - 20, 0, pressed), 0);
  EXPECT_EQ(bar->pressedButton, CaptionClose);
  MoveMouseTo(off.x, off.y);
  EXPECT_EQ(Mismatches(right - 20, 0, normal), 0);
  EXPECT_EQ(bar->pressedButton, -CaptionClose);
  MoveMouseTo(close.x, close.y);
  EXPECT_EQ(Mismatches(right - 20, 0, pressed), 0);
  MoveMouseTo(off.x, off.y);
  ReleaseLeft();
  // Released off the button: nothing closed, and the window did not move.
  EXPECT_EQ(dialog.closes, 0);
  EXPECT_TRUE(IsWindowVisible(Handle()));
  EXPECT_EQ(Outer(Handle()).left, before.left);
  EXPECT_EQ(Mismatches(right - 20, 0, normal), 0);

  // A click on the title first, so that the next press is no double click.
  ClickAt(off.x, off.y);
  ClickAt(close.x, close.y);
  EXPECT_EQ(dialog.closes, 1);
  EXPECT_FALSE(IsWindowVisible(Handle()));
}

TEST_F(CaptionBars, AResizableMainWindowMaximisesByDoubleClickAndReportsTheMissingPictures) {
  CaptureLog log;
  Build(ResizableMain, 2, WindowKind::Main);
  EXPECT_EQ(bar->buttonsWidth, 60);
  EXPECT_EQ(Mismatches(bar->width - 60, 0, Button("minimizebmp1")), 0);
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "Bild maximizebmp1 nicht gefunden"),
            log.messages.end());
  POINT title = Screen(50, 10);
  MoveMouseTo(title.x, title.y);
  PressLeft();
  ReleaseLeft();
  PressLeft();
  ReleaseLeft();
  PumpFor(100);
  EXPECT_TRUE(IsZoomed(Handle()));
  EXPECT_EQ(dialog.host->placement, PlacementState::Maximized);
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "Bild restorebmp1 nicht gefunden"),
            log.messages.end());
  // The middle button restores it.
  POINT restore = Screen(bar->width - 30, 10);
  ClickAt(restore.x, restore.y);
  PumpFor(100);
  EXPECT_FALSE(IsZoomed(Handle()));
  EXPECT_EQ(dialog.host->placement, PlacementState::Normal);
}

TEST_F(CaptionBars, ATitleWiderThanTheBarIsShortenedBeforeTheButtons) {
  Build(InputBoxLike, 3, WindowKind::Dialog);
  std::string title = "Ein sehr langer Titel, der nicht in die schmale Leiste passt";
  bar->SetText(title.c_str());
  PumpFor(100);
  EXPECT_STREQ(bar->GetText(), title.c_str());
  ASSERT_GT(AtlasTextWidth(BoldAtlas, title.c_str()), bar->width);
  EXPECT_EQ(Mismatches(bar->width - 20, 0, Button("closebmp1")), 0);
  // The text keeps its whole title; only the picture is shortened.
  Ink ink = TitleInk();
  EXPECT_GE(ink.left, 4);
  EXPECT_LT(ink.right, bar->width - 20 - 4);
  EXPECT_GT(ink.right, bar->width - 20 - 24);
}

TEST(CaptionRules, ButtonAreasAndHitsByWindowKindAndFlags) {
  EXPECT_EQ(CaptionButtonsWidth(WindowKind::Main, 0), 40);
  EXPECT_EQ(CaptionButtonsWidth(WindowKind::Main, 12), 60);
  EXPECT_EQ(CaptionButtonsWidth(WindowKind::Dialog, 12), 20);
  EXPECT_EQ(CaptionButtonsWidth(WindowKind::Dialog, 0), 20);
  // A bar at top 0 whose right end is 400.
  struct Case {
    int px, py, buttonsWidth;
    CaptionButton hit;
  } cases[] = {{359, 5, 40, CaptionTitle},    {360, 5, 40, CaptionMinimize},
               {379, 5, 40, CaptionMinimize}, {380, 5, 40, CaptionClose},
               {399, 19, 40, CaptionClose},   {400, 5, 40, CaptionTitle},
               {390, 20, 40, CaptionTitle},   {390, -1, 40, CaptionTitle},
               {340, 5, 60, CaptionMinimize}, {360, 5, 60, CaptionMaximize},
               {379, 5, 20, CaptionTitle},    {380, 5, 20, CaptionClose}};
  for (const Case& c : cases)
    EXPECT_EQ(CaptionHitTest(c.px, c.py, 0, 400, c.buttonsWidth), c.hit) << c.px << "," << c.py;
}

TEST(GripRules, TheWindowGrowsOnlyBeyondAndShrinksOnlyInsideTheGripEdges) {
  // Grip edges at 300 (right) and 200 (bottom).
  struct Case {
    int dx, dy, px, py, dWidth, dHeight;
  } cases[] = {{5, 5, 300, 200, 5, 5},     {5, 5, 299, 199, 0, 0},   {-5, -5, 300, 200, -5, -5},
               {-5, -5, 301, 201, 0, 0},   {10, -3, 310, 190, 10, -3}, {0, 4, 250, 204, 0, 4}};
  for (const Case& c : cases) {
    GripChange change = GripDragChange(c.dx, c.dy, c.px, c.py, 300, 200);
    EXPECT_EQ(change.dWidth, c.dWidth) << c.dx << "," << c.px;
    EXPECT_EQ(change.dHeight, c.dHeight) << c.dy << "," << c.py;
  }
}

// --- Size grip ----------------------------------------------------------------

class SizeGrips : public CaptionBars {
 protected:
  SizeGrip* Grip() { return dynamic_cast<SizeGrip*>(dialog.children[1]); }
  // Presses the grip's middle, moves the pointer by the steps (each relative
  // to the press) and releases.
  void DragGrip(std::initializer_list<POINT> steps) {
    SizeGrip* grip = Grip();
    POINT press = Screen(grip->x + 7, grip->y + 7);
    MoveMouseTo(press.x, press.y);
    PressLeft();
    for (POINT step : steps) MoveMouseTo(press.x + step.x, press.y + step.y);
    ReleaseLeft();
  }
  SIZE OuterSize() {
    RECT outer = Outer(Handle());
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
  }
};

TEST_F(SizeGrips, TheGripSitsInTheCornerWhateverItsRecordSays) {
  Build(InputBoxLike, 3, WindowKind::Dialog);
  SizeGrip* grip = Grip();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->x, 206);
  EXPECT_EQ(grip->y, 66);
  EXPECT_EQ(grip->width, 14);
  EXPECT_EQ(grip->height, 14);
  EXPECT_EQ(grip->id, 0);
  EXPECT_EQ(grip->anchor, 3);
  EXPECT_EQ(Mismatches(206, 66, SkinImages.GetSkinImage("zoomcorner")), 0);
  POINT over = Screen(213, 73);
  MoveMouseTo(over.x, over.y);
  EXPECT_EQ(GetCursor(), Cursors.cursors[int(CursorSlot::NorthWestSouthEast)]);
}

TEST_F(SizeGrips, DraggingTheInputBoxGripChangesOnlyItsWidth) {
  Build(InputBoxLike, 3, WindowKind::Dialog);
  SIZE before = OuterSize();
  DragGrip({{40, 30}});
  SIZE after = OuterSize();
  EXPECT_EQ(after.cx - before.cx, 40);
  EXPECT_EQ(after.cy, before.cy);
  // The grip and the caption bar followed the new width.
  EXPECT_EQ(Grip()->x, 246);
  EXPECT_EQ(bar->width, 260);
  PumpFor(100);
  EXPECT_EQ(Mismatches(246, 66, SkinImages.GetSkinImage("zoomcorner")), 0);
  EXPECT_EQ(Mismatches(260 - 20, 0, Button("closebmp1")), 0);
}

TEST_F(SizeGrips, DraggingTheChooserGripChangesBothAndGrowsOnlyBeyondTheEdge) {
  Build(ChooserLike, 3, WindowKind::Dialog);
  SIZE before = OuterSize();
  DragGrip({{40, 30}});
  SIZE after = OuterSize();
  EXPECT_EQ(after.cx - before.cx, 40);
  EXPECT_EQ(after.cy - before.cy, 30);
  DragGrip({{-25, -10}});
  after = OuterSize();
  EXPECT_EQ(after.cx - before.cx, 15);
  EXPECT_EQ(after.cy - before.cy, 20);

  // Pushed in below the smallest size, the window stays; moving back out
  // does not grow it while the pointer is still inside the grip's edges.
  DragGrip({{-60, -60}});
  SIZE smallest = OuterSize();
  EXPECT_EQ(smallest.cx, before.cx);
  EXPECT_EQ(smallest.cy, before.cy);
  DragGrip({{-60, -60}, {-40, -40}, {3, 3}});
  EXPECT_EQ(OuterSize().cx, before.cx);
  EXPECT_EQ(OuterSize().cy, before.cy);
}

}  // namespace
