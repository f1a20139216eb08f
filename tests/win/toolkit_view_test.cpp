// The view tree in a real window under Wine, driven by real input: the tab
// walk, focus on disabling and on reactivation, hit testing, drags, anchors
// under frame drags, control texts and group painting read back as pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "support/capture_log.h"
#include "support/ui_input.h"
#include "toolkit/view.h"

namespace {

std::vector<std::string> calls;

// A plain control: a coloured rectangle that records what it is told.
class PlainView : public View {
 public:
  std::string name;
  Colour colour = WhiteColour;
  const char* text = nullptr;

  void Paint() override {
    DrawSurface& surface = Host()->surface;
    SetBackColour(surface, colour);
    FillRect(surface, x, y, x + width, y + height);
  }
  void MouseDown(int px, int py) override { Record("MouseDown", px, py); }
  void MouseUp(int px, int py) override { Record("MouseUp", px, py); }
  void MouseMove(int px, int py) override { Record("MouseMove", px, py); }
  void GotFocus() override { calls.push_back(name + " GotFocus"); }
  void LoseFocus() override { calls.push_back(name + " LoseFocus"); }
  void SelectAll() override { calls.push_back(name + " SelectAll"); }
  const char* GetText() override { return text; }

 private:
  void Record(const char* what, int px, int py) {
    calls.push_back(name + " " + what + " " + std::to_string(px) + "," + std::to_string(py));
  }
};

bool Saw(const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

class ToolkitViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartToolkitForTests(); }

  // The window: inner 300 x 200 at (100, 100), resizable in both directions.
  void SetUp() override {
    calls.clear();
    DialogRecord window{0, 0, 12, 100, 100, 300, 200, ""};
    InitGroup(root, window, nullptr);
    AttachWindow(root, window, WindowKind::Main);
    host = root.host;
  }
  void TearDown() override {
    ReleaseLeft();
    root.Close();
    root.Done();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  PlainView* Add(const char* name, int x, int y, int w, int h, bool focusable = true,
                 std::uint8_t anchor = 0) {
    auto* view = new PlainView;
    DialogRecord record{std::uint16_t(root.Count() + 1), 2, anchor, std::int16_t(x),
                        std::int16_t(y), std::int16_t(w), std::int16_t(h), ""};
    InitView(*view, record, &root);
    view->enabled = 1;
    view->focusable = focusable;
    view->name = name;
    root.Append(view);
    return view;
  }
  void Show() {
    host->ShowMain("toolkit views");
    SetForegroundWindow(host->handle);
    PumpFor(100);
    calls.clear();
  }
  // Screen position of an inner point of the window.
  int ScreenX(int innerX) { return host->x + host->border + innerX; }
  int ScreenY(int innerY) { return host->y + host->border + innerY; }

  Group root;
  ViewHost* host = nullptr;
};

TEST_F(ToolkitViews, TabWalksBothWaysWithWrapAroundAndCanEndWithNoFocus) {
  PlainView* a = Add("a", 10, 10, 50, 20);
  Add("b", 10, 40, 50, 20, false);
  PlainView* c = Add("c", 10, 70, 50, 20);
  PlainView* d = Add("d", 10, 100, 50, 20);
  d->enabled = 0;
  Show();
  // Activation gave the focus to the first candidate.
  EXPECT_EQ(FocusView, a);
  TypeKey(VK_TAB);
  EXPECT_EQ(FocusView, c);
  TypeKey(VK_TAB);  // c was the last candidate
  EXPECT_EQ(FocusView, a);
  TypeKey(VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusView, c);
  EXPECT_EQ(calls.back(), "c GotFocus");
  // Disabling the focused view passes the focus on (wrapping to a).
  c->SetEnabled(false);
  EXPECT_EQ(FocusView, a);
  // With no candidate left the focus becomes nil.
  a->focusable = 0;
  TypeKey(VK_TAB);
  EXPECT_EQ(FocusView, nullptr);
  EXPECT_EQ(calls.back(), "a LoseFocus");
}

TEST_F(ToolkitViews, TheLeftColumnAndTopRowAreOutsideAView) {
  PlainView* a = Add("a", 20, 20, 40, 30);
  Show();
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{20, 30, false}, {21, 30, true}, {40, 20, false}, {40, 21, true},
               {59, 49, true},  {60, 30, false}};
  for (const Case& p : cases) {
    calls.clear();
    ClickAt(ScreenX(p.x), ScreenY(p.y));
    std::string down = "a MouseDown " + std::to_string(p.x) + "," + std::to_string(p.y);
    EXPECT_EQ(Saw(down), p.hit) << p.x << "," << p.y;
  }
  EXPECT_EQ(a->HitTest(20, 30), nullptr);
}

TEST_F(ToolkitViews, APressedViewGetsTheMovesOfItsDragEvenOutsideIt) {
  Add("a", 20, 20, 40, 30);
  PlainView* b = Add("b", 150, 100, 40, 30);
  Show();
  MoveMouseTo(ScreenX(30), ScreenY(30));
  PressLeft();
  MoveMouseTo(ScreenX(160), ScreenY(110));  // over b
  MoveMouseTo(ScreenX(250), ScreenY(180));
  EXPECT_TRUE(Saw("a MouseMove 160,110"));
  EXPECT_TRUE(Saw("a MouseMove 250,180"));
  EXPECT_FALSE(Saw("b MouseMove 160,110"));
  ReleaseLeft();
  EXPECT_TRUE(Saw("a MouseUp 250,180"));
  EXPECT_EQ(host->pressed, nullptr);
  // After the release moves go to the view under the pointer again.
  calls.clear();
  MoveMouseTo(ScreenX(165), ScreenY(115));
  EXPECT_EQ(HotView, b);
  EXPECT_TRUE(Saw("b MouseMove 165,115"));
}

