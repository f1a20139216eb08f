// The pure rules of the window toolkit: frame zones, the frame drag, key
// classification, the Alt-key table and the placement state machine. They
// need nothing of the platform, so they are tested natively.
#include <algorithm>

#include "toolkit/window.h"

namespace {

// Virtual-key codes used by the rules.
constexpr int KeyBackspace = 0x08;
constexpr int KeyTab = 0x09;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;
constexpr int KeySpace = 0x20;
constexpr int KeyPageUp = 0x21;
constexpr int KeyDown = 0x28;
constexpr int KeyInsert = 0x2D;
constexpr int KeyDelete = 0x2E;
constexpr int KeyApplication = 0x5D;
constexpr int KeyF1 = 0x70;
constexpr int KeyF10 = 0x79;
constexpr int KeyF12 = 0x7B;
constexpr int KeyV = 0x56;
constexpr int KeyZ = 0x5A;

// These go into showCmd of the window placement, so they must keep the platform's values for
// SW_MINIMIZE, SW_MAXIMIZE and SW_RESTORE.
constexpr int ShowMinimize = 6;
constexpr int ShowMaximize = 3;
constexpr int ShowRestore = 9;

// Within this many pixels of the frame's inner edge the pointer is on an
// edge, within CornerReach of a corner along an edge it is on the corner.
constexpr int EdgeReach = 2;
constexpr int CornerReach = 12;

// Pointer moves of a frame drag: positive s means the pointer moved left (or
// up). Shrinking from the left (top) stops at the minimum; growing to the left
// (up) only happens while the pointer is at or past that edge.
int LeadingRule(int s, int position, int size, int minimum) {
  // Neither operand is positive while size is at least minimum, so the larger is the smaller
  // shrink: size 100, minimum 90 and s -15 give -10.
  if (s < 0) return std::max(s, minimum - size);
  // After an overshoot the pointer is still right of (below) the edge, so moving back must not
  // grow the window until the edge is reached.
  if (position > 0) return 0;
  return s;
}
// Growing to the right (down) only happens while the pointer is at or past
// that edge.
int TrailingRule(int s, int position, int size) {
  // Only growth is held back here. Shrinking passes unlimited, because ClampedSize in KeyboardSize
  // applies the minimum and this edge does not shift the window's origin.
  if (s < 0 && position < size) return 0;
  return s;
}

}  // namespace

OuterSize MaximumTrackingSize(SizingMode sizing, int minWidth, int minHeight, int screenWidth,
                              int screenHeight) {
  switch (sizing) {
    case SizingMode::Both: return {screenWidth, screenHeight};
    case SizingMode::WidthOnly: return {screenWidth, minHeight};
    case SizingMode::HeightOnly: return {minWidth, screenHeight};
    // The maximum then equals the minimum in both directions, which makes ClampedSize return the
    // minimum whatever change is asked for.
    case SizingMode::Fixed: break;
  }
  return {minWidth, minHeight};
}

// Takes client coordinates with the frame included, and the outer size. With b 2 the side strips
// are 4 pixels deep and the corners run 14 pixels along an edge.
DragZone ZoneAt(int px, int py, int b, int w, int h, SizingMode sizing) {
  switch (sizing) {
    case SizingMode::Both:
      if (px < b + EdgeReach) {
        if (py < b + CornerReach) return DragZone::TopLeft;
        if (py >= h - b - CornerReach) return DragZone::BottomLeft;
        return DragZone::Left;
      }
      if (px >= w - b - EdgeReach) {
        if (py < b + CornerReach) return DragZone::TopRight;
        if (py >= h - b - CornerReach) return DragZone::BottomRight;
        return DragZone::Right;
      }
      // Only columns between the two side strips get here, so these corner tests cover the rest of
      // each corner's arm, columns 4 to 13 for b 2.
      if (py < b + EdgeReach) {
        if (px < b + CornerReach) return DragZone::TopLeft;
        if (px >= w - b - CornerReach) return DragZone::TopRight;
        return DragZone::Top;
      }
      if (py >= h - b - EdgeReach) {
        if (px < b + CornerReach) return DragZone::BottomLeft;
        if (px >= w - b - CornerReach) return DragZone::BottomRight;
        return DragZone::Bottom;
      }
      return DragZone::None;
    case SizingMode::WidthOnly:
      if (px < b + EdgeReach) return DragZone::Left;
      if (px >= w - b - EdgeReach) return DragZone::Right;
      return DragZone::None;
    case SizingMode::HeightOnly:
      if (py < b + EdgeReach) return DragZone::Top;
      if (py >= h - b - EdgeReach) return DragZone::Bottom;
      return DragZone::None;
    case SizingMode::Fixed: break;
  }
  return DragZone::None;
}

