// The window rules that need no platform: frame zones, the frame drag,
// keyboard sizing, key classification, the Alt-key table, the placement
// state machine and the region a resize keeps.
#include <gtest/gtest.h>

#include "toolkit/window.h"

namespace {

// The far bounds mirror the near ones: with a width of 200 the right edge starts at 196 and its
// corners at 186, with a height of 100 the bottom edge starts at 96 and its corners at 86. Cases
// sit on both sides of these limits, so a comparison that is off by one fails.
TEST(ToolkitZones, EdgesAndCornersOfAResizableWindow) {
  // 200 x 100 outer, frame 2: edges reach 4 pixels in, corners 14 along an edge.
  struct Case {
    int px, py;
    DragZone zone;
  } cases[] = {
      {0, 50, DragZone::Left},         {3, 50, DragZone::Left},
      {4, 50, DragZone::None},         {196, 50, DragZone::Right},
      {195, 50, DragZone::None},       {100, 3, DragZone::Top},
      {100, 96, DragZone::Bottom},     {100, 95, DragZone::None},
      {0, 13, DragZone::TopLeft},      {0, 14, DragZone::Left},
      {13, 0, DragZone::TopLeft},      {14, 0, DragZone::Top},
      {199, 0, DragZone::TopRight},    {186, 2, DragZone::TopRight},
      {185, 2, DragZone::Top},         {0, 86, DragZone::BottomLeft},
      {0, 85, DragZone::Left},         {199, 99, DragZone::BottomRight},
      {186, 97, DragZone::BottomRight}, {13, 99, DragZone::BottomLeft},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZoneAt(c.px, c.py, 2, 200, 100, SizingMode::Both), c.zone)
        << c.px << "," << c.py;
}

TEST(ToolkitZones, RestrictedSizingModes) {
  // A corner falls back to the one edge that the mode can move: the left edge here, the top edge
  // for HeightOnly below.
  EXPECT_EQ(ZoneAt(0, 0, 2, 200, 100, SizingMode::WidthOnly), DragZone::Left);
  EXPECT_EQ(ZoneAt(199, 99, 2, 200, 100, SizingMode::WidthOnly), DragZone::Right);
  EXPECT_EQ(ZoneAt(100, 0, 2, 200, 100, SizingMode::WidthOnly), DragZone::None);
  EXPECT_EQ(ZoneAt(0, 0, 2, 200, 100, SizingMode::HeightOnly), DragZone::Top);
  EXPECT_EQ(ZoneAt(0, 50, 2, 200, 100, SizingMode::HeightOnly), DragZone::None);
  EXPECT_EQ(ZoneAt(100, 99, 2, 200, 100, SizingMode::HeightOnly), DragZone::Bottom);
  for (int p : {0, 1, 3, 50, 99}) EXPECT_EQ(ZoneAt(p, p, 2, 200, 100, SizingMode::Fixed), DragZone::None);
}

// The steps share one press point, which FrameDragStep updates. It is relative to the window, so
// when the left edge moves, the new press point is the pointer less the shift dx. The width passed
// to each step is the result of the one before.
TEST(ToolkitFrameDrag, LeftEdgeShrinksToTheMinimumAndGrowsOnlyPastTheEdge) {
  // Window 300 wide, minimum 250; pressed at client x 1.
  Point16 press{1, 50};
  // 30 to the right: shrinks by 30, the window moves with the pointer.
  SizeRequest r = FrameDragStep(DragZone::Left, press, 31, 50, 300, 200, 250, 150);
  EXPECT_EQ(r.dx, 30);
  EXPECT_EQ(r.dWidth, -30);
  EXPECT_EQ(press.x, 1);  // the left edge followed the pointer
  // Width now 270: another 40 to the right only shrinks by 20 (the minimum).
  r = FrameDragStep(DragZone::Left, press, 41, 50, 270, 200, 250, 150);
  // The pointer moved 40, but 270 - 250 leaves 20. The press point becomes 41 - 20 = 21, so the
  // part that was not used is not lost.
  EXPECT_EQ(r.dx, 20);
  EXPECT_EQ(r.dWidth, -20);
  EXPECT_EQ(press.x, 21);
  // Back to the left while still inside the window: nothing grows.
  r = FrameDragStep(DragZone::Left, press, 10, 50, 250, 200, 250, 150);
  // The request is empty, yet the press point still moves to the pointer; otherwise the next step
  // would count this distance again.
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(press.x, 10);
  // At and past the left edge it grows again.
  r = FrameDragStep(DragZone::Left, press, -5, 50, 250, 200, 250, 150);
  // From 10 to -5 is a move of -15. The window goes left by 15 and widens by 15, which keeps its
  // right edge in place.
  EXPECT_EQ(r.dx, -15);
  EXPECT_EQ(r.dWidth, 15);
  EXPECT_EQ(press.x, 10);
  // A move that repeats the press point does nothing.
  Point16 same{10, 50};
  EXPECT_TRUE(FrameDragStep(DragZone::Left, same, 10, 50, 250, 200, 250, 150).Empty());
}

TEST(ToolkitFrameDrag, RightAndBottomEdgesGrowOnlyWhileThePointerIsPastThem) {
  Point16 press{298, 50};
  // Moving right inside the window: nothing.
  EXPECT_TRUE(FrameDragStep(DragZone::Right, press, 299, 50, 300, 200, 100, 100).Empty());
  // Past the right edge: grows by the move.
  SizeRequest r = FrameDragStep(DragZone::Right, press, 305, 50, 300, 200, 100, 100);
  // The growth is 305 - 299, counted from the previous pointer position, so the step that did
  // nothing still moved the press point from 298 to 299.
  EXPECT_EQ(r.dWidth, 6);
  EXPECT_EQ(r.dx, 0);
  // Moving left shrinks (KeyboardSize clamps it to the minimum).
  r = FrameDragStep(DragZone::Right, press, 290, 50, 306, 200, 100, 100);
  // A right edge drag does not move the window's origin, so the press point is simply the last
  // pointer position: 290 - 305 = -15.
  EXPECT_EQ(r.dWidth, -15);
  // Bottom-right corner grows in both directions past both edges.
  Point16 corner{299, 199};
  r = FrameDragStep(DragZone::BottomRight, corner, 310, 205, 300, 200, 100, 100);
  EXPECT_EQ(r.dWidth, 11);
  EXPECT_EQ(r.dHeight, 6);
  // Top-left corner: the window moves by what it grows.
  Point16 topLeft{0, 0};
  r = FrameDragStep(DragZone::TopLeft, topLeft, -4, -3, 300, 200, 100, 100);
  EXPECT_EQ(r.dx, -4);
  EXPECT_EQ(r.dy, -3);
  EXPECT_EQ(r.dWidth, 4);
  EXPECT_EQ(r.dHeight, 3);
  // The window moved by the same -4 and -3 as the pointer, so the press point within it is
  // unchanged.
  EXPECT_EQ(topLeft.x, 0);
  EXPECT_EQ(topLeft.y, 0);
}

TEST(ToolkitKeyboardSize, ClampsToTheMinimumAndTheTrackingMaximum) {
  // A direction that the mode does not allow gets the given 100 or 80 as its maximum instead of
  // the screen-sized limit.
  OuterSize both = MaximumTrackingSize(SizingMode::Both, 100, 80, 1280, 1000);
  EXPECT_EQ(both.width, 1280);
  EXPECT_EQ(both.height, 1000);
  OuterSize widthOnly = MaximumTrackingSize(SizingMode::WidthOnly, 100, 80, 1280, 1000);
  EXPECT_EQ(widthOnly.height, 80);
  OuterSize fixed = MaximumTrackingSize(SizingMode::Fixed, 100, 80, 1280, 1000);
  EXPECT_EQ(fixed.width, 100);
  // The width 120 - 50 = 70 is raised to 100, and the height 90 + 2000 = 2090 is cut to 1000.
  OuterSize s = ClampedSize(120, 90, -50, 2000, 100, 80, both);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 1000);
  // With the minimum equal to the maximum, the step of 8 has no effect, so a fixed window needs no
  // case of its own.
  s = ClampedSize(100, 80, 8, 8, 100, 80, fixed);
  EXPECT_EQ(s.width, 100);
  EXPECT_EQ(s.height, 80);
}

