// Shared pieces of the control suites: the controls started once on the
// default skin, and screen areas read back in one copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "controls/controls.h"
#include "controls/dialog.h"
#include "support/dc_pixels.h"
#include "support/ui_input.h"
#include "toolkit/colours.h"

// The toolkit, the default skin and the controls, once per process; false
// when the default skin block is missing.
inline bool StartControlsForTests() {
  static bool started = false;
  StartToolkitForTests();
  if (!OpenDefaultSkinForTests()) return false;
  if (!started) StartControls();
  started = true;
  return true;
}

// A screen rectangle copied at once; pixels as platform colours 0x00BBGGRR.
class ScreenArea {
 public:
  ScreenArea(int left, int top, int width, int height)
      : left(left), top(top), width(width), height(height), pixels(std::size_t(width) * height) {
    HDC screen = GetDC(nullptr);
    std::vector<std::uint32_t> rows = CopyDcPixels(screen, left, top, width, height);
    ReleaseDC(nullptr, screen);
    // DIB pixels are 0x00RRGGBB; turn them into platform colours.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      std::uint32_t p = rows[i];
      pixels[i] = Rgb(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF));
    }
  }
  // (x, y) relative to the area.
  Colour At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

  int left, top, width, height;
  std::vector<Colour> pixels;
};

inline int Grey(Colour colour) { return RedOf(colour); }

// The clipboard's text, "<none>" when it holds none, "<closed>" when it
// cannot be opened.
inline std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<closed>";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* chars = static_cast<const char*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  } else {
    text = "<none>";
  }
  CloseClipboard();
  return text;
}

// Closes a test's dialog and its window, and forgets it as the top and main
// window, so that the next test starts on an empty screen.
inline void CloseTestDialog(Dialog& dialog) {
  ReleaseLeft();
  if (dialog.host) {
    dialog.Close();
    dialog.Done();
  }
  TopWindow = nullptr;
  MainHandle = nullptr;
  MoveMouseTo(1200, 1000);
}

// What one screen pixel showed while the message loop ran for samples
// steps of 100 ms: how often black (caret shown), white (hidden) and how
// often it changed.
struct Blinks {
  int shown = 0;
  int hidden = 0;
  int changes = 0;
};
inline Blinks WatchPixel(POINT at, int samples) {
  Blinks seen;
  Colour last = ScreenPixel(at.x, at.y);
  for (int i = 0; i < samples; ++i) {
    PumpFor(100);
    Colour now = ScreenPixel(at.x, at.y);
    if (now == BlackColour) ++seen.shown;
    if (now == WhiteColour) ++seen.hidden;
    if (now != last) ++seen.changes;
    last = now;
  }
  return seen;
}
