// Scroll views in a real window under Wine, driven by real input: the frame
// showing its bars only when the content does not fit, limits of the
// position, arrows that repeat while held, track presses, thumb drags, the
// wheel, and the bars' pictures read back from the screen.
#include <gtest/gtest.h>

#include <vector>

#include "base/windows_api.h"
#include "controls/scroll_view.h"
#include "images/skin_image_table.h"
#include "support/ui_input.h"

namespace {

// Content pixels are coded by their content coordinate, so that the screen
// tells what is scrolled into view: the top 20 rows of the view by content x
// (blue 33), all rows below by content y (blue 77).
constexpr int CodedRows = 20;
Colour CodeColour(int value, int blue) { return Rgb(value & 0xFF, (value >> 8) & 0xFF, blue); }

class PatternView : public ScrollView {
 public:
  std::vector<int> requests;
  int line = 10;

  void Paint() override {
    DrawSurface& surface = Host()->surface;
    Rect area = GetBounds(*this);
    if (!IntersectClip(area, surface.clip)) return;
    int split = y + CodedRows;
    for (int column = area.left; column < area.right && area.top < split; ++column) {
      SetBackColour(surface, CodeColour(scrollX + column - x, 33));
      FillRect(surface, column, area.top, column + 1, std::min<int>(split, area.bottom));
    }
    for (int row = std::max<int>(area.top, split); row < area.bottom; ++row) {
      SetBackColour(surface, CodeColour(scrollY + row - y, 77));
      FillRect(surface, area.left, row, area.right, row + 1);
    }
  }
  void ScrollRequest(int code) override {
    requests.push_back(code);
    switch (code) {
      case ScrollLineUp: ScrollYBy(-line); break;
      case ScrollLineDown: ScrollYBy(line); break;
      case ScrollPageUp: ScrollYBy(-height); break;
      case ScrollPageDown: ScrollYBy(height); break;
      case ScrollLineLeft: ScrollXBy(-line); break;
      case ScrollLineRight: ScrollXBy(line); break;
      case ScrollPageLeft: ScrollXBy(-width); break;
      case ScrollPageRight: ScrollXBy(width); break;
      default: break;
    }
  }
  int Count(int code) const {
    int n = 0;
    for (int r : requests) n += r == code;
    return n;
  }
};

class ScrollViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartToolkitForTests();
    ASSERT_TRUE(OpenDefaultSkinForTests());
    RegisterScrollRepeatTimer();
  }

  // The window: inner 400 x 300 at (100, 100), resizable; the frame 250 x 150
  // at (20, 20), stretching with it.
  void SetUp() override {
    DialogRecord window{0, 0, 12, 100, 100, 400, 300, ""};
    InitGroup(root, window, nullptr);
    AttachWindow(root, window, WindowKind::Main);
    host = root.host;
    DialogRecord record{5405, 9, 12, 20, 20, 250, 150, ""};
    InitScrollView(view, record, &root);
    view.enabled = 1;
    root.Append(&view.frame);
  }
  void TearDown() override {
    ReleaseLeft();
    root.Close();
    root.Done();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  void Show() {
    host->ShowMain("scroll views");
    SetForegroundWindow(host->handle);
    PumpFor(100);
  }
  int ScreenX(int innerX) { return host->x + host->border + innerX; }
  int ScreenY(int innerY) { return host->y + host->border + innerY; }
  Colour At(int innerX, int innerY) { return ScreenPixel(ScreenX(innerX), ScreenY(innerY)); }
  // The content row shown at an inner point, or -1 where no content is shown.
  int ContentYAt(int innerX, int innerY) {
    Colour c = At(innerX, innerY);
    return BlueOf(c) == 77 ? RedOf(c) | GreenOf(c) << 8 : -1;
  }
  int ContentXAt(int innerX, int innerY) {
    Colour c = At(innerX, innerY);
    return BlueOf(c) == 33 ? RedOf(c) | GreenOf(c) << 8 : -1;
  }
  // Every pixel of the named skin image, drawn at an inner point.
  void ExpectImageAt(const char* name, int innerX, int innerY) {
    const Image& image = SkinImages.GetSkinImage(name);
    ASSERT_GT(image.Width(), 1) << name;
    int wrong = 0;
    for (int iy = 0; iy < image.Height(); ++iy)
      for (int ix = 0; ix < image.Width(); ++ix)
        if (At(innerX + ix, innerY + iy) != PixelToColour(image.Pixel(ix, iy))) ++wrong;
    EXPECT_EQ(wrong, 0) << name << " at " << innerX << "," << innerY;
  }
  bool SameImages(const char* a, const char* b) {
    const Image& one = SkinImages.GetSkinImage(a);
    const Image& two = SkinImages.GetSkinImage(b);
    for (int iy = 0; iy < one.Height(); ++iy)
      for (int ix = 0; ix < one.Width(); ++ix)
        if (one.Pixel(ix, iy) != two.Pixel(ix, iy)) return false;
    return true;
  }

  Group root;
  ViewHost* host = nullptr;
  PatternView view;
};

