// The message list: the setup window's log view. A read-only, scrollable
// list of single-line texts, one per line of the setup log, with a caret that
// the keyboard moves, a selection made with the mouse or with Shift and the
// movement keys, a double click that selects a word, copying to the clipboard
// as plain text, and a context menu of four entries.
//
// The list is built in two steps. Its LineStore exists with the setup window
// object from start-up on, before any window, so that the lines logged while
// the setup starts are kept; the visible control is completed later (Attach),
// when the window's template meets the list's record. Until then AddLine only
// stores.
//
// The rules that need no platform (the store with its trimming and change
// tracking, positions, caret moves, the selection's states, hit tests and the
// text that copying puts on the clipboard) are plain data in MessageListState
// and tested natively; the view in message_list_win.cpp adds painting, input,
// the caret, the clipboard and the menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/popup_menu.h"
#include "controls/scroll_view.h"
#include "files/setup_log.h"
#include "toolkit/dialog_record.h"
#include "toolkit/font.h"
#include "toolkit/window.h"

// One stored line: a single heap block holding the two counts, the text and
// its terminator (length + 5 bytes).
struct MessageLine {
  std::uint16_t length;
  std::int16_t width;  // pixels in the list's font, measured once when stored

  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }

  static MessageLine* Make(const char* text, const Font& font);
  static void Free(MessageLine* line);
};
static_assert(sizeof(MessageLine) == 4);

// Lines are trimmed at twice this count down to it, by the setup log.
inline constexpr int MessageKeep = 500;

// The list's lines, oldest first, with what changed since the view last
// caught up (Update).
class LineStore {
 public:
  std::vector<MessageLine*> lines;  // lines 1 to count sit at 0 to count - 1
  std::int32_t count = 0;
  // Entries allocated; when an insertion makes count exceed it, it becomes
  // count + 100.
  std::int32_t capacity = 0;
  // Lines whose rows must be repainted; empty as changedFirst = count + 1,
  // changedLast = 0.
  std::int32_t changedFirst = 1;
  std::int32_t changedLast = 0;
  // The widest width that may have left the store since the last update:
  // 32767 once old lines were dropped, else 0.
  std::int32_t droppedWidth = 0;
  // The widest width among the lines added since the last update.
  std::int32_t addedWidth = 0;
  // A copy of the normal font's record. The store never creates a font of
  // its own, so it never deletes one.
  Font font;
  bool linesChanged = false;

  LineStore() = default;
  ~LineStore() { Free(); }
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // Empty, with a copy of font, nothing changed.
  void Init(const Font& listFont);
  // Frees every line and the array.
  void Free();

  // Appends text as line count + 1.
  void Append(const char* text);
  // Frees lines 1 to count - keep, so that the newest keep remain.
  void DropOldest(std::int32_t keep);
  // Frees every line and resets the change tracking.
  void Clear();
  void ResetChanges();
  // Measures every line again in a new font.
  void Remeasure(const Font& listFont);

  int LineHeight() const { return font.lineHeight; }
  // Line n (1-based); the empty text for a line that does not exist.
  const char* Text(std::int32_t line) const;
  std::int32_t Length(std::int32_t line) const;
  std::int32_t Widest() const;
};