// The neighbours 0x28 and 0x29, and 0x7B and 0x7C, mark where ranges of special keys end. Ctrl
// turns letters and digits into special keys but not 0xBA, and shift alone does not. Two keys are
// delivered as others: 0x2D with shift becomes 0x56, and 0x5D becomes 0x79 with a request to set
// shift.
TEST(ToolkitKeys, SpecialKeysAndCharacters) {
  struct Case {
    int key;
    bool shift, ctrl;
    bool special;
    int delivered;
    bool setShift;
  } cases[] = {
      {0x08, false, false, true, 0x08, false}, {0x09, true, false, true, 0x09, false},
      {0x0D, false, false, true, 0x0D, false}, {0x1B, false, false, true, 0x1B, false},
      {0x20, false, false, true, 0x20, false}, {0x21, false, false, true, 0x21, false},
      {0x28, false, false, true, 0x28, false}, {0x29, false, false, false, 0x29, false},
      {0x2D, false, false, true, 0x2D, false}, {0x2D, true, false, true, 0x56, false},
      {0x2E, false, false, true, 0x2E, false}, {0x5D, false, false, true, 0x79, true},
      {0x70, false, false, true, 0x70, false}, {0x7B, false, false, true, 0x7B, false},
      {0x7C, false, false, false, 0x7C, false}, {'A', false, false, false, 'A', false},
      {'A', false, true, true, 'A', false},    {'0', false, true, true, '0', false},
      {'9', true, false, false, '9', false},   {0xBA, false, true, false, 0xBA, false},
  };
  for (const Case& c : cases) {
    KeyClass k = ClassifyKey(c.key, c.shift, c.ctrl);
    EXPECT_EQ(k.special, c.special) << c.key;
    // The delivered code is compared for special keys alone; for the rest the table's value is
    // just a filler.
    if (k.special) EXPECT_EQ(k.key, c.delivered) << c.key;
    EXPECT_EQ(k.setShift, c.setShift) << c.key;
  }
}

