// The editing rules of the edit field: the text buffer with its capacity,
// insertion and deletion, caret moves by character, word and line, the
// selection and scrolling the caret into view.
#include <algorithm>
#include <cstring>

#include "controls/edit_field.h"
#include "files/log.h"

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
// The caret may come this close to the right edge before the text scrolls.
constexpr int RightScrollMargin = 6;
// Once the text has scrolled, a caret closer than this to the left edge makes ScrollIntoView
// scroll back.
constexpr int LeftScrollMargin = 8;

}  // namespace

bool IsWordDelimiter(char c) {
  switch (c) {
    // The zero character counts too, so SelectWordAtCaret at the end of the text reads the
    // terminator as a delimiter and steps back onto the last word.
    case '\0': case ' ': case '(': case ')': case ',': case '.': case '/':
    case ';': case '[': case '\\': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

bool IsSingleLineHeight(int height, int lineHeight) {
  // A height without a usable line height counts as single-line, which also avoids a division by
  // zero. With lines of 16, a height of 36 gives 31 / 16 = 1 (single), 37 gives 2 (multi-line).
  return lineHeight <= 0 || (height - 5) / lineHeight < 2;
}

// --- Buffer -------------------------------------------------------------------

void EditText::Init(const Font& textFont, int height) {
  // Only the address is kept, so the font must outlive the field.
  font = &textFont;
  capacity = EditInitialCapacity;
  buffer = std::make_unique<char[]>(capacity);
  buffer[0] = 0;
  length = 0;
  singleLine = IsSingleLineHeight(height, textFont.lineHeight);
  readOnly = false;
  reservedRight = 0;
  scrollX = scrollY = 0;
  caretX = caretY = 0;
  anchor = selEnd = -1;
  caret = 0;
  repaintNeeded = false;
}

void EditText::Free() {
  buffer.reset();
  capacity = 0;
  length = 0;
  caret = 0;
}

// needed includes the terminator, and the limit keeps it within the 16-bit capacity. Text and
// terminator are copied before the old buffer goes; on false nothing has changed.
bool EditText::Grow(std::uint32_t needed) {
  if (needed <= capacity) return true;
  if (needed > EditCapacityLimit) return false;
  auto larger = std::make_unique<char[]>(needed);
  if (buffer) std::memcpy(larger.get(), buffer.get(), std::size_t(length) + 1);
  else larger[0] = 0;
  buffer = std::move(larger);
  capacity = std::uint16_t(needed);
  return true;
}

void EditText::SetText(const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  // The length is 16 bits and the terminator needs its byte: the capacity
  // must never wrap below the text.
  n = std::min<std::size_t>(n, EditCapacityLimit - 1);
  // Equality also reallocates, because the terminator needs a byte: 16 characters do not fit a
  // capacity of 16, and the new buffer gets 116. The old text is not copied, since it is replaced
  // anyway.
  if (n >= capacity || !buffer) {
    std::uint32_t wanted = std::min<std::uint32_t>(std::uint32_t(n) + EditGrowth, EditCapacityLimit);
    buffer = std::make_unique<char[]>(wanted);
    capacity = std::uint16_t(wanted);
  }
  if (n) std::memcpy(buffer.get(), text, n);
  buffer[n] = 0;
  length = std::uint16_t(n);
  anchor = selEnd = -1;
  caret = 0;
  caretX = caretY = 0;
  scrollX = scrollY = 0;
  repaintNeeded = true;
}

bool EditText::Insert(const char* chars, std::size_t n) {
  if (n == 0) return true;
  if (std::size_t(length) + n + 1 > capacity) {
    // The growth reserve counts towards the limit, as it does in PasteFits, so both refuse by the
    // same sum.
    std::size_t wanted = std::size_t(length) + n + EditGrowth;
    if (wanted > EditCapacityLimit || !Grow(std::uint32_t(wanted))) {
      CurrentLog->ShowMessage("Text ist zu lang");
      return false;
    }
  }
  char* text = buffer.get();
  // The tail moves together with its terminator, hence the + 1.
  std::memmove(text + caret + n, text + caret, std::size_t(length - caret) + 1);
  std::memcpy(text + caret, chars, n);
  length = std::uint16_t(length + n);
  // The caret walks over the new characters instead of jumping, so that caretX and caretY take in
  // their widths and line breaks.
  std::size_t target = caret + n;
  while (caret < target && caret < length) CaretRight();
  repaintNeeded = true;
  return true;
}

// Caret and selection are left alone: callers first put the caret at or before start, or its pixel
// position would no longer match the text.
void EditText::DeleteAt(std::size_t start, std::size_t count) {
  if (start >= length || count == 0) return;
  count = std::min(count, std::size_t(length) - start);
  char* text = buffer.get();
  std::memmove(text + start, text + start + count, std::size_t(length) - start - count + 1);
  length = std::uint16_t(length - count);
  repaintNeeded = true;
}

// --- Selection ----------------------------------------------------------------

std::size_t EditText::SelectionStart() const {
  return HasSelection() ? std::size_t(std::min(anchor, selEnd)) : caret;
}

std::size_t EditText::SelectionLength() const {
  // Selecting backwards puts selEnd before anchor: anchor 9 and selEnd 4 give start 4 and length
  // 5.
  return HasSelection() ? std::size_t(std::max(anchor, selEnd) - std::min(anchor, selEnd)) : 0;
}

void EditText::ClearSelection() {
  if (anchor != selEnd) repaintNeeded = true;
  anchor = selEnd = -1;
}

void EditText::DeleteSelection() {
  if (HasSelection()) {
    std::size_t start = SelectionStart();
    std::size_t count = SelectionLength();
    // The caret goes to the start of the selection first, so that caretX
    // and caretY follow it.
    CaretToIndex(start);
    // Deleting comes after the walk because CaretLeft reads the widths of the very characters that
    // go.
    DeleteAt(start, count);
  }
  // Also drops the empty selection a mouse press leaves, whose anchor would otherwise be the start
  // of a later Shift move.
  ClearSelection();
}

void EditText::SelectAll() {
  anchor = 0;
  selEnd = length;
  repaintNeeded = true;
}

// --- Caret moves ----------------------------------------------------------------

bool EditText::AtLineBreak(std::size_t index) const {
  return index + 1 < length && buffer[index] == CarriageReturn && buffer[index + 1] == LineFeed;
}

bool EditText::BeforeLineBreak(std::size_t index) const {
  // True when a pair ends right at index, which makes index the start of a line: with CR at 5 and
  // LF at 6, that is 7.
  return index >= 2 && AtLineBreak(index - 2);
}

void EditText::CaretRight() {
  if (caret >= length) return;
  if (AtLineBreak(caret)) {
    caret = std::uint16_t(caret + 2);
    caretX = 0;
    caretY += LineHeight();
  } else {
    caretX += CharWidth(buffer[caret]);
    ++caret;
  }
}

void EditText::CaretLeft() {
  if (caret == 0) return;
  if (BeforeLineBreak(caret)) {
    caret = std::uint16_t(caret - 2);
    caretY -= LineHeight();
    // Going back over a break, caretX cannot be found by subtraction, so the line above is
    // measured from its start.
    std::size_t start = caret;
    while (start > 0 && !BeforeLineBreak(start)) --start;
    caretX = 0;
    for (std::size_t i = start; i < caret; ++i) caretX += CharWidth(buffer[i]);
  } else {
    --caret;
    caretX -= CharWidth(buffer[caret]);
  }
}

// An index between CR and LF ends behind the pair: for CR at 5 and index 6, the caret goes to 5 or
// comes from there, then steps to 7.
void EditText::CaretToIndex(std::size_t index) {
  index = std::min<std::size_t>(index, length);
  while (caret > index) CaretLeft();
  while (caret < index) {
    std::uint16_t before = caret;
    CaretRight();
    if (caret == before) break;
  }
}

void EditText::WordLeft() {
  if (caret == 0) return;
  // Moves at least one step, then stops where a delimiter is followed by a word: in "one (two"
  // from 8 to 5, then to 0.
  do {
    CaretLeft();
  } while (caret > 0 && !(IsWordDelimiter(buffer[caret - 1]) && !IsWordDelimiter(buffer[caret])));
}

void EditText::WordRight() {
  if (caret >= length) return;
  do {
    CaretRight();
  } while (caret < length &&
           !(IsWordDelimiter(buffer[caret - 1]) && !IsWordDelimiter(buffer[caret])));
}

// Walks from the start of the text. With lines of 16, q from 16 to 31 means the second line; a
// point below the text ends at its last position, a negative q at the first.
void EditText::PointToCaret(int p, int q) {
  caret = 0;
  caretX = caretY = 0;
  if (q < 0) return;
  if (singleLine) {
    while (caretX < p && caret < length) CaretRight();
    return;
  }
  while (caretY <= q - LineHeight() && caret < length) CaretRight();
  while (caretX < p && caret < length && !AtLineBreak(caret)) CaretRight();
}

// Must run before the caret moves, since a new anchor is the old caret position. An existing
// anchor stays, so repeated Shift moves extend one selection; EndMove then brings selEnd to the
// caret.
void EditText::BeginMove(ShiftState shift) {
  if (shift == ShiftState::Held) {
    if (anchor == -1) anchor = selEnd = caret;
  } else {
    ClearSelection();
  }
}

void EditText::EndMove() {
  if (anchor != -1 && selEnd != caret) {
    selEnd = caret;
    repaintNeeded = true;
  }
}

void EditText::MoveCaret(CaretMove move, ShiftState shift, bool ctrl) {
  BeginMove(shift);
  switch (move) {
    case CaretMove::Left:
      if (ctrl) WordLeft();
      else CaretLeft();
      break;
    case CaretMove::Right:
      if (ctrl) WordRight();
      else CaretRight();
      break;
    case CaretMove::Home:
      if (ctrl || singleLine) {
        caret = 0;
        caretX = 0;
        if (ctrl) caretY = 0;
      } else {
        while (caret > 0 && !BeforeLineBreak(caret)) --caret;
        caretX = 0;
      }
      break;
    case CaretMove::End:
      if (ctrl) CaretToIndex(length);
      else
        while (caret < length && !AtLineBreak(caret)) CaretRight();
      break;
    case CaretMove::Up:
      // PointToCaret rounds to the right, so 2 pixels are taken off to limit drift: with
      // boundaries at 14 and 21, a caretX of 15 lands on 14. From the first line, q is negative
      // and the caret goes to the start.
      PointToCaret(caretX - 2, caretY - LineHeight());
      break;
    case CaretMove::Down:
      if (!singleLine) PointToCaret(caretX, caretY + LineHeight());
      break;
  }
  EndMove();
}

// --- Keys and mouse ---------------------------------------------------------------

bool EditText::Backspace() {
  if (readOnly) return false;
  if (HasSelection()) {
    DeleteSelection();
    return true;
  }
  if (caret == 0) return false;
  std::size_t end = caret;
  // CaretLeft decides how much goes, two characters for a line break, and needs them still in the
  // buffer.
  CaretLeft();
  DeleteAt(caret, end - caret);
  return true;
}

bool EditText::DeleteForward() {
  if (readOnly || length == 0) return false;
  if (HasSelection()) {
    DeleteSelection();
    return true;
  }
  if (caret >= length) return false;
  DeleteAt(caret, AtLineBreak(caret) ? 2 : 1);
  return true;
}

void EditText::Press(int p, int q, ShiftState shift) {
  std::int32_t oldAnchor = anchor, oldEnd = selEnd;
  std::uint16_t from = caret;
  PointToCaret(p, q);
  if (shift == ShiftState::Held) {
    if (anchor == -1) anchor = from;
    selEnd = caret;
  } else {
    // The anchor is set even without a selection, so that a following Drag extends from the
    // pressed point.
    anchor = selEnd = caret;
  }
  // Repaints only if a selection was or is visible and its ends changed; moving an empty one from
  // 3 to 8 changes nothing on screen.
  if ((oldAnchor != oldEnd || anchor != selEnd) && (oldAnchor != anchor || oldEnd != selEnd))
    repaintNeeded = true;
}

void EditText::Drag(int p, int q) {
  std::uint16_t from = caret;
  PointToCaret(p, q);
  if (anchor == -1) anchor = selEnd = from;
  if (selEnd != caret) {
    selEnd = caret;
    repaintNeeded = true;
  }
}

void EditText::SelectWordAtCaret() {
  ClearSelection();
  std::size_t at = caret;
  // A point just behind a word's last letter still means that word.
  if (IsWordDelimiter(buffer[at]) && at > 0 && !IsWordDelimiter(buffer[at - 1])) --at;
  // CR is no word delimiter, so a line break needs its own test here and in the loops below.
  if (IsWordDelimiter(buffer[at]) || AtLineBreak(at)) return;
  std::size_t start = at, end = at;
  while (start > 0 && !IsWordDelimiter(buffer[start - 1]) && !BeforeLineBreak(start)) --start;
  while (end < length && !IsWordDelimiter(buffer[end]) && !AtLineBreak(end)) ++end;
  anchor = std::int32_t(start);
  selEnd = std::int32_t(end);
  CaretToIndex(end);
  repaintNeeded = true;
}

// --- Clipboard rules -----------------------------------------------------------------

std::size_t EditText::PasteLength(const char* data, std::size_t size) const {
  // Stops at the size, at a zero character, or in a single-line field at the first CR: "ab", CR,
  // LF, "cd" gives 2 there and 6 in a multi-line field.
  std::size_t n = 0;
  while (n < size && data[n] != 0 && !(singleLine && data[n] == CarriageReturn)) ++n;
  return n;
}

bool EditText::PasteFits(std::size_t size) const {
  // Paste asks this before it deletes the selection, so a refused paste leaves the text as it was.
  return std::size_t(length) - SelectionLength() + size + EditGrowth <= EditCapacityLimit;
}

// --- Scrolling --------------------------------------------------------------------------

void EditText::ScrollIntoView(int width, int height) {
  const int oldX = scrollX, oldY = scrollY;
  if (scrollX > caretX) {
    scrollX = caretX;
  } else if (caretX >= scrollX + LeftScrollMargin) {
    // With width 100, nothing reserved and scrollX 0, a caretX of 120 exceeds 94, so scrollX
    // becomes 26 and the caret shows at 94.
    if (caretX > scrollX + width - reservedRight - RightScrollMargin)
      scrollX = caretX - width + reservedRight + RightScrollMargin;
  } else {
    // Close to the left edge, the view jumps back a third of its width to show text before the
    // caret: width 90 and scrollX 50 give 20.
    scrollX = std::max(scrollX - width / 3, 0);
  }
  const int lineHeight = LineHeight();
  if (scrollY <= caretY) {
    // The 4 matches the frame's 2 pixels above and 2 below. Height 40, lines of 16 and caretY 32
    // give 48 > 36, so scrollY becomes 12.
    if (caretY + lineHeight > scrollY + height - 4)
      scrollY = caretY + lineHeight - height + 4;
  } else {
    scrollY = caretY;
  }
  if (scrollX != oldX || scrollY != oldY) repaintNeeded = true;
}