TEST_F(ScrollViews, BarsAppearOnlyWhenTheContentDoesNotFit) {
  Show();
  // Both bars start hidden: the view covers the whole frame.
  EXPECT_EQ(view.width, 250);
  EXPECT_EQ(view.height, 150);
  EXPECT_EQ(ContentYAt(265, 160), 140);

  view.SetContentSize(300, 200);
  PumpFor(100);
  EXPECT_EQ(view.width, 235);
  EXPECT_EQ(view.height, 135);
  EXPECT_TRUE(view.frame.horizontal.visible);
  EXPECT_TRUE(view.frame.vertical.visible);
  EXPECT_EQ(GetBounds(view.frame.horizontal).right, 255);
  EXPECT_EQ(GetBounds(view.frame.vertical).bottom, 155);
  EXPECT_EQ(ContentYAt(250, 70), 50);
  EXPECT_EQ(ContentYAt(258, 70), -1);  // the vertical bar
  EXPECT_EQ(ContentYAt(100, 160), -1);  // the horizontal bar
  // The corner square between the bars is the group's grey.
  EXPECT_EQ(At(262, 162), BackgroundColour);
  EXPECT_EQ(At(269, 169), BackgroundColour);

  // 245 x 150 fits; one more row brings the vertical bar, and with it the
  // horizontal one, since 245 no longer fits beside it.
  view.SetContentSize(245, 150);
  PumpFor(100);
  EXPECT_FALSE(view.frame.horizontal.visible);
  EXPECT_FALSE(view.frame.vertical.visible);
  EXPECT_EQ(view.width, 250);
  EXPECT_EQ(view.height, 150);
  EXPECT_EQ(ContentYAt(265, 160), 140);
  view.SetContentSize(245, 151);
  PumpFor(100);
  EXPECT_TRUE(view.frame.horizontal.visible);
  EXPECT_TRUE(view.frame.vertical.visible);
  EXPECT_EQ(At(262, 162), BackgroundColour);

  // Hiding the frame hides everything; showing it again brings back only
  // the bar that is needed.
  view.SetContentSize(300, 100);
  view.frame.SetVisible(false);
  PumpFor(100);
  EXPECT_FALSE(view.visible);
  EXPECT_FALSE(view.frame.horizontal.visible);
  EXPECT_EQ(At(100, 100), BackgroundColour);
  EXPECT_EQ(At(100, 162), BackgroundColour);
  view.frame.SetVisible(true);
  PumpFor(100);
  EXPECT_TRUE(view.visible);
  EXPECT_TRUE(view.frame.horizontal.visible);
  EXPECT_FALSE(view.frame.vertical.visible);
  EXPECT_EQ(ContentYAt(265, 100), 80);
  EXPECT_EQ(ContentYAt(100, 162), -1);
}

TEST_F(ScrollViews, ThePositionStaysWithinTheContentAsItChanges) {
  Show();
  view.SetContentSize(300, 1000);
  view.ScrollBy(5000, 5000);
  PumpFor(100);
  EXPECT_EQ(view.scrollX, 300 - 235);
  EXPECT_EQ(view.scrollY, 1000 - 135);
  EXPECT_EQ(ContentYAt(100, 50), 865 + 30);
  EXPECT_EQ(ContentXAt(30, 25), 65 + 10);
  view.ScrollBy(0, -99999);
  PumpFor(100);
  EXPECT_EQ(view.scrollY, 0);
  EXPECT_EQ(ContentYAt(100, 50), 30);

  // Shrinking the content below the view: back to 0 and the bar goes; the
  // wider view also pulls the horizontal position back.
  view.ScrollBy(0, 500);
  view.SetContentHeight(100);
  PumpFor(100);
  EXPECT_EQ(view.scrollY, 0);
  EXPECT_FALSE(view.frame.vertical.visible);
  EXPECT_TRUE(view.frame.horizontal.visible);
  EXPECT_EQ(view.width, 250);
  EXPECT_EQ(view.scrollX, 300 - 250);
  EXPECT_EQ(ContentYAt(265, 70), 50);
  EXPECT_EQ(ContentXAt(265, 25), 50 + 245);
}

