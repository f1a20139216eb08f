// The message list's rules without a window: the line store with its
// trimming and change tracking, positions and caret moves, the selection's
// states, hit tests, and the text that copying puts on the clipboard.
#include <algorithm>
#include <cstring>
#include <new>

#include "controls/edit_field.h"
#include "controls/message_list.h"

namespace {

// Room added to the pointer array whenever it is full.
constexpr std::int32_t StoreGrowth = 100;
// The margin around the text area, and the content's minimum width.
constexpr std::int32_t Margin = 3;
constexpr std::int32_t MinimumContentWidth = 100;
// A width that stands for "any line may have been the widest".
constexpr std::int32_t UnknownWidth = 32767;

std::int16_t MeasuredWidth(const Font& font, const char* text, std::size_t length) {
  // Log lines are a few hundred characters; a longer one saturates instead
  // of wrapping into a negative width.
  return std::int16_t(std::min(TextWidth(font, text, length), int(UnknownWidth)));
}

}  // namespace

// --- MessageLine ---------------------------------------------------------------------

MessageLine* MessageLine::Make(const char* text, const Font& font) {
  if (!text) text = "";
  // The length is kept in 16 bits, so a longer text is cut to 65535 characters.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 0xFFFF);
  // The line's header and its characters share one block, with one byte more for the terminator: a
  // text of 5 characters takes sizeof(MessageLine) + 6 bytes.
  void* block = ::operator new(sizeof(MessageLine) + length + 1);
  auto* line = new (block) MessageLine{std::uint16_t(length), MeasuredWidth(font, text, length)};
  char* chars = static_cast<char*>(block) + sizeof(MessageLine);
  std::memcpy(chars, text, length);
  chars[length] = 0;
  return line;
}

// Matches the raw operator new in Make and releases header and text together. No destructor runs,
// so MessageLine must not gain members that need one.
void MessageLine::Free(MessageLine* line) { ::operator delete(static_cast<void*>(line)); }

// --- LineStore -------------------------------------------------------------------------

void LineStore::Init(const Font& listFont) {
  Free();
  font = listFont;
  ResetChanges();
}

void LineStore::Free() {
  for (MessageLine* line : lines) MessageLine::Free(line);
  lines.clear();
  lines.shrink_to_fit();
  count = 0;
  capacity = 0;
}

void LineStore::Append(const char* text) {
  MessageLine* line = MessageLine::Make(text, font);
  // Room is added in steps so that the pointers are not moved at every line: the first line
  // reserves 101 places, the 102nd raises that to 202.
  if (count + 1 > capacity) {
    capacity = count + 1 + StoreGrowth;
    lines.reserve(std::size_t(capacity));
  }
  lines.push_back(line);
  const std::int32_t previous = count;
  ++count;
  addedWidth = std::max<std::int32_t>(addedWidth, line->width);
  // Every line up to the new one counts as changed; the repaint cuts the
  // rows to what is visible.
  changedFirst = std::min<std::int32_t>(1, previous);
  changedLast = count;
  linesChanged = true;
}

void LineStore::DropOldest(std::int32_t keep) {
  keep = std::clamp(keep, 0, count);
  const std::int32_t dropped = count - keep;
  // The lines are freed before their pointers are erased, since the vector does not own the
  // blocks.
  for (std::int32_t i = 0; i < dropped; ++i) MessageLine::Free(lines[std::size_t(i)]);
  lines.erase(lines.begin(), lines.begin() + dropped);
  count = keep;
  changedFirst = 1;
  changedLast = count;
  linesChanged = true;
  // The widths of the dropped lines are not looked at. This value stands in for them and makes
  // UpdatedContentWidth measure the remaining lines, unless an added line already settles the
  // width.
  droppedWidth = UnknownWidth;
}

void LineStore::Clear() {
  Free();
  // Runs after Free because it builds the empty range from count, which is 0 by then.
  ResetChanges();
}

void LineStore::ResetChanges() {
  // A first line behind the last one means that no line has changed.
  changedFirst = count + 1;
  changedLast = 0;
  droppedWidth = 0;
  addedWidth = 0;
  linesChanged = false;
}

// Refreshes only the stored widths; the changed range and addedWidth stay as they are, and so does
// any content width computed earlier.
void LineStore::Remeasure(const Font& listFont) {
  font = listFont;
  for (MessageLine* line : lines) line->width = MeasuredWidth(font, line->Text(), line->length);
}

const char* LineStore::Text(std::int32_t line) const {
  if (line < 1 || line > count) return "";
  return lines[std::size_t(line - 1)]->Text();
}

std::int32_t LineStore::Length(std::int32_t line) const {
  if (line < 1 || line > count) return 0;
  return lines[std::size_t(line - 1)]->length;
}