KeyClass ClassifyKey(int key, bool shift, bool ctrl) {
  switch (key) {
    case KeyBackspace:
    case KeyTab:
    case KeyReturn:
    case KeyEscape:
    case KeyDelete:
      return {true, key, false};
    case KeyInsert:
      // Shift+Insert pastes like Ctrl+V.
      return {true, shift ? KeyV : key, false};
    case KeyApplication:
      // The context-menu key opens menus like Shift+F10.
      return {true, KeyF10, true};
    default: break;
  }
  // Space lies in this range too, so it reaches KeyDown as a key and KeyPressed makes no character
  // from it.
  if (key >= KeySpace && key <= KeyDown) return {true, key, false};
  if (key >= KeyF1 && key <= KeyF12) return {true, key, false};
  // Virtual-key codes of digits and letters equal their ASCII capitals. Without Ctrl they fall
  // through and KeyPressed passes them to ToAscii and Char.
  if (ctrl && ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))) return {true, key, false};
  return {false, key, false};
}

AltKey ClassifyAltKey(int key, bool shift, PlacementState placement) {
  auto size = [](int dx, int dy, int dWidth, int dHeight) {
    return AltKey{AltAction::Size, 0, dx, dy, dWidth, dHeight};
  };
  // The bare codes count on from KeyF1: 0x71 is F2, 0x73 is F4 and 0x7A is F11.
  switch (key) {
    case KeyBackspace: return {AltAction::UndoKey};
    case 0x71: return {AltAction::Placement, CommandMinimize};
    case 0x72:
      return {AltAction::Placement,
              placement == PlacementState::Maximized ? CommandRestore : CommandMaximize};
    case 0x73: return {AltAction::CloseRequest};
    // With Shift the left edge moves instead of the right. From x 100 and width 200 it asks for x
    // 92 and width 208, so the right edge stays at 300.
    case 0x74: return shift ? size(-8, 0, 8, 0) : size(0, 0, 8, 0);
    case 0x75: return shift ? size(8, 0, -8, 0) : size(0, 0, -8, 0);
    case 0x76: return shift ? size(0, -8, 0, 8) : size(0, 0, 0, 8);
    case 0x77: return shift ? size(0, 8, 0, -8) : size(0, 0, 0, -8);
    // The platform reports F10 as a system key even without Alt, which is why it is handled in
    // this table.
    case KeyF10: return {AltAction::MenuKey};
    case 0x7A: return size(shift ? 8 : -8, 0, 0, 0);
    case KeyF12: return size(0, shift ? 8 : -8, 0, 0);
    default: break;
  }
  return {};
}

// PlacementCommand stores the passing state before SetWindowPlacement and the final one after it,
// so PositionChanged runs in between with the passing state. No case accepts a passing state, so a
// command arriving during a change does nothing.
PlacementStep PlanPlacement(unsigned command, PlacementState placement, bool restoreToMaximized) {
  using P = PlacementState;
  switch (command) {
    case CommandMinimize:
      if (placement == P::Normal) return {true, P::NormalToMinimized, ShowMinimize, P::Minimized};
      if (placement == P::Maximized)
        return {true, P::MaximizedToMinimized, ShowMinimize, P::Minimized};
      break;
    case CommandMaximize:
      if (placement == P::Minimized)
        return {true, P::MinimizedToMaximized, ShowMaximize, P::Maximized};
      if (placement == P::Normal) return {true, P::NormalToMaximized, ShowMaximize, P::Maximized};
      break;
    case CommandRestore:
      if (placement == P::Minimized) {
        if (restoreToMaximized)
          return {true, P::MinimizedToMaximized, ShowMaximize, P::Maximized};
        // In this passing state PositionChanged leaves width, height and the surface size alone,
        // just as it does on the way to minimised.
        return {true, P::MinimizedToNormal, ShowRestore, P::Normal};
      }
      if (placement == P::Maximized) return {true, P::MaximizedToNormal, ShowRestore, P::Normal};
      break;
    default: break;
  }
  return {};
}