TEST_F(ScrollViews, AHeldArrowScrollsALineAtOnceAndRepeatsUntilTheRelease) {
  ASSERT_FALSE(SameImages("downarrowup", "downarrowdown"));
  view.SetContentSize(300, 2000);
  Show();
  // The down arrow: the bottom 15 pixels of the vertical bar (255, 20, 15 x 135).
  MoveMouseTo(ScreenX(262), ScreenY(148));
  PressLeft();
  EXPECT_GE(view.Count(ScrollLineDown), 1);
  EXPECT_GE(view.scrollY, 10);
  ExpectImageAt("downarrowdown", 257, 142);
  PumpFor(1500);
  // The first line at once, then the repeat, more than once.
  EXPECT_GE(view.Count(ScrollLineDown), 3);
  EXPECT_EQ(view.scrollY, 10 * view.Count(ScrollLineDown));

  // Off the arrow with the button still down: drawn released, still scrolling.
  MoveMouseTo(ScreenX(262), ScreenY(100));
  ExpectImageAt("downarrowup", 257, 142);
  int held = view.Count(ScrollLineDown);
  PumpFor(500);
  EXPECT_GT(view.Count(ScrollLineDown), held);
  // Back on it: pressed again.
  MoveMouseTo(ScreenX(262), ScreenY(148));
  ExpectImageAt("downarrowdown", 257, 142);

  ReleaseLeft();
  PumpFor(50);
  int released = view.Count(ScrollLineDown);
  PumpFor(500);
  EXPECT_EQ(view.Count(ScrollLineDown), released);
  EXPECT_EQ(view.frame.vertical.pressState, 0);
  ExpectImageAt("downarrowup", 257, 142);
  // Only line requests were made: no page, no other arrow.
  EXPECT_EQ(view.Count(ScrollLineDown), int(view.requests.size()));
}

TEST_F(ScrollViews, ARepeatEndsWhenAnotherWindowTakesTheMouse) {
  view.SetContentSize(300, 2000);
  Show();
  MoveMouseTo(ScreenX(262), ScreenY(148));
  PressLeft();
  PumpFor(700);
  Window other;
  other.InitWindow(700, 100, 100, 100, WindowKind::Dialog, SizingMode::Fixed);
  other.Create("");
  SetCapture(other.handle);
  PumpFor(100);
  int atLoss = view.Count(ScrollLineDown);
  PumpFor(500);
  EXPECT_EQ(view.Count(ScrollLineDown), atLoss);
  EXPECT_EQ(view.frame.vertical.pressState, 0);
  ReleaseCapture();
  other.Close();
}

TEST_F(ScrollViews, ATrackPressPagesOnceHoweverLongItIsHeld) {
  view.SetContentSize(300, 2000);
  Show();
  // The thumb lies at the top of the track (35 ... 55); below it is page down.
  MoveMouseTo(ScreenX(262), ScreenY(120));
  PressLeft();
  PumpFor(1000);
  ReleaseLeft();
  EXPECT_EQ(view.requests, std::vector<int>{ScrollPageDown});
  EXPECT_EQ(view.scrollY, 135);
  // And the horizontal track right of its thumb.
  view.requests.clear();
  ClickAt(ScreenX(230), ScreenY(162));
  EXPECT_EQ(view.requests, std::vector<int>{ScrollPageRight});
  EXPECT_EQ(view.scrollX, 300 - 235);
}

TEST_F(ScrollViews, TheThumbFollowsADragInProportionAndKeepsItsPlaceOnRelease) {
  view.SetContentSize(300, 2000);
  Show();
  // Bar of 135 over a view of 135 in 2000: the drag scale is 1865 / (105 - 7).
  MoveMouseTo(ScreenX(262), ScreenY(45));
  PressLeft();
  EXPECT_EQ(view.scrollY, 0);  // no jump at the press
  MoveMouseTo(ScreenX(262), ScreenY(65));
  MoveMouseTo(ScreenX(262), ScreenY(85));
  // (MulDiv(85, 1865, 98) - 15) - (MulDiv(45, 1865, 98) - 15) = 1618 - 856.
  EXPECT_EQ(view.scrollY, 762);
  // The thumb is drawn where the position puts it: from 35 + MulDiv(762, 85, 1865) = 70.
  PumpFor(50);
  EXPECT_EQ(At(257, 73), ThumbLineColour(0));
  EXPECT_EQ(At(269, 73), ThumbLineColour(12));
  EXPECT_NE(At(257, 40), ThumbLineColour(0));
  EXPECT_EQ(ContentYAt(100, 50), 762 + 30);

  // Far off the bar the drag goes on; the release keeps the last position.
  MoveMouseTo(ScreenX(380), ScreenY(110));
  EXPECT_EQ(view.scrollY, 2093 - 856);
  ReleaseLeft();
  MoveMouseTo(ScreenX(380), ScreenY(60));
  EXPECT_EQ(view.scrollY, 2093 - 856);
  EXPECT_TRUE(view.requests.empty());
}

