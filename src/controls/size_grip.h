// The size grip: the 14 x 14 corner picture at the bottom right of a
// resizable dialog, by which the user drags the window's size.
#pragma once

#include "toolkit/dialog_record.h"
#include "toolkit/view.h"

inline constexpr int SizeGripSize = 14;

class SizeGrip : public View {
 public:
  Point16 lastPoint;  // inner coordinates of the press or the last drag step

  void Paint() override;
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
};

// One drag step: the size change that the pointer's move by (dx, dy) to
// (px, py) asks for, given the grip's right and bottom edges. The window
// grows only while the pointer is at or beyond the grip's edge and shrinks
// only while it is at or inside it.
struct GripChange {
  int dWidth = 0;
  int dHeight = 0;
};
GripChange GripDragChange(int dx, int dy, int px, int py, int gripRight, int gripBottom);

// Ignores the record's place and identifier: every grip sits in its
// parent's bottom-right corner.
View* CreateSizeGrip(const DialogRecord& record, Group* parent);