std::int32_t LineStore::Widest() const {
  std::int32_t widest = 0;
  for (const MessageLine* line : lines) widest = std::max<std::int32_t>(widest, line->width);
  return widest;
}

// --- Geometry ----------------------------------------------------------------------------

std::int32_t MessageListState::PixelX(const TextPosition& position) const {
  // The column may lie beyond the end of its line, so it is cut to the length before the text is
  // measured.
  const std::int32_t column = std::clamp(position.column, 0, store.Length(position.line));
  return TextWidth(store.font, store.Text(position.line), std::size_t(column));
}

std::int32_t MessageListState::ColumnAt(std::int32_t line, std::int32_t p) const {
  const char* text = store.Text(line);
  const std::int32_t length = store.Length(line);
  std::int32_t sum = 0;
  for (std::int32_t column = 0; column < length; ++column) {
    const int width = store.font.widths[static_cast<unsigned char>(text[column])];
    sum += width;
    // Picks the character edge nearest to p. With characters 8 pixels wide, p = 3 leaves 5 pixels
    // to the right edge, more than half, and gives column 0; p = 5 leaves 3 and gives column 1.
    if (sum > p) return sum - p > width / 2 ? column : column + 1;
  }
  return length;
}

TextPosition MessageListState::PositionAt(std::int32_t p, std::int32_t q) const {
  const int lineHeight = store.LineHeight();
  std::int32_t line = lineHeight > 0 ? q / lineHeight + 1 : 1;
  line = std::clamp(line, 1, std::max<std::int32_t>(store.count, 1));
  return TextPosition{ColumnAt(line, p), line};
}

ScrollTarget MessageListState::CaretTarget(std::int32_t scrollX, std::int32_t scrollY,
                                           std::int32_t width, std::int32_t height) const {
  const std::int32_t cx = PixelX(caret);
  const std::int32_t lineHeight = store.LineHeight();
  const std::int32_t cy = (caret.line - 1) * lineHeight;
  ScrollTarget target{scrollX, scrollY};
  if (scrollX > cx)
    target.x = cx;
  else if (cx < scrollX + 8)
    // Close to the left edge: jump back by a third of the view.
    target.x = scrollX - width / 3;
  else if (cx > scrollX + width - 2 * Margin)
    target.x = cx - width + 2 * Margin;
  if (cy < scrollY)
    target.y = cy;
  else
    target.y = std::max(scrollY, cy + lineHeight + 2 * Margin - height);
  return target;
}

RowBand RowsOf(std::int32_t a, std::int32_t b, std::int32_t lineHeight, std::int32_t scrollY,
               std::int32_t viewHeight) {
  // Callers may pass the two lines in either order.
  if (a > b) std::swap(a, b);
  const std::int32_t top = std::max<std::int32_t>(0, (a - 1) * lineHeight - scrollY);
  const std::int32_t bottom = std::min<std::int32_t>(viewHeight - 2 * Margin, b * lineHeight - scrollY);
  if (bottom <= top) return {};
  return RowBand{false, top + Margin, bottom + Margin};
}

std::int32_t UpdatedContentWidth(std::int32_t contentWidth, const LineStore& store) {
  // Tested first because a wider added line settles the width without a pass over the store: a
  // content width of 200 and an added line of 250 give 256.
  if (contentWidth < store.addedWidth + 2 * Margin)
    return std::max(MinimumContentWidth, store.addedWidth + 2 * Margin);
  // Only when a dropped line may have been the widest is every line measured
  // again; otherwise the width only grows.
  if (contentWidth <= store.droppedWidth + 2 * Margin)
    return std::max(MinimumContentWidth, store.Widest() + 2 * Margin);
  return contentWidth;
}

// --- Caret moves -----------------------------------------------------------------------------

void MessageListState::CharLeft() {
  if (caret.column > 0) {
    --caret.column;
  } else if (caret.line > 1) {
    --caret.line;
    caret.column = store.Length(caret.line);
  }
}

void MessageListState::CharRight() {
  if (caret.column < store.Length(caret.line)) {
    ++caret.column;
  } else if (caret.line < store.count) {
    ++caret.line;
    caret.column = 0;
  }
}

void MessageListState::WordLeft() {
  const char* text = store.Text(caret.line);
  while (caret.column > 0) {
    --caret.column;
    const std::int32_t c = caret.column;
    // A word start is a character with a delimiter before it. With the space as delimiter, the
    // caret in "ab cd" goes from column 5 to 3. The test on c keeps text[c - 1] from reading
    // before the line.
    if (c > 0 && IsWordDelimiter(text[c - 1]) && !IsWordDelimiter(text[c])) return;
  }
  // No word start before the caret on this line: the end of the line above.
  if (caret.line > 1) {
    --caret.line;
    caret.column = store.Length(caret.line);
  }
}