// A place between two characters: column 0 to the line's length, line 1-based.
struct TextPosition {
  std::int32_t column = 0;
  std::int32_t line = 1;
};
inline bool operator==(const TextPosition& a, const TextPosition& b) {
  return a.column == b.column && a.line == b.line;
}
// Line first, then column.
inline bool operator<(const TextPosition& a, const TextPosition& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

enum class SelectionState : std::uint8_t {
  None = 0,
  Anchored = 1,      // an anchor is set (in selStart); the caret has not moved yet
  CaretAtStart = 2,  // from the caret (selStart) to the anchor (selEnd)
  CaretAtEnd = 3,    // from the anchor (selStart) to the caret (selEnd)
};

// Lines whose rows must be repainted, in either order; nothing when empty.
struct LineSpan {
  bool empty = true;
  std::int32_t from = 0;
  std::int32_t to = 0;
};
inline LineSpan Lines(std::int32_t from, std::int32_t to) { return {false, from, to}; }

// Where the view scrolls to show the caret.
struct ScrollTarget {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A pixel rectangle of rows, relative to the view's top-left corner.
struct RowBand {
  bool empty = true;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// The list's text, caret and selection, without a window.
class MessageListState {
 public:
  LineStore store;
  TextPosition caret;
  // selStart is not after selEnd, except while Anchored (selStart holds the
  // anchor then).
  TextPosition selStart;
  TextPosition selEnd;
  SelectionState selState = SelectionState::None;

  bool HasSelection() const {
    return selState == SelectionState::CaretAtStart || selState == SelectionState::CaretAtEnd;
  }

  // --- Geometry (pixels of the content, from the text's left edge) ---
  // Sum of the widths of the characters before position's column.
  std::int32_t PixelX(const TextPosition& position) const;
  // The boundary nearest to pixel p within a line.
  std::int32_t ColumnAt(std::int32_t line, std::int32_t p) const;
  // The hit test: the position nearest to content point (p, q).
  TextPosition PositionAt(std::int32_t p, std::int32_t q) const;
  // Where a view of width x height scrolled to (scrollX, scrollY) must be
  // scrolled so that the caret is visible (before the view's limits).
  ScrollTarget CaretTarget(std::int32_t scrollX, std::int32_t scrollY, std::int32_t width,
                           std::int32_t height) const;

  // --- Caret moves (the selection follows through BeginMove/EndMove) ---
  void CharLeft();
  void CharRight();
  void WordLeft();
  void WordRight();
  // By n lines, keeping the caret's pixel x.
  void LinesBy(std::int32_t n);
  void LineStart(bool toFirstLine);
  void LineEnd(bool toLastLine);

  // --- Selection ---
  // Before a caret move by key or mouse press: without Shift the selection
  // goes; with Shift and none, the caret becomes the anchor. The span is
  // what clearing it repaints.
  LineSpan BeginMove(ShiftState shift);
  // After the caret moved: the selection follows the caret.
  LineSpan EndMove();
  LineSpan Unselect();
  // Anchor at the start, caret at the end of the last line; false (nothing
  // selected) on a list without lines.
  bool SelectAllLines();
  // Selects the word at the caret and puts the caret at its end; nothing on
  // a delimiter or at the end of a line.
  LineSpan SelectWordAtCaret();
  // The columns [from, to) of a line that are drawn selected (to <= from:
  // none).
  void SelectedColumns(std::int32_t line, std::int32_t& from, std::int32_t& to) const;

  // --- Copying ---
  // Bytes that the selection takes as clipboard text, its zero included;
  // 0 without a selection.
  std::size_t CopySize() const;
  // Writes the selected text: lines joined by CR LF, none after the last,
  // then a zero. target holds CopySize() bytes.
  void WriteSelection(char* target) const;
  std::string SelectedText() const;

  // --- Dropping old lines ---
  // With at least 2 x keep lines, drops all but the newest keep and keeps
  // caret and selection on the same text (never beyond the lines that
  // exist); false, with nothing done, below 2 x keep.
  bool TrimTo(std::int32_t keep);

 private:
  // The selection cut to the lines that exist.
  bool ClampedSelection(TextPosition& from, TextPosition& to) const;
};

// The rows of lines a to b (either order), as view-relative pixels, for a
// view height and scroll position: cut to the text area.
RowBand RowsOf(std::int32_t a, std::int32_t b, std::int32_t lineHeight, std::int32_t scrollY,
               std::int32_t viewHeight);

// The content width after an update, from the current one and the store's
// tracking; the same value when nothing requires a change.
std::int32_t UpdatedContentWidth(std::int32_t contentWidth, const LineStore& store);

// --- The view ------------------------------------------------------------------

// Commands of the list's context menu (and of any child).
inline constexpr int ClearMessagesCommand = 1010;

class MessageList : public ScrollView, public LineSink, public MessageListState {
 public:
  PopupMenu menu;

  // The store only (empty, normal font) and no parent: lines are only stored.
  void Create();
  // Completes the control inside parent with the record's rectangle, id and
  // anchor, enabled and a tab stop, caret (0, 1), no selection; the menu from
  // items (nil: no menu). The stored lines are kept and shown. Returns the
  // frame, which the owner puts into its children in place of the list.
  View* Attach(const DialogRecord& record, Group* dialog, MenuItemTable items);
  bool Attached() const { return parent != nullptr; }

  // From the setup log.
  void AddLine(const char* line) override;
  void Trim(int keep) override;
  // All lines go; one empty line remains.
  void Clear();
  void SelectAll() override;
  void ClearSelection();
  void CopySelection();

  // After lines were added or dropped: rows, content size, tracking reset.
  void Update();

  void Done() override;
  void Paint() override;
  void KeyDown(int key) override;
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void DoubleClick(int x, int y) override;
  void Wheel(bool up, int x, int y) override;
  void RightUp(int x, int y) override;
  void Command(int code, int source) override;
  void GotFocus() override;
  void LoseFocus() override;
  void ScrollRequest(int code) override;
  void StoreScrollX(std::int32_t x) override;
  void StoreScrollY(std::int32_t y) override;

  void ScrollCaretIntoView();
  void PlaceCaret();

 private:
  void InvalidateLines(const LineSpan& span);
  void PaintLine(std::int32_t line, int rowTop);
  // The Shift rule, the move, the selection update.
  template <typename Move>
  void MoveCaretBy(ShiftState shift, Move move);
};
