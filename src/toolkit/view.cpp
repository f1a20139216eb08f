// The pure rules of the view tree: window sizing from a template's flags, the
// anchor table, and the strips a resized view repaints.
#include <algorithm>

#include "toolkit/view.h"

SizingMode SizingFromFlags(std::uint8_t flags) {
  switch (flags) {
    case 4:
    case 6: return SizingMode::WidthOnly;
    case 8:
    case 9: return SizingMode::HeightOnly;
    case 12: return SizingMode::Both;
    default: break;
  }
  return SizingMode::Fixed;
}

// The root group has already been offset with the window (by the width
// change when the left edge moved, by the height change when the top edge
// moved), so every child starts at its old place on the screen; the table
// says how it then follows its edges. Bits: 1 right edge, 2 bottom edge,
// 4 stretch with the width, 8 stretch with the height.
AnchorStep AnchorAdjustment(int mode, int dWidth, int dHeight, bool leftFixed, bool topFixed) {
  AnchorStep step;
  int towardsLeft = leftFixed ? 0 : -dWidth;   // back to its distance from the left edge
  int towardsTop = topFixed ? 0 : -dHeight;
  int withRight = leftFixed ? dWidth : 0;      // along with the right edge
  int withBottom = topFixed ? dHeight : 0;
  switch (mode) {
    case 0: step.shiftX = towardsLeft, step.shiftY = towardsTop; break;
    case 1: step.shiftX = withRight, step.shiftY = towardsTop; break;
    case 2: step.shiftX = towardsLeft, step.shiftY = withBottom; break;
    case 3: step.shiftX = withRight, step.shiftY = withBottom; break;
    case 4:
      step.shiftY = towardsTop;
      step.resize = true, step.resizeWidth = dWidth;
      break;
    case 6:
      step.shiftY = withBottom;
      step.resize = true, step.resizeWidth = dWidth;
      break;
    case 8:
      step.shiftX = towardsLeft;
      step.resize = true, step.resizeHeight = dHeight;
      break;
    case 9:
      step.shiftX = withRight;
      step.resize = true, step.resizeHeight = dHeight;
      break;
    case 12:
      step.resize = true, step.resizeWidth = dWidth, step.resizeHeight = dHeight;
      break;
    default: break;
  }
  return step;
}

ChangeRepaint ChangedStrips(const Rect& old, const Rect& now, int bottomDepthOld,
                            int bottomDepthNew, int rightDepthOld, int rightDepthNew) {
  ChangeRepaint repaint;
  if (old.left != now.left || old.top != now.top) {
    repaint.whole = true;
    return repaint;
  }
  int bottomStripTop = old.bottom;
  if (now.bottom != old.bottom) {
    Rect strip{old.left, 0, std::max(old.right, now.right), 0};
    if (now.bottom > old.bottom) {
      strip.top = old.bottom - bottomDepthOld;
      strip.bottom = now.bottom;
    } else {
      strip.top = now.bottom - bottomDepthNew;
      strip.bottom = old.bottom;
    }
    bottomStripTop = strip.top;
    repaint.strips[repaint.count++] = strip;
  }
  if (now.right != old.right) {
    Rect strip{0, old.top, 0, bottomStripTop};
    if (now.right > old.right) {
      strip.left = old.right - rightDepthOld;
      strip.right = now.right;
    } else {
      strip.left = now.right - rightDepthNew;
      strip.right = old.right;
    }
    repaint.strips[repaint.count++] = strip;
  }
  return repaint;
}