OuterSize ClampedSize(int width, int height, int dWidth, int dHeight, int minWidth, int minHeight,
                      OuterSize maximum) {
  // The minimum wins over a maximum below it (a window larger than the screen).
  auto clamp = [](int value, int low, int high) { return std::max(std::min(value, high), low); };
  // Taking the minimum first and the maximum last stays defined when the bounds cross: value 800,
  // low 900, high 768 gives 768, then 900.
  return {clamp(width + dWidth, minWidth, maximum.width),
          clamp(height + dHeight, minHeight, maximum.height)};
}

SizeRequest FrameDragStep(DragZone zone, Point16& pressPoint, int px, int py, int width,
                          int height, int minWidth, int minHeight) {
  SizeRequest request;
  if (px == pressPoint.x && py == pressPoint.y) return request;
  int sx = pressPoint.x - px;
  int sy = pressPoint.y - py;
  // The press point follows the pointer even when a rule drops the move, so each step measures
  // from the last position and the rules must test where the pointer is.
  pressPoint.x = std::int16_t(px);
  pressPoint.y = std::int16_t(py);
  switch (zone) {
    case DragZone::Left:
      sx = LeadingRule(sx, px, width, minWidth);
      request = {-sx, 0, sx, 0};
      // Moving the left edge moves the client origin, so the stored point shifts with it. Press at
      // 2, pointer at -8: sx is 10, the window goes 10 left, and the pointer's new client x is 2
      // again.
      pressPoint.x = std::int16_t(pressPoint.x + sx);
      break;
    case DragZone::Top:
      sy = LeadingRule(sy, py, height, minHeight);
      request = {0, -sy, 0, sy};
      pressPoint.y = std::int16_t(pressPoint.y + sy);
      break;
    case DragZone::Right:
      // A pointer still inside the right edge cannot widen the window. The origin stays put in
      // this zone, so the press point needs no correction.
      if (sx <= 0 && px < width) break;
      request = {0, 0, -sx, 0};
      break;
    case DragZone::Bottom:
      if (sy <= 0 && py < height) break;
      request = {0, 0, 0, -sy};
      break;
    case DragZone::TopLeft:
      sx = LeadingRule(sx, px, width, minWidth);
      sy = LeadingRule(sy, py, height, minHeight);
      request = {-sx, -sy, sx, sy};
      pressPoint.x = std::int16_t(pressPoint.x + sx);
      pressPoint.y = std::int16_t(pressPoint.y + sy);
      break;
    case DragZone::TopRight:
      sy = LeadingRule(sy, py, height, minHeight);
      sx = TrailingRule(sx, px, width);
      // The top edge moves the origin and the right edge does not, so only y of the press point is
      // corrected below.
      request = {0, -sy, -sx, sy};
      pressPoint.y = std::int16_t(pressPoint.y + sy);
      break;
    case DragZone::BottomLeft:
      sx = LeadingRule(sx, px, width, minWidth);
      sy = TrailingRule(sy, py, height);
      request = {-sx, 0, sx, -sy};
      pressPoint.x = std::int16_t(pressPoint.x + sx);
      break;
    case DragZone::BottomRight:
      sx = TrailingRule(sx, px, width);
      sy = TrailingRule(sy, py, height);
      request = {0, 0, -sx, -sy};
      break;
    case DragZone::None: break;
  }
  return request;
}

void CentredPosition(int ownerX, int ownerY, int ownerWidth, int ownerHeight, int width,
                     int height, int& x, int& y) {
  // Owner at 100 and 400 wide with a window 200 wide gives 200. Owner at 10 and 100 wide with a
  // window 300 wide gives -90, raised to 0.
  x = std::max(ownerX + (ownerWidth - width) / 2, 0);
  y = std::max(ownerY + (ownerHeight - height) / 2, 0);
}