void MessageListState::WordRight() {
  if (caret.column >= store.Length(caret.line)) {
    if (caret.line >= store.count) return;
    ++caret.line;
    caret.column = 0;
  }
  const char* text = store.Text(caret.line);
  const std::int32_t length = store.Length(caret.line);
  // An empty line has nothing to step over, so the caret stays at its column 0.
  if (caret.column >= length) return;
  // Steps at least once, so that a caret already on a word start reaches the next one. Without
  // another word it stops at the end of the line.
  do {
    ++caret.column;
  } while (caret.column < length &&
           !(IsWordDelimiter(text[caret.column - 1]) && !IsWordDelimiter(text[caret.column])));
}

void MessageListState::LinesBy(std::int32_t n) {
  // Taken before the line changes: the caret keeps its pixel position rather than its column,
  // because characters differ in width.
  const std::int32_t pixelX = PixelX(caret);
  caret.line = std::clamp(caret.line + n, 1, std::max<std::int32_t>(store.count, 1));
  caret.column = ColumnAt(caret.line, pixelX);
}

void MessageListState::LineStart(bool toFirstLine) {
  caret.column = 0;
  if (toFirstLine) caret.line = 1;
}

void MessageListState::LineEnd(bool toLastLine) {
  if (toLastLine) caret.line = std::max<std::int32_t>(store.count, 1);
  caret.column = store.Length(caret.line);
}

// --- Selection -------------------------------------------------------------------------------

LineSpan MessageListState::BeginMove(ShiftState shift) {
  // BeginMove has to be called before the caret moves and EndMove after it, since the anchor is
  // the caret's old position. Both return the lines to repaint. Without Shift the selection is
  // dropped; with it, only the first move sets the anchor.
  if (shift == ShiftState::Released) return Unselect();
  if (selState == SelectionState::None) {
    selStart = caret;
    selState = SelectionState::Anchored;
  }
  return {};
}

LineSpan MessageListState::EndMove() {
  switch (selState) {
    case SelectionState::None: return {};
    case SelectionState::Anchored:
      // Until now selStart held the anchor alone. The two ends are put in order here, and the
      // state records which of them the caret holds. A caret that did not move takes the other
      // branch and leaves both ends equal.
      if (selStart < caret) {
        selEnd = caret;
        selState = SelectionState::CaretAtEnd;
      } else {
        selEnd = selStart;
        selStart = caret;
        selState = SelectionState::CaretAtStart;
      }
      return Lines(selStart.line, selEnd.line);
    case SelectionState::CaretAtStart: {
      const LineSpan rows = Lines(caret.line, selStart.line);
      if (!(caret < selEnd)) {
        // The caret crossed the anchor.
        selStart = selEnd;
        selEnd = caret;
        selState = SelectionState::CaretAtEnd;
      } else {
        selStart = caret;
      }
      return rows;
    }
    case SelectionState::CaretAtEnd: {
      const LineSpan rows = Lines(selEnd.line, caret.line);
      if (selStart < caret) {
        selEnd = caret;
      } else {
        // The caret has reached or passed the anchor in selStart, which becomes the end. It has to
        // be copied before the next line overwrites it.
        selEnd = selStart;
        selStart = caret;
        selState = SelectionState::CaretAtStart;
      }
      return rows;
    }
  }
  return {};
}

LineSpan MessageListState::Unselect() {
  // Asked before the state is reset. The two ends keep their values, so the lines to repaint can
  // still be read from them.
  const bool had = HasSelection();
  selState = SelectionState::None;
  return had ? Lines(selStart.line, selEnd.line) : LineSpan{};
}

bool MessageListState::SelectAllLines() {
  if (store.count == 0) {
    selState = SelectionState::None;
    return false;
  }
  selStart = TextPosition{0, 1};
  caret = TextPosition{store.Length(store.count), store.count};
  selEnd = caret;
  selState = SelectionState::CaretAtEnd;
  return true;
}

LineSpan MessageListState::SelectWordAtCaret() {
  const char* text = store.Text(caret.line);
  const std::int32_t length = store.Length(caret.line);
  caret.column = std::clamp(caret.column, 0, length);
  // At the end of a line the character is the terminator, a delimiter.
  if (IsWordDelimiter(text[caret.column])) return {};
  // Both ends grow outwards from the caret up to a delimiter or the line's edge: in "ab cde" with
  // the caret at 4, from becomes 3 and to becomes 6.
  std::int32_t from = caret.column, to = caret.column;
  while (from > 0 && !IsWordDelimiter(text[from - 1])) --from;
  while (to < length && !IsWordDelimiter(text[to])) ++to;
  selStart = TextPosition{from, caret.line};
  selEnd = TextPosition{to, caret.line};
  selState = SelectionState::CaretAtEnd;
  caret = selEnd;
  return Lines(caret.line, caret.line);
}

