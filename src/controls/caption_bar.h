// The caption bar: the 20-pixel title bar that the program's borderless
// windows draw themselves, with the window title centred in bold over a
// white-to-grey gradient, the caption buttons at the right end, and the
// title area by which the user moves the window.
#pragma once

#include <cstdint>

#include "toolkit/dialog_record.h"
#include "toolkit/view.h"
#include "toolkit/view_text.h"

inline constexpr int CaptionBarHeight = 20;
inline constexpr int CaptionButtonWidth = 20;

// What a point of the bar hits.
enum CaptionButton : std::int8_t {
  CaptionTitle = 0,
  CaptionClose = 1,
  CaptionMaximize = 2,  // maximise or restore
  CaptionMinimize = 3,
};

// Width of the button area: a resizable main window has minimise, maximise
// and close; another main window minimise and close; a dialog close only.
int CaptionButtonsWidth(WindowKind kind, std::uint8_t rootFlags);
// The button under (px, py) for a bar whose right end is right and whose
// top is top; px and py are inner coordinates.
CaptionButton CaptionHitTest(int px, int py, int top, int right, int buttonsWidth);

class CaptionBar : public View {
 public:
  ViewText title;  // the template's text, or a copy of what SetText was given
  Point16 pressPoint;
  // The button of the press under way, negated while the pointer is off it.
  std::int8_t pressedButton = 0;
  std::uint16_t buttonsWidth = 0;

  void Done() override;
  void Paint() override;
  const char* GetText() override { return title.get(); }
  void WindowActivated(int state) override;
  void MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;
  void DoubleClick(int x, int y) override;
  void MouseMove(int x, int y) override;
  // The title is centred, so any change of width repaints all of it.
  int RightRepaintDepth(int newWidth) override { return newWidth; }
  void SetText(const char* text) override;
  // From the host window's kind and the root's flags.
  void UpdateButtonsWidth();

 private:
  CaptionButton HitAt(int px, int py);
  void InvalidateButton(int code);
  void ToggleMaximized();
};

View* CreateCaptionBar(const DialogRecord& record, Group* parent);
