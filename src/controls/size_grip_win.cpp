// The size grip on the platform: its picture and the drag that resizes the
// window.
#include "base/windows_api.h"
#include "controls/controls.h"
#include "controls/size_grip.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"

namespace {

// All grips share one picture, fetched with the first grip.
const Image* GripImage = nullptr;

constexpr std::uint8_t BottomRightAnchor = 3;

}  // namespace

GripChange GripDragChange(int dx, int dy, int px, int py, int gripRight, int gripBottom) {
  if ((dx > 0 && px < gripRight) || (dx < 0 && px > gripRight)) dx = 0;
  if ((dy > 0 && py < gripBottom) || (dy < 0 && py > gripBottom)) dy = 0;
  return GripChange{dx, dy};
}

View* CreateSizeGrip(const DialogRecord& record, Group* parent) {
  if (!GripImage) GripImage = &SkinImages.GetSkinImage("zoomcorner");
  auto* grip = new SizeGrip;
  InitView(*grip, record, parent);
  grip->kind = SizeGripKind;
  grip->id = 0;
  grip->anchor = BottomRightAnchor;
  grip->visible = 1;
  grip->enabled = 1;
  grip->focusable = 0;
  grip->width = grip->height = SizeGripSize;
  grip->x = std::int16_t(parent ? parent->width - SizeGripSize : record.x);
  grip->y = std::int16_t(parent ? parent->height - SizeGripSize : record.y);
  return grip;
}

void SizeGrip::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  SetBackColour(host->surface, BackgroundColour);
  if (GripImage) DrawImage(host->surface, x, y, *GripImage);
}

void SizeGrip::MouseDown(int px, int py) {
  lastPoint = Point16{std::int16_t(px), std::int16_t(py)};
}

void SizeGrip::MouseMove(int px, int py) {
  ViewHost* host = Host();
  if (!host || host->pressed != this) {
    UseCursor(CursorSlot::NorthWestSouthEast);
    return;
  }
  if (host->placement == PlacementState::Maximized || (px == lastPoint.x && py == lastPoint.y))
    return;
  const int dx = px - lastPoint.x, dy = py - lastPoint.y;
  lastPoint = Point16{std::int16_t(px), std::int16_t(py)};
  GripChange change = GripDragChange(dx, dy, px, py, x + width, y + height);
  // The resize moves the grip with the corner; lastPoint, in the window's
  // inner coordinates, stays valid.
  if (change.dWidth != 0 || change.dHeight != 0)
    host->KeyboardSize(0, 0, change.dWidth, change.dHeight);
}