void MessageListState::SelectedColumns(std::int32_t line, std::int32_t& from,
                                       std::int32_t& to) const {
  const std::int32_t length = store.Length(line);
  from = to = length;
  if (!HasSelection()) return;
  if (line > selStart.line) from = 0;
  else if (line == selStart.line) from = std::clamp(selStart.column, 0, length);
  if (line > selEnd.line) to = 0;
  else if (line == selEnd.line) to = std::clamp(selEnd.column, 0, length);
}

// --- Copying --------------------------------------------------------------------------------

bool MessageListState::ClampedSelection(TextPosition& from, TextPosition& to) const {
  if (!HasSelection() || store.count == 0) return false;
  from = selStart;
  to = selEnd;
  // The stored ends may name lines the store does not hold. A selection starting behind the last
  // line has nothing to copy, while one that only ends there is cut to the end of the last line.
  if (from.line > store.count) return false;
  if (from.line < 1) from = TextPosition{0, 1};
  if (to.line > store.count) to = TextPosition{store.Length(store.count), store.count};
  // CopySize converts the column difference to an unsigned size, where ends in the wrong order
  // would turn into a huge number.
  if (to < from) return false;
  from.column = std::clamp(from.column, 0, store.Length(from.line));
  to.column = std::clamp(to.column, 0, store.Length(to.line));
  if (from.line == to.line && to.column < from.column) to.column = from.column;
  return true;
}

std::size_t MessageListState::CopySize() const {
  TextPosition from, to;
  if (!ClampedSelection(from, to)) return 0;
  if (from.line == to.line) return std::size_t(to.column - from.column) + 1;
  // The 3 is the CR LF after the first line and the terminator. With 5 characters left on the
  // first line, 4 on the last and a line of 10 between, the size is 5 + 4 + 3 + 12 = 24.
  std::size_t size = std::size_t(store.Length(from.line) - from.column) + std::size_t(to.column) + 3;
  for (std::int32_t line = from.line + 1; line < to.line; ++line)
    size += std::size_t(store.Length(line)) + 2;
  return size;
}

// The target needs CopySize() bytes, with the store and the selection unchanged in between. It
// needs one byte even where CopySize gives 0, because the terminator is written in that case too.
void MessageListState::WriteSelection(char* target) const {
  TextPosition from, to;
  if (!ClampedSelection(from, to)) {
    *target = 0;
    return;
  }
  // Moves target past what it wrote, so each piece follows the one before and the terminator lands
  // right behind the last.
  auto put = [&target](const char* chars, std::size_t n) {
    std::memcpy(target, chars, n);
    target += n;
  };
  if (from.line == to.line) {
    put(store.Text(from.line) + from.column, std::size_t(to.column - from.column));
  } else {
    put(store.Text(from.line) + from.column, std::size_t(store.Length(from.line) - from.column));
    put("\r\n", 2);
    for (std::int32_t line = from.line + 1; line < to.line; ++line) {
      put(store.Text(line), std::size_t(store.Length(line)));
      put("\r\n", 2);
    }
    put(store.Text(to.line), std::size_t(to.column));
  }
  *target = 0;
}

std::string MessageListState::SelectedText() const {
  const std::size_t size = CopySize();
  if (size == 0) return {};
  // The size counts the terminator, which WriteSelection writes into the string itself; the resize
  // below takes it off again.
  std::string text(size, '\0');
  WriteSelection(text.data());
  text.resize(size - 1);
  return text;
}

// --- Dropping old lines ---------------------------------------------------------------------

bool MessageListState::TrimTo(std::int32_t keep) {
  keep = std::max<std::int32_t>(keep, 0);
  // Waits until there are twice as many lines as are kept, so that the store is not shifted at
  // every new line. With keep 100, nothing happens at 199 lines, and at 200 the oldest 100 go.
  if (store.count < 2 * keep) return false;
  const std::int32_t dropped = store.count - keep;
  store.DropOldest(keep);
  // Reached with keep 0 and an empty store: no line number has changed, so caret and selection
  // stay.
  if (dropped <= 0) return true;
  auto shift = [&](TextPosition& position) {
    position.line -= dropped;
    if (position.line < 1) position = TextPosition{0, 1};
  };
  const bool selectionGone = HasSelection() && selEnd.line - dropped < 1;
  caret.line -= dropped;
  if (caret.line < 1) caret = TextPosition{0, 1};
  if (selState == SelectionState::None) return true;
  if (selectionGone) {
    // Everything it covered has left the store.
    selState = SelectionState::None;
    return true;
  }
  shift(selStart);
  shift(selEnd);
  return true;
}