TEST_F(ScrollViews, TheWheelScrollsATenthOfTheViewOnlyWithTheVerticalBar) {
  view.SetContentSize(300, 2000);
  Show();
  MoveMouseTo(ScreenX(100), ScreenY(80));
  WheelNotch(false);
  EXPECT_EQ(view.scrollY, 13);
  WheelNotch(false);
  EXPECT_EQ(view.scrollY, 26);
  WheelNotch(true);
  EXPECT_EQ(view.scrollY, 13);
  PumpFor(50);
  EXPECT_EQ(ContentYAt(100, 50), 13 + 30);

  // Only the horizontal bar: the wheel does nothing.
  view.SetContentSize(300, 100);
  ASSERT_FALSE(view.frame.vertical.visible);
  MoveMouseTo(ScreenX(101), ScreenY(81));
  WheelNotch(false);
  EXPECT_EQ(view.scrollY, 0);
  EXPECT_EQ(view.scrollX, 0);
}

TEST_F(ScrollViews, BarsArePaintedFromTheSkin) {
  view.SetContentSize(300, 200);
  Show();
  // Vertical bar (255, 20, 15 x 135): thumb 71 long from 35, flush with the
  // upper arrow end; the grip from 35 + 3 + (71 - 16) / 2 = 65.
  EXPECT_EQ(At(255, 80), BackgroundColour);
  EXPECT_EQ(At(256, 80), BackgroundColour);
  ExpectImageAt("uparrowup", 257, 20);
  EXPECT_EQ(At(260, 33), BackgroundColour);
  EXPECT_EQ(At(260, 34), BackgroundColour);
  ExpectImageAt("topreiter0", 257, 35);
  EXPECT_EQ(At(257, 50), ThumbLineColour(0));
  EXPECT_EQ(At(263, 50), ThumbLineColour(6));
  EXPECT_EQ(At(269, 90), ThumbLineColour(12));
  ExpectImageAt("vscrollgrip", 257, 65);
  ExpectImageAt("bottomreiter3", 257, 103);
  EXPECT_EQ(At(257, 120), Rgb(154, 154, 154));
  EXPECT_EQ(At(263, 120), Rgb(204, 204, 204));
  EXPECT_EQ(At(269, 120), Rgb(255, 255, 255));
  ExpectImageAt("bottomborder", 257, 137);
  EXPECT_EQ(At(260, 140), BackgroundColour);
  ExpectImageAt("downarrowup", 257, 142);

  // Horizontal bar (20, 155, 235 x 15): thumb 161 long from 35.
  EXPECT_EQ(At(100, 155), BackgroundColour);
  EXPECT_EQ(At(100, 156), BackgroundColour);
  ExpectImageAt("leftarrowup", 20, 157);
  EXPECT_EQ(At(33, 160), BackgroundColour);
  ExpectImageAt("leftreiter0", 35, 157);
  EXPECT_EQ(At(60, 157), ThumbLineColour(0));
  EXPECT_EQ(At(60, 169), ThumbLineColour(12));
  ExpectImageAt("hscrollgrip", 35 + 3 + (161 - 16) / 2, 157);
  ExpectImageAt("rightreiter3", 193, 157);
  EXPECT_EQ(At(210, 157), Rgb(154, 154, 154));
  EXPECT_EQ(At(210, 169), Rgb(255, 255, 255));
  ExpectImageAt("rightborder", 237, 157);
  ExpectImageAt("rightarrowup", 242, 157);

  // Scrolled to the end, the thumb meets the lower arrow end.
  view.ScrollBy(0, 1000);
  PumpFor(100);
  ExpectImageAt("topborder", 257, 35);
  ExpectImageAt("topreiter3", 257, 69);
  ExpectImageAt("bottomreiter0", 257, 137);
}

TEST_F(ScrollViews, AGrowingWindowGivesTheViewRoomAndTakesBarsAway) {
  view.SetContentSize(300, 160);
  Show();
  ASSERT_TRUE(view.frame.vertical.visible);
  view.ScrollBy(0, 100);
  EXPECT_EQ(view.scrollY, 160 - 135);
  // 40 pixels more height: 160 rows fit beside the horizontal bar.
  host->KeyboardSize(0, 0, 0, 40);
  PumpFor(100);
  RECT outer;
  GetWindowRect(host->handle, &outer);
  ASSERT_EQ(outer.bottom - outer.top, 344);
  EXPECT_EQ(view.frame.height, 190);
  EXPECT_FALSE(view.frame.vertical.visible);
  EXPECT_TRUE(view.frame.horizontal.visible);
  EXPECT_EQ(view.width, 250);
  EXPECT_EQ(view.height, 175);
  EXPECT_EQ(view.scrollY, 0);
  EXPECT_EQ(GetBounds(view.frame.horizontal).top, 195);
  EXPECT_EQ(ContentYAt(265, 100), 80);
}

}  // namespace
