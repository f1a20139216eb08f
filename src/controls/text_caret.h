// The toolkit's one blinking text caret. The focused text control (an edit
// field or the message list) owns it; the timer toggles it twice a second.
//
// The caret is drawn straight onto the owner's window by inverting one pixel
// column, so drawing it twice restores the screen: hiding and showing need
// no repaint. Each time it is shown it takes a column next to its boundary
// that holds no ink, so that it never hides part of a glyph. A repaint of the
// owner erases it, which RedrawCaret accounts for.
#pragma once

#include <cstdint>

#include "toolkit/message_loop.h"

class View;

inline constexpr std::uint32_t CaretBlinkPeriod = 500;

struct TextCaret {
  SystemHandle timer = nullptr;
  bool shown = false;
  View* owner = nullptr;
  // View-relative position of the caret's boundary (the left edge of the
  // character after it) and its extent.
  std::int32_t x = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  // The window column that the shown caret inverted.
  std::int32_t drawnAt = 0;

  // The view becomes the owner and blinking starts.
  void TakeCaret(View* view);
  // Removes the caret from the screen and stops blinking.
  void ReleaseCaret();
  // Moves the caret; nothing happens when it is already there.
  void PlaceCaret(std::int32_t newX, std::int32_t newTop, std::int32_t newBottom);
  // For the owner, after it repainted itself over the caret.
  void RedrawCaret(View* view);
  void HideCaret();
  // The timer's tick.
  void Blink();

 private:
  void Toggle();
};

extern TextCaret Caret;

// Once, while the controls start: registers the caret's timer.
void StartTextCaret();