TEST(ToolkitKeys, AltKeyTable) {
  using P = PlacementState;
  EXPECT_EQ(ClassifyAltKey(0x08, false, P::Normal).action, AltAction::UndoKey);
  AltKey k = ClassifyAltKey(0x71, false, P::Normal);
  EXPECT_EQ(k.action, AltAction::Placement);
  EXPECT_EQ(k.command, CommandMinimize);
  // The same key toggles: it maximizes a normal window and restores a maximized one, so the
  // current state has to be passed in.
  EXPECT_EQ(ClassifyAltKey(0x72, false, P::Normal).command, CommandMaximize);
  EXPECT_EQ(ClassifyAltKey(0x72, false, P::Maximized).command, CommandRestore);
  EXPECT_EQ(ClassifyAltKey(0x73, false, P::Normal).action, AltAction::CloseRequest);
  EXPECT_EQ(ClassifyAltKey(0x79, false, P::Normal).action, AltAction::MenuKey);
  EXPECT_EQ(ClassifyAltKey(0x78, false, P::Normal).action, AltAction::None);
  EXPECT_EQ(ClassifyAltKey('A', false, P::Normal).action, AltAction::None);
  struct Case {
    int key;
    bool shift;
    int dx, dy, dWidth, dHeight;
  } sizes[] = {
      {0x74, false, 0, 0, 8, 0},  {0x74, true, -8, 0, 8, 0},  {0x75, false, 0, 0, -8, 0},
      {0x75, true, 8, 0, -8, 0},  {0x76, false, 0, 0, 0, 8},  {0x76, true, 0, -8, 0, 8},
      {0x77, false, 0, 0, 0, -8}, {0x77, true, 0, 8, 0, -8},  {0x7A, false, -8, 0, 0, 0},
      {0x7A, true, 8, 0, 0, 0},   {0x7B, false, 0, -8, 0, 0}, {0x7B, true, 0, 8, 0, 0},
  };
  // For the four sizing keys, shift moves the opposite edge: 0x74 with shift gives dx -8 and
  // dWidth 8, so the right edge stays put. For 0x7A and 0x7B, which move without sizing, shift
  // reverses the direction.
  for (const Case& c : sizes) {
    AltKey s = ClassifyAltKey(c.key, c.shift, P::Normal);
    EXPECT_EQ(s.action, AltAction::Size) << c.key;
    EXPECT_EQ(s.dx, c.dx) << c.key << c.shift;
    EXPECT_EQ(s.dy, c.dy) << c.key << c.shift;
    EXPECT_EQ(s.dWidth, c.dWidth) << c.key << c.shift;
    EXPECT_EQ(s.dHeight, c.dHeight) << c.key << c.shift;
  }
}