TEST_F(ToolkitViews, FocusComesBackWhenTheWindowIsActivatedAgain) {
  Add("a", 10, 10, 50, 20);
  PlainView* b = Add("b", 10, 40, 50, 20);
  Show();
  ClickAt(ScreenX(30), ScreenY(50));
  ASSERT_EQ(FocusView, b);
  // Another window of the program takes the activation.
  Window other;
  other.InitWindow(700, 100, 100, 100, WindowKind::Dialog, SizingMode::Fixed);
  other.Create("");
  ShowWindow(other.handle, SW_SHOW);
  SetActiveWindow(other.handle);
  PumpFor(50);
  EXPECT_EQ(FocusView, nullptr);
  EXPECT_EQ(host->savedFocus, b);
  EXPECT_EQ(host->active, 0);
  SetActiveWindow(host->handle);
  PumpFor(50);
  EXPECT_EQ(FocusView, b);
  EXPECT_EQ(host->active, 1);
  other.Close();
}

TEST_F(ToolkitViews, AnchorsFollowLeftEdgeAndRightEdgeDrags) {
  struct Expect {
    std::uint8_t mode;
    int dx, dWidth;  // change of inner x and width
  };
  // A left-edge drag by 40 to the left grows the window to the left: the
  // inner coordinates now start 40 pixels further left on the screen.
  const Expect leftDrag[] = {{0, 0, 0}, {1, 40, 0}, {3, 40, 0}, {4, 0, 40}, {12, 0, 40}};
  // A right-edge drag by 40 to the right.
  const Expect rightDrag[] = {{0, 0, 0}, {1, 40, 0}, {3, 40, 0}, {4, 0, 40}, {12, 0, 40}};
  std::vector<PlainView*> views;
  for (const Expect& e : leftDrag)
    views.push_back(Add("v", 20 + 50 * int(views.size()), 60, 40, 30, false, e.mode));
  Show();
  auto check = [&](const Expect* table, const char* drag) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      SCOPED_TRACE(testing::Message() << drag << " mode " << int(table[i].mode));
      EXPECT_EQ(views[i]->x, 20 + 50 * int(i) + table[i].dx);
      EXPECT_EQ(views[i]->width, 40 + table[i].dWidth);
      EXPECT_EQ(views[i]->y, 60);
    }
  };
  DragFromTo(100, 200, 60, 200);
  ASSERT_EQ(host->width, 344);
  ASSERT_EQ(host->x, 60);
  EXPECT_EQ(root.width, 340);
  check(leftDrag, "left edge");
  // Back to the start (the minimum), then the right edge.
  DragFromTo(60, 200, 100, 200);
  ASSERT_EQ(host->width, 304);
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(views[i]->x, 20 + 50 * int(i));
    EXPECT_EQ(views[i]->width, 40);
  }
  DragFromTo(403, 200, 443, 200);
  ASSERT_EQ(host->width, 344);
  check(rightDrag, "right edge");
  // The bottom edge moves mode 3 down and stretches mode 12.
  DragFromTo(250, 303, 250, 323);
  ASSERT_EQ(host->height, 224);
  EXPECT_EQ(views[0]->y, 60);
  EXPECT_EQ(views[2]->y, 80);
  EXPECT_EQ(views[4]->height, 50);
}

TEST_F(ToolkitViews, ControlTextFitsExactlyOrIsRefused) {
  PlainView* a = Add("a", 10, 10, 50, 20);
  a->text = "abc";
  CaptureLog log;
  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(GetControlText(root, a->id, buffer, 4), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(log.shown.empty());
  EXPECT_EQ(GetControlText(root, a->id, buffer, 3), 1);
  EXPECT_EQ(log.shown, std::vector<std::string>{"Text ist zu lang"});
  EXPECT_TRUE(Saw("a SelectAll"));
  EXPECT_EQ(host->savedFocus, a);
  EXPECT_EQ(GetControlText(root, 999, buffer, 8), 1);
  a->text = nullptr;
  EXPECT_EQ(GetControlText(root, a->id, buffer, 8), 1);
}

TEST_F(ToolkitViews, GroupPaintingNeverOverdrawsAChild) {
  PlainView* red = Add("red", 10, 10, 60, 60, false);
  red->colour = Rgb(255, 0, 0);
  PlainView* blue = Add("blue", 40, 40, 60, 60, false);
  blue->colour = Rgb(0, 0, 255);
  Show();
  InvalidateRect(host->handle, nullptr, FALSE);
  PumpFor(100);
  // The earlier child shows where they overlap, the later one is hit.
  EXPECT_EQ(ScreenPixel(ScreenX(50), ScreenY(50)), Rgb(255, 0, 0));
  EXPECT_EQ(ScreenPixel(ScreenX(90), ScreenY(90)), Rgb(0, 0, 255));
  EXPECT_EQ(ScreenPixel(ScreenX(150), ScreenY(150)), BackgroundColour);
  EXPECT_EQ(root.HitTest(50, 50), blue);
  // Hiding the red child repaints the place with the blue child and background.
  red->SetVisible(false);
  PumpFor(100);
  EXPECT_EQ(ScreenPixel(ScreenX(50), ScreenY(50)), Rgb(0, 0, 255));
  EXPECT_EQ(ScreenPixel(ScreenX(20), ScreenY(20)), BackgroundColour);
}

}  // namespace
