// Top-level windows under Wine with real input: frame drags, keyboard window
// management, placement, hover, modality, pop-ups and tips. Results are read
// back through the platform (window rectangles, enabled and iconic states).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "support/ui_input.h"
#include "toolkit/window.h"

namespace {

// A window that records the calls it receives.
class RecordingWindow : public Window {
 public:
  std::vector<std::string> calls;
  bool closeOnEscape = false;

  void KeyDown(int key) override {
    calls.push_back("KeyDown " + std::to_string(key));
    if (KeyState.ctrl) calls.push_back("with ctrl");
    if (KeyState.shift) calls.push_back("with shift");
    if (closeOnEscape && key == VK_ESCAPE) Close();
  }
  void LeftDown(int x, int y) override {
    calls.push_back("LeftDown " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseLeave() override { calls.push_back("MouseLeave"); }
  void Char(char c) override {
    if (c) calls.push_back(std::string("Char ") + c);
  }
  bool Saw(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
};

RECT Outer(const Window& window) {
  RECT rect = {};
  GetWindowRect(window.handle, &rect);
  return rect;
}

class ToolkitWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartToolkitForTests(); }
  void SetUp() override {
    main.InitWindow(100, 100, 300, 200, WindowKind::Main, SizingMode::Both);
    main.ShowMain("toolkit test");
    SetForegroundWindow(main.handle);
    PumpFor(100);
    main.calls.clear();
  }
  void TearDown() override {
    ReleaseLeft();
    main.Close();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }
  RecordingWindow main;
};

TEST_F(ToolkitWindows, LeftEdgeDragGrowsPastTheEdgeAndStopsShrinkingAtTheMinimum) {
  // Outer 304 x 204 at (100, 100); the minimum is that size.
  DragFromTo(101, 150, 61, 150);
  RECT grown = Outer(main);
  EXPECT_EQ(grown.left, 60);
  EXPECT_EQ(grown.right, 404);
  EXPECT_EQ(main.x, 60);
  EXPECT_EQ(main.width, 344);
  // Far to the right: it shrinks only down to the minimum width.
  DragFromTo(61, 150, 200, 150);
  RECT shrunk = Outer(main);
  EXPECT_EQ(shrunk.right - shrunk.left, 304);
  EXPECT_EQ(shrunk.right, 404);
  // Pressed on the edge, moved right past the minimum and back left while
  // still inside the window: it does not grow.
  MoveMouseTo(101, 150);
  PressLeft();
  MoveMouseTo(160, 150);
  MoveMouseTo(130, 150);
  ReleaseLeft();
  RECT still = Outer(main);
  EXPECT_EQ(still.left, 100);
  EXPECT_EQ(still.right - still.left, 304);
  // The frame presses never reached the content.
  for (const std::string& call : main.calls) EXPECT_NE(call.rfind("LeftDown", 0), 0u) << call;
}

TEST_F(ToolkitWindows, RightAndBottomCornerDragAndAFixedWindowHasNoFrameZone) {
  DragFromTo(402, 302, 432, 322);
  RECT grown = Outer(main);
  EXPECT_EQ(grown.right - grown.left, 334);
  EXPECT_EQ(grown.bottom - grown.top, 224);
  EXPECT_EQ(grown.left, 100);

  RecordingWindow fixed;
  fixed.InitWindow(600, 100, 100, 80, WindowKind::Dialog, SizingMode::Fixed);
  fixed.Show();  // centred on the main window
  PumpFor(50);
  RECT at = Outer(fixed);
  DragFromTo(at.left, at.top + 40, at.left - 30, at.top + 40);
  RECT same = Outer(fixed);
  EXPECT_EQ(same.left, at.left);
  EXPECT_EQ(same.right - same.left, 104);
  // The press on the frame pixel reached the content at inner (-2, 38).
  EXPECT_TRUE(fixed.Saw("LeftDown -2,38"));
  fixed.Hide();
  fixed.Close();
}

TEST_F(ToolkitWindows, AltF4IsACloseRequestAndWmCloseIsIgnored) {
  TypeKey(VK_F4, VK_MENU);
  EXPECT_TRUE(main.Saw("KeyDown " + std::to_string(CloseRequestKey)));
  main.calls.clear();
  PostMessageA(main.handle, WM_CLOSE, 0, 0);
  SendMessageA(main.handle, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpFor(50);
  EXPECT_TRUE(IsWindow(main.handle));
  EXPECT_TRUE(IsWindowVisible(main.handle));
  EXPECT_TRUE(main.calls.empty());
}

TEST_F(ToolkitWindows, AltKeysSizeAndMoveTheWindow) {
  struct Case {
    std::uint8_t key;
    bool shift;
    int left, top, width, height;  // after the key, from (100, 100, 304, 204)
  } cases[] = {
      {VK_F5, false, 100, 100, 312, 204}, {VK_F5, true, 92, 100, 312, 204},
      {VK_F7, false, 100, 100, 304, 212}, {VK_F7, true, 100, 92, 304, 212},
      {VK_F11, false, 92, 100, 304, 204}, {VK_F12, true, 100, 108, 304, 204},
      // Shrinking below the minimum keeps the size; the move still happens.
      {VK_F6, true, 108, 100, 304, 204},
  };
  for (const Case& c : cases) {
    SetWindowPos(main.handle, nullptr, 100, 100, 304, 204, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpFor(20);
    TypeKey(c.key, VK_MENU, c.shift ? VK_SHIFT : 0);
    RECT r = Outer(main);
    SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " shift " << c.shift);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
  }
  // Alt+Backspace acts as Ctrl+Z; the application key as Shift+F10.
  main.calls.clear();
  TypeKey(VK_BACK, VK_MENU);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"KeyDown 90", "with ctrl"}));
  main.calls.clear();
  TypeKey(VK_APPS);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"KeyDown 121", "with shift"}));
  // Ordinary keys become characters without TranslateMessage.
  TypeKey('A', VK_SHIFT);
  EXPECT_TRUE(main.Saw("Char A"));
}