// A step that acts has a passing state, which names both ends of the change, and a final state.
// The show command follows the final state: 6 for Minimized, 3 for Maximized, 9 for Normal. A
// restore from Minimized goes to Maximized when restoreToMaximized is set, and a restore during
// NormalToMaximized does nothing.
TEST(ToolkitPlacement, StateMachine) {
  using P = PlacementState;
  struct Case {
    unsigned command;
    P from;
    bool restoreToMaximized;
    bool act;
    P passing;
    int show;
    P final;
  } cases[] = {
      {CommandMinimize, P::Normal, false, true, P::NormalToMinimized, 6, P::Minimized},
      {CommandMinimize, P::Maximized, false, true, P::MaximizedToMinimized, 6, P::Minimized},
      {CommandMinimize, P::Minimized, false, false, P::Normal, 0, P::Normal},
      {CommandMaximize, P::Minimized, false, true, P::MinimizedToMaximized, 3, P::Maximized},
      {CommandMaximize, P::Normal, false, true, P::NormalToMaximized, 3, P::Maximized},
      {CommandMaximize, P::Maximized, false, false, P::Normal, 0, P::Normal},
      {CommandRestore, P::Minimized, false, true, P::MinimizedToNormal, 9, P::Normal},
      {CommandRestore, P::Minimized, true, true, P::MinimizedToMaximized, 3, P::Maximized},
      {CommandRestore, P::Maximized, false, true, P::MaximizedToNormal, 9, P::Normal},
      {CommandRestore, P::Normal, false, false, P::Normal, 0, P::Normal},
      {CommandRestore, P::NormalToMaximized, false, false, P::Normal, 0, P::Normal},
      {CommandClose, P::Normal, false, false, P::Normal, 0, P::Normal},
  };
  for (const Case& c : cases) {
    PlacementStep step = PlanPlacement(c.command, c.from, c.restoreToMaximized);
    EXPECT_EQ(step.act, c.act) << c.command << " " << int(c.from);
    // When nothing is to be done, the remaining fields carry no meaning and the table holds
    // fillers for them.
    if (!step.act) continue;
    EXPECT_EQ(step.passing, c.passing) << c.command << " " << int(c.from);
    EXPECT_EQ(step.showCommand, c.show) << c.command << " " << int(c.from);
    EXPECT_EQ(step.final, c.final) << c.command << " " << int(c.from);
  }
}

TEST(ToolkitCentre, OnTheOwnerButNeverOffTheTopLeft) {
  int x, y;
  // The free width 400 - 201 = 199 halves to 99, and 100 + 99 = 199. The height works the same
  // way: 50 + 199 / 2 = 149.
  CentredPosition(100, 50, 400, 300, 201, 101, x, y);
  EXPECT_EQ(x, 199);
  EXPECT_EQ(y, 149);
  // A window larger than its owner would start at -150 and -100, so both coordinates are raised to
  // 0 and its top left corner stays visible.
  CentredPosition(0, 0, 100, 100, 400, 300, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Truncation toward zero, then the raise to 0.
  CentredPosition(10, 10, 100, 100, 121, 121, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

}  // namespace
