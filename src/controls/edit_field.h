// The edit field: the toolkit's text entry control, single-line in every
// window of this program (a taller record gives a multi-line field).
//
// The editing rules live in EditText, plain data with no platform contact, so
// that insertion with its capacity rule, deletion, caret moves, word moves and
// selection are tested natively. The view (EditField, edit_field_win.cpp)
// adds painting, the keyboard and mouse, the caret and the clipboard.
//
// Positions: the caret is a character index; caretX and caretY are its pixel
// position within the text, kept up to date one character at a time so that
// nothing is measured from the start of the text. A line break (multi-line
// only) is the pair CR LF, which the caret always passes as one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "toolkit/dialog_record.h"
#include "toolkit/draw_surface.h"
#include "toolkit/font.h"
#include "toolkit/view.h"

class Image;

// The largest buffer a field may have, its terminator included.
inline constexpr std::uint32_t EditCapacityLimit = 65535;
inline constexpr std::uint16_t EditInitialCapacity = 16;
// Room added whenever the buffer grows, so that typing does not reallocate
// at every character.
inline constexpr std::uint32_t EditGrowth = 100;

// Word delimiters, shared with the message list: the zero character, space
// and ( ) , . / ; [ \ ] { }. Codes of 128 and above are never delimiters.
bool IsWordDelimiter(char c);

// Fewer than two lines fit into the field's height.
bool IsSingleLineHeight(int height, int lineHeight);

enum class CaretMove : std::uint8_t { Left, Right, Home, End, Up, Down };

class EditText {
 public:
  std::uint16_t capacity = 0;  // bytes in buffer
  std::uint16_t length = 0;
  bool repaintNeeded = false;
  bool singleLine = true;
  bool readOnly = false;
  std::unique_ptr<char[]> buffer;  // zero-terminated
  std::int16_t reservedRight = 0;
  // Pixel offset of the text. 32 bits: a long single line scrolls further
  // than 16 bits reach.
  std::int32_t scrollX = 0, scrollY = 0;
  const Font* font = nullptr;
  std::int32_t caretX = 0, caretY = 0;
  // The selection runs between anchor and selEnd, in either order; equal
  // values (-1 and -1 among them) mean no selection.
  std::int32_t anchor = -1, selEnd = -1;
  std::uint16_t caret = 0;

  // The empty text in a buffer of 16 bytes; height decides single-line.
  void Init(const Font& textFont, int height);
  void Free();

  const char* Text() const { return buffer.get(); }
  int LineHeight() const { return font ? font->lineHeight : 0; }
  int CharWidth(char c) const { return font ? font->widths[static_cast<unsigned char>(c)] : 0; }

  // Copies text (nil is the empty text) and puts caret, selection and scroll
  // back to the start. A text longer than the largest buffer is cut there.
  void SetText(const char* text);

  // Inserts n characters at the caret and moves the caret behind them.
  // False, with "Text ist zu lang" shown through the log, when the buffer
  // would have to grow beyond 65535 bytes; nothing is inserted then.
  bool Insert(const char* chars, std::size_t n);
  // Removes count characters from start on (cut to the text).
  void DeleteAt(std::size_t start, std::size_t count);
  bool HasSelection() const { return anchor != selEnd; }
  std::size_t SelectionStart() const;
  std::size_t SelectionLength() const;
  // Removes the selected text, leaving the caret where it was, and clears
  // the selection.
  void DeleteSelection();
  void ClearSelection();
  void SelectAll();

  // One character; a CR LF pair counts as one.
  void CaretRight();
  void CaretLeft();
  void CaretToIndex(std::size_t index);
  void WordLeft();
  void WordRight();
  // Puts the caret on the first boundary at or right of the point (p, q),
  // relative to the text's origin.
  void PointToCaret(int p, int q);

  // A caret movement by key, with the selection following the Shift rule.
  void MoveCaret(CaretMove move, ShiftState shift, bool ctrl);
  // The keys that remove text; false when they do nothing.
  bool Backspace();
  bool DeleteForward();
  // The mouse: a press puts an empty selection at the point, with Shift it
  // extends the selection; a drag extends it.
  void Press(int p, int q, ShiftState shift);
  void Drag(int p, int q);
  // Selects the word at the caret (or the one just before it) and puts the
  // caret behind it; nothing on a delimiter between words.
  void SelectWordAtCaret();

  // How many characters of clipboard data of size bytes a paste inserts.
  std::size_t PasteLength(const char* data, std::size_t size) const;
  // Whether a paste of size bytes stays within the largest buffer once the
  // selection is replaced.
  bool PasteFits(std::size_t size) const;

  // Scrolls so that the caret is visible in a field of width x height.
  void ScrollIntoView(int width, int height);

 private:
  bool AtLineBreak(std::size_t index) const;
  bool BeforeLineBreak(std::size_t index) const;
  bool Grow(std::uint32_t needed);
  void BeginMove(ShiftState shift);
  void EndMove();
};

// --- The view ---------------------------------------------------------------

// The corner pictures of the edit field's white frame, also used by the
// message list. Owned by the skin table.
struct EditCornerImages {
  const Image* leftTop = nullptr;
  const Image* leftBottom = nullptr;
  const Image* rightTop = nullptr;
  const Image* rightBottom = nullptr;
};
extern EditCornerImages EditCorners;
// Once, while the controls start (the skin images must be open).
void LoadEditCorners();

// Menu commands a field answers.
inline constexpr int CopyCommand = 1735;
inline constexpr int SelectAllCommand = 1745;
inline constexpr int UnselectCommand = 1750;

class EditField : public View {
 public:
  EditText edit;

  void Done() override;
  void Paint() override;
  void GotFocus() override;
  void LoseFocus() override;
  void KeyDown(int key) override;
  void Char(char c) override;
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void DoubleClick(int x, int y) override;
  void Command(int code, int source) override;
  const char* GetText() override { return edit.Text(); }
  void SetText(const char* text) override;
  void SelectAll() override;

  void SetEditable(bool editable);
  // The text and background colours of the field's state.
  virtual void SelectNormalColours(DrawSurface& surface);

 private:
  // After every key and mouse action: the caret into view and onto the
  // screen, and a repaint when something shown changed.
  void Finish();
  void PlaceCaret();
  bool Copy();
  void Paste();
  void Point(int px, int py, int& p, int& q) const;
};

View* CreateEditField(const DialogRecord& record, Group* parent);