TEST_F(ToolkitWindows, MinimiseMaximiseAndRestoreThroughPlacementCommands) {
  SendMessageA(main.handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpFor(50);
  EXPECT_TRUE(IsIconic(main.handle));
  EXPECT_EQ(main.placement, PlacementState::Minimized);
  EXPECT_EQ(main.width, 304);  // a minimised position leaves the size alone
  SendMessageA(main.handle, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpFor(50);
  EXPECT_FALSE(IsIconic(main.handle));
  EXPECT_EQ(main.placement, PlacementState::Normal);
  RECT restored = Outer(main);
  EXPECT_EQ(restored.left, 100);
  EXPECT_EQ(restored.right - restored.left, 304);
  // SC_MAXIMIZE from the system menu is ignored; Alt+F3 maximises.
  SendMessageA(main.handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  PumpFor(30);
  EXPECT_FALSE(IsZoomed(main.handle));
  SetForegroundWindow(main.handle);
  TypeKey(VK_F3, VK_MENU);
  EXPECT_TRUE(IsZoomed(main.handle));
  EXPECT_EQ(main.placement, PlacementState::Maximized);
  TypeKey(VK_F3, VK_MENU);
  EXPECT_FALSE(IsZoomed(main.handle));
  EXPECT_EQ(main.placement, PlacementState::Normal);
  EXPECT_EQ(Outer(main).right - Outer(main).left, 304);
}

TEST_F(ToolkitWindows, HoverLeavesAtOnceForAnotherWindowAndByTimerForTheDesktop) {
  RecordingWindow other;
  // A tool window: shown where it is, without disabling the main window.
  other.InitWindow(500, 100, 100, 100, WindowKind::Tip, SizingMode::Fixed);
  other.Show();
  PumpFor(30);
  MoveMouseTo(200, 200);
  MoveMouseTo(210, 200);
  EXPECT_EQ(Hover.hovered, &main);
  main.calls.clear();
  // Into the other window: the first one hears of it with the first move.
  MoveMouseTo(550, 150);
  EXPECT_EQ(main.calls, std::vector<std::string>{"MouseLeave"});
  EXPECT_EQ(Hover.hovered, &other);
  // Out to the empty desktop: no window gets a move, the timer notices.
  MoveMouseTo(900, 700);
  PumpFor(250);
  EXPECT_TRUE(other.Saw("MouseLeave"));
  EXPECT_EQ(Hover.hovered, nullptr);
  other.Hide();
  other.Close();
}

TEST_F(ToolkitWindows, DialogsDisableTheirOwnerUntilHidden) {
  RecordingWindow first, second;
  first.InitWindow(0, 0, 200, 100, WindowKind::Dialog, SizingMode::Fixed);
  second.InitWindow(0, 0, 100, 50, WindowKind::Dialog, SizingMode::Fixed);
  first.Show();
  EXPECT_FALSE(IsWindowEnabled(main.handle));
  EXPECT_EQ(TopWindow, &first);
  // Centred on its owner.
  RECT centred = Outer(first);
  EXPECT_EQ(centred.left, 100 + (304 - 204) / 2);
  EXPECT_EQ(centred.top, 100 + (204 - 104) / 2);
  second.Show();
  EXPECT_FALSE(IsWindowEnabled(first.handle));
  EXPECT_EQ(second.owner, &first);
  second.Hide();
  EXPECT_TRUE(IsWindowEnabled(first.handle));
  EXPECT_FALSE(IsWindowEnabled(main.handle));
  EXPECT_EQ(TopWindow, &first);
  first.Hide();
  EXPECT_TRUE(IsWindowEnabled(main.handle));
  EXPECT_EQ(TopWindow, &main);
  EXPECT_FALSE(IsWindowVisible(first.handle));
  EXPECT_TRUE(IsWindow(first.handle));  // hidden, not destroyed
  first.Close();
  second.Close();
}

TEST_F(ToolkitWindows, AClickOnTheDisabledOwnerBringsTheDialogForward) {
  RecordingWindow dialog;
  dialog.InitWindow(0, 0, 100, 50, WindowKind::Dialog, SizingMode::Fixed);
  dialog.Show();
  // Some other window is active when the disabled owner is clicked.
  RecordingWindow other;
  other.InitWindow(700, 500, 100, 100, WindowKind::Tip, SizingMode::Fixed);
  other.Create("");
  ShowWindow(other.handle, SW_SHOW);
  SetActiveWindow(other.handle);
  PumpFor(30);
  ASSERT_EQ(GetActiveWindow(), other.handle);
  ClickAt(120, 120);  // on the owner, outside the centred dialog
  EXPECT_EQ(GetActiveWindow(), dialog.handle);
  EXPECT_TRUE(main.calls.empty());
  dialog.Hide();
  dialog.Close();
  other.Close();
}

TEST_F(ToolkitWindows, APressInAnotherWindowClosesTheOpenPopup) {
  RecordingWindow popup, next;
  popup.closeOnEscape = next.closeOnEscape = true;
  popup.InitWindow(600, 400, 100, 100, WindowKind::Popup, SizingMode::Fixed);
  popup.Show();
  EXPECT_EQ(OpenPopup, &popup);
  EXPECT_EQ(popup.active, 1);
  // A second pop-up replaces the first.
  next.InitWindow(600, 600, 50, 50, WindowKind::Popup, SizingMode::Fixed);
  next.Show();
  EXPECT_EQ(popup.handle, nullptr);
  EXPECT_EQ(OpenPopup, &next);
  // Showing the open pop-up again keeps it.
  next.Show();
  EXPECT_NE(next.handle, nullptr);
  ClickAt(250, 200);
  EXPECT_TRUE(next.Saw("KeyDown 27"));
  EXPECT_EQ(next.handle, nullptr);
  EXPECT_EQ(OpenPopup, nullptr);
  EXPECT_TRUE(main.Saw("LeftDown 148,98"));
}

TEST_F(ToolkitWindows, TipsRefuseEmptyAndOverlongTexts) {
  Window tip;
  tip.ShowTip(main, 10, 10, "Hinweis");
  ASSERT_NE(tip.handle, nullptr);
  EXPECT_TRUE(IsWindowVisible(tip.handle));
  RECT placed = Outer(tip);
  EXPECT_EQ(placed.left, 100 + 2 + 10 + 20);
  EXPECT_EQ(placed.top, 100 + 2 + 10 + 20);
  EXPECT_EQ(placed.bottom - placed.top, NormalFont.lineHeight + 6);
  PumpFor(50);
  // The tip's text on its background, drawn without a frame.
  EXPECT_EQ(ScreenPixel(placed.left + 1, placed.top + 1), TipBackgroundColour);
  std::string sixtyThree(63, 'x');
  tip.ShowTip(main, 10, 10, sixtyThree.c_str());
  EXPECT_NE(tip.handle, nullptr);
  std::string sixtyFour(64, 'x');
  tip.ShowTip(main, 10, 10, sixtyFour.c_str());
  EXPECT_EQ(tip.handle, nullptr);
  tip.ShowTip(main, 10, 10, "Hinweis");
  ASSERT_NE(tip.handle, nullptr);
  tip.ShowTip(main, 10, 10, "");
  EXPECT_EQ(tip.handle, nullptr);
}

TEST_F(ToolkitWindows, PaintDrawsTheRaisedFrame) {
  InvalidateRect(main.handle, nullptr, FALSE);
  PumpFor(50);
  // Outer corners: background grey top-left, dark grey along the right and
  // bottom; white just inside the top-left.
  EXPECT_EQ(ScreenPixel(100, 100), BackgroundColour);
  EXPECT_EQ(ScreenPixel(101, 101), WhiteColour);
  EXPECT_EQ(ScreenPixel(403, 200), DarkGreyColour);
  EXPECT_EQ(ScreenPixel(250, 303), DarkGreyColour);
  EXPECT_EQ(ScreenPixel(402, 200), GreyColour);
}

}  // namespace
