// Edit fields in a real dialog under Wine, driven by real keys and clicks:
// typing and the editing keys, Shift selection, word moves, double-click
// words, the clipboard read back through the platform, the 65535-byte limit,
// the read-only state, the selection shown only with the focus, and the caret
// blinking on the screen for one field at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/caption_bar.h"
#include "controls/dialog.h"
#include "controls/edit_field.h"
#include "controls/text_caret.h"
#include "support/controls_helpers.h"
#include "support/capture_log.h"
#include "toolkit/cursor_set.h"

namespace {

constexpr std::uint16_t FirstField = 5410;
constexpr std::uint16_t SecondField = 5445;

const DialogRecord Template[] = {
    {905, 0, 0, 100, 100, 300, 120, ""},
    {0, CaptionBarKind, 4, 0, 0, 300, 20, "Felder"},
    {FirstField, EditFieldKind, 4, 8, 40, 200, 17, ""},
    {SecondField, EditFieldKind, 4, 8, 80, 200, 17, ""},
};

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

class EditFields : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
    BuildDialog(dialog, Template, 4, WindowKind::Dialog);
    dialog.Show();
    SetForegroundWindow(dialog.host->handle);
    PumpFor(100);
    first = dynamic_cast<EditField*>(dialog.Child(FirstField));
    second = dynamic_cast<EditField*>(dialog.Child(SecondField));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }
  void TearDown() override { CloseTestDialog(dialog); }

  POINT Screen(int innerX, int innerY) {
    RECT outer = {};
    GetWindowRect(dialog.host->handle, &outer);
    return POINT{outer.left + dialog.host->border + innerX, outer.top + dialog.host->border + innerY};
  }
  // A click on the text of a field, pixelX pixels into its text.
  void ClickText(const EditField& field, int pixelX) {
    POINT at = Screen(field.x + 3 + pixelX, field.y + 8);
    ClickAt(at.x, at.y);
  }
  // The inner x of a press that puts the caret before character index of
  // the field's text: a press counts from the field's left edge, less 7
  // pixels, and the caret goes to the first boundary at or right of that.
  int BoundaryX(EditField& field, int index) {
    return field.x + 7 + TextWidth(BoldFont, field.GetText(), std::size_t(index)) -
           field.edit.scrollX;
  }
  void PutOnClipboard(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(dialog.host->handle));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  void Focus(EditField& field) {
    POINT at = Screen(field.x + field.width - 10, field.y + 8);
    ClickAt(at.x, at.y);
    ASSERT_EQ(FocusView, &field);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      if (c == ' ') {
        TypeKey(VK_SPACE);
        continue;
      }
      SHORT scan = VkKeyScanA(c);
      TypeKey(std::uint8_t(scan & 0xFF), (scan & 0x100) ? VK_SHIFT : 0);
    }
  }
  ScreenArea Capture(const View& view) {
    POINT at = Screen(view.x, view.y);
    return ScreenArea(at.x, at.y, view.width, view.height);
  }
  int CountColour(const ScreenArea& area, Colour colour) {
    int n = 0;
    for (Colour c : area.pixels) n += c == colour;
    return n;
  }
  std::string Text(EditField& field) { return field.GetText(); }

  Dialog dialog;
  EditField* first = nullptr;
  EditField* second = nullptr;
};

TEST_F(EditFields, TypingAndTheEditingKeysChangeTheText) {
  Focus(*first);
  Type("hello World");
  EXPECT_EQ(Text(*first), "hello World");
  // The text is drawn black on white inside the white frame.
  ScreenArea area = Capture(*first);
  EXPECT_EQ(area.At(1, 8), WhiteColour);
  EXPECT_GT(CountColour(area, BlackColour), 20);
  TypeKey(VK_BACK);
  EXPECT_EQ(Text(*first), "hello Worl");
  TypeKey(VK_HOME);
  TypeKey(VK_DELETE);
  EXPECT_EQ(Text(*first), "ello Worl");
  TypeKey(VK_END);
  Type("d");
  EXPECT_EQ(Text(*first), "ello World");
  TypeKey(VK_LEFT);
  TypeKey(VK_LEFT);
  Type("!");
  EXPECT_EQ(Text(*first), "ello Wor!ld");
  // Up goes to the start of a single-line field, Down stays.
  TypeKey(VK_DOWN);
  Type("<");
  EXPECT_EQ(Text(*first), "ello Wor!<ld");
  TypeKey(VK_UP);
  Type(">");
  EXPECT_EQ(Text(*first), ">ello Wor!<ld");
}

TEST_F(EditFields, ShiftSelectsAndTypingReplacesTheSelection) {
  Focus(*first);
  first->SetText("abcdef");
  TypeKey(VK_RIGHT);
  TypeKey(VK_RIGHT);
  TypeKey(VK_RIGHT, VK_SHIFT);
  TypeKey(VK_RIGHT, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "cd");
  TypeKey(VK_LEFT, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "c");
  // The selection is drawn white on blue while the field has the focus.
  PumpFor(50);
  EXPECT_GT(CountColour(Capture(*first), BlueColour), 10);
  Type("X");
  EXPECT_EQ(Text(*first), "abXdef");
  TypeKey(VK_END, VK_SHIFT);
  TypeKey(VK_BACK);
  EXPECT_EQ(Text(*first), "abX");
  TypeKey('A', VK_CONTROL);
  TypeKey(VK_DELETE);
  EXPECT_EQ(Text(*first), "");
}

TEST_F(EditFields, CtrlArrowsMoveByWordsAndADoubleClickSelectsAWord) {
  Focus(*first);
  first->SetText("C:\\Programme\\Neue Firma");
  TypeKey(VK_RIGHT, VK_CONTROL);
  TypeKey(VK_RIGHT, VK_CONTROL, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Programme\\");
  TypeKey(VK_END);
  TypeKey(VK_LEFT, VK_CONTROL);
  TypeKey(VK_LEFT, VK_CONTROL, VK_SHIFT);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Neue ");

  // Double-click in the middle of "Programme".
  POINT at = Screen(BoundaryX(*first, 6) - 7, first->y + 8);
  MoveMouseTo(at.x, at.y);
  PressLeft();
  ReleaseLeft();
  PressLeft();
  ReleaseLeft();
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "Programme");
  // The caret was left behind the word.
  Type("n");
  EXPECT_EQ(Text(*first), "C:\\n\\Neue Firma");
}

TEST_F(EditFields, ClicksPutTheCaretAndShiftClicksAndDragsSelect) {
  first->SetText("abcdefgh");
  Focus(*first);
  POINT at = Screen(BoundaryX(*first, 3), first->y + 8);
  ClickAt(at.x, at.y);
  Type("_");
  EXPECT_EQ(Text(*first), "abc_defgh");
  // Delete after a plain click takes the character at the caret.
  TypeKey(VK_DELETE);
  EXPECT_EQ(Text(*first), "abc_efgh");
  POINT end = Screen(BoundaryX(*first, 6), first->y + 8);
  KeyDownUp(VK_SHIFT, true);
  ClickAt(end.x, end.y);
  KeyDownUp(VK_SHIFT, false);
  PumpFor(30);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "ef");
  POINT from = Screen(BoundaryX(*first, 1), first->y + 8);
  POINT to = Screen(BoundaryX(*first, 5), first->y + 8);
  DragFromTo(from.x, from.y, to.x, to.y);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "bc_e");
  // Hovering the field shows the text beam.
  EXPECT_EQ(GetCursor(), Cursors.cursors[int(CursorSlot::TextBeam)]);
}

// Where a click puts the caret is decided by the widths the program
// measures; the test finds the character on the screen by its ink instead.
// The only capital, a 'W' near the end of a 500-character text, is the only
// glyph that reaches the topmost inked row.
TEST_F(EditFields, AClickInALongTextLandsOnTheCharacterUnderThePointer) {
  std::string text = "C:";
  const char* words[] = {"sommer", "ozean", "wasser", "carrara", "nunca"};  // no ascenders
  for (int i = 0; text.size() < 500; ++i) text += std::string(words[i % 5]) + ".";
  text.resize(500);
  const std::size_t marker = 494;
  text[marker] = 'W';
  first->SetText(text.c_str());
  Focus(*first);
  TypeKey(VK_END);
  PumpFor(50);
  // The caret blinks; it is hidden while the picture is read.
  Caret.ReleaseCaret();
  InvalidateView(*first);
  PumpFor(50);
  const ScreenArea area = Capture(*first);
  // The text area: 3 pixels in at the sides, 2 below the top.
  int top = -1;
  for (int y = 2; y < area.height - 2 && top < 0; ++y)
    for (int x = 3; x < area.width - 3; ++x)
      if (area.At(x, y) != WhiteColour) {
        top = y;
        break;
      }
  ASSERT_GE(top, 0);
  int inkLeft = -1, inkRight = -1;
  for (int x = 3; x < area.width - 3; ++x)
    if (area.At(x, top) != WhiteColour) {
      if (inkLeft < 0) inkLeft = x;
      inkRight = x;
    }
  ASSERT_GT(inkRight - inkLeft, 4) << "the W's top row";
  // On the left part of the W the caret goes before it, on the right part after it.
  struct Case {
    int x;
    std::size_t caret;
  } cases[] = {{inkLeft + 1, marker}, {inkRight - 1, marker + 1}};
  for (const Case& c : cases) {
    POINT at = Screen(first->x + c.x, first->y + 8);
    ClickAt(at.x, at.y);
    PumpFor(30);
    EXPECT_EQ(std::size_t(first->edit.caret), c.caret) << "click at " << c.x << ", ink " << inkLeft << ".." << inkRight;
  }
}

TEST_F(EditFields, CutCopyAndPasteGoThroughTheClipboard) {
  Focus(*first);
  first->SetText("eins zwei");
  TypeKey(VK_END, VK_SHIFT);
  TypeKey('X', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "eins zwei");
  EXPECT_EQ(Text(*first), "");
  TypeKey('V', VK_CONTROL);
  TypeKey('V', VK_CONTROL);
  EXPECT_EQ(Text(*first), "eins zweieins zwei");
  // Shift+Insert pastes as well; text after a line break stays behind.
  PutOnClipboard("drei\r\nvier");
  TypeKey(VK_HOME);
  TypeKey(VK_INSERT, VK_SHIFT);
  EXPECT_EQ(Text(*first), "dreieins zweieins zwei");
  // The menu commands: select all and copy, then unselect.
  first->Command(SelectAllCommand, 0);
  first->Command(CopyCommand, 0);
  EXPECT_EQ(ClipboardText(), "dreieins zweieins zwei");
  first->Command(UnselectCommand, 0);
  EXPECT_FALSE(first->edit.HasSelection());
  // Copying without a selection leaves the clipboard alone; a paste from an
  // empty clipboard changes nothing.
  PutOnClipboard("bleibt");
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "bleibt");
  EmptyTheClipboard();
  TypeKey(VK_END, VK_SHIFT);
  TypeKey('V', VK_CONTROL);
  EXPECT_EQ(Text(*first), "dreieins zweieins zwei");
}

TEST_F(EditFields, TextBeyondTheLargestBufferIsRefusedWithANotice) {
  CaptureLog log;
  Focus(*first);
  first->SetText(std::string(65534, 'a').c_str());
  TypeKey(VK_END);
  Type("b");
  EXPECT_EQ(first->edit.length, 65534);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Text ist zu lang");
  // The end of the long line was scrolled into view.
  EXPECT_GT(first->edit.scrollX, 65534 * 5);

  // A paste too long for the buffer keeps the selection it would replace.
  first->SetText(std::string(65400, 'a').c_str());
  PutOnClipboard(std::string(40, 'p'));
  TypeKey(VK_RIGHT, VK_SHIFT);
  TypeKey('V', VK_CONTROL);
  ASSERT_EQ(log.shown.size(), 2u);
  EXPECT_EQ(log.shown[1], "Text ist zu lang");
  EXPECT_EQ(first->edit.length, 65400);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "a");
  PutOnClipboard(std::string(30, 'p'));
  TypeKey('V', VK_CONTROL);
  EXPECT_EQ(first->edit.length, 65429);
  EXPECT_EQ(log.shown.size(), 2u);
}

TEST_F(EditFields, AReadOnlyFieldIsPaleBlueAndOnlyCopiesAndSelects) {
  first->SetText("fest");
  first->SetEditable(false);
  Focus(*first);
  PumpFor(50);
  EXPECT_EQ(Capture(*first).At(first->width - 8, 8), LightBlueGreyColour);
  Type("x");
  TypeKey(VK_BACK);
  TypeKey(VK_HOME);
  TypeKey(VK_DELETE);
  TypeKey(VK_END, VK_SHIFT);
  TypeKey('X', VK_CONTROL);
  PutOnClipboard("neu");
  TypeKey('V', VK_CONTROL);
  EXPECT_EQ(Text(*first), "fest");
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "fest");
  TypeKey(VK_END);
  first->SetEditable(true);
  PumpFor(50);
  EXPECT_EQ(Capture(*first).At(first->width - 8, 8), WhiteColour);
  // A disabled field is grey and takes no focus.
  first->SetEnabled(false);
  PumpFor(50);
  EXPECT_EQ(Capture(*first).At(first->width - 8, 8), BackgroundColour);
  EXPECT_NE(FocusView, first);
}

TEST_F(EditFields, TheSelectionIsShownOnlyWhileTheFieldHasTheFocus) {
  first->SetText("markiert");
  Focus(*first);
  TypeKey('A', VK_CONTROL);
  PumpFor(50);
  const ScreenArea selected = Capture(*first);
  EXPECT_GT(CountColour(selected, BlueColour), 20);
  // Painted under the text only, not to the field's edge.
  int blueRight = -1;
  for (int y = 0; y < selected.height; ++y)
    for (int x = 0; x < selected.width; ++x)
      if (selected.At(x, y) == BlueColour) blueRight = std::max(blueRight, x);
  EXPECT_EQ(blueRight, 3 + TextWidth(BoldFont, "markiert") - 1);
  TypeKey(VK_TAB);
  ASSERT_EQ(FocusView, second);
  PumpFor(50);
  EXPECT_EQ(CountColour(Capture(*first), BlueColour), 0);
  TypeKey(VK_TAB, VK_SHIFT);
  ASSERT_EQ(FocusView, first);
  PumpFor(50);
  EXPECT_GT(CountColour(Capture(*first), BlueColour), 20);
  TypeKey('C', VK_CONTROL);
  EXPECT_EQ(ClipboardText(), "markiert");
}

// The caret's column on the screen: inverted (black on the white field) or
// not, sampled while the message loop runs.
TEST_F(EditFields, TheCaretBlinksInTheFocusedFieldOnly) {
  first->SetText("ab");
  second->SetText("ab");
  Focus(*first);
  TypeKey(VK_END);
  ASSERT_EQ(Caret.owner, first);
  // Both fields hold "ab" with the caret at its end; it stands in a column
  // next to that boundary.
  const int boundary = first->x + 3 + TextWidth(BoldFont, "ab");
  ASSERT_GE(Caret.drawnAt, boundary - 2);
  ASSERT_LE(Caret.drawnAt, boundary + 1);
  const int column = Caret.drawnAt - first->x;
  auto watch = [&](const EditField& field, int samples) {
    POINT at = Screen(field.x + column, field.y + 8);
    return WatchPixel(at, samples);
  };
  Blinks blinking = watch(*first, 25);
  EXPECT_GE(blinking.changes, 3);
  EXPECT_GT(blinking.shown, 0);
  EXPECT_GT(blinking.hidden, 0);

  TypeKey(VK_TAB);
  ASSERT_EQ(FocusView, second);
  EXPECT_EQ(Caret.owner, second);
  TypeKey(VK_END);
  Blinks left = watch(*first, 15);
  EXPECT_EQ(left.changes, 0);
  EXPECT_EQ(left.shown, 0);
  EXPECT_GE(watch(*second, 25).changes, 3);

  // A field freed while it owns the caret leaves no caret behind.
  dialog.DestroyControls();
  EXPECT_EQ(Caret.owner, nullptr);
  PumpFor(700);
}

}  // namespace

namespace {

// The caret at every boundary of a text inverts only background: each pixel
// that showing it changes was white without it, whenever the picture has a
// white column next to the boundary. Each text is drawn once without the
// caret, then the caret is moved through it with the arrow key.
TEST_F(EditFields, TheCaretNeverCoversInk) {
  // Windows-1252: umlauts and sharp s.
  const char* texts[] = {"Programme", "Verzeichnis", "WAVE fijl", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF 0123",
                         "C:\\x_y.txt", "mmwwMMWW"};
  Focus(*first);
  StopTimer(Caret.timer);
  for (const char* text : texts) {
    first->SetText(text);
    TypeKey(VK_HOME);
    Caret.HideCaret();
    InvalidateView(*first);
    PumpFor(50);
    const ScreenArea plain = Capture(*first);
    const std::size_t length = std::strlen(text);
    for (std::size_t position = 0; position <= length; ++position) {
      if (position > 0) TypeKey(VK_RIGHT);
      ASSERT_EQ(std::size_t(first->edit.caret), position);
      if (!Caret.shown) Caret.Blink();
      PumpFor(20);
      const ScreenArea shown = Capture(*first);
      const int boundary = 3 + TextWidth(BoldFont, text, position);
      bool whiteNearby = false;
      for (int column = boundary - 2; column <= boundary + 1; ++column) {
        bool white = true;
        for (int y = 2; y < plain.height - 2; ++y) white &= plain.At(column, y) == WhiteColour;
        whiteNearby |= white;
      }
      std::string covered;
      int changed = 0, left = plain.width, right = -1;
      for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
          if (shown.At(x, y) != plain.At(x, y)) {
            ++changed;
            left = std::min(left, x);
            right = std::max(right, x);
            if (plain.At(x, y) != WhiteColour) covered += " " + std::to_string(x) + "," + std::to_string(y);
          }
      const std::string where = std::string(text) + " at " + std::to_string(position);
      EXPECT_GT(changed, 0) << where;
      EXPECT_GE(left, boundary - 2) << where;
      EXPECT_LE(right, boundary + 1) << where;
      if (whiteNearby) {
        EXPECT_EQ(covered, "") << where;
      }
    }
  }
  StartTimer(Caret.timer, CaretBlinkPeriod);
}

}  // namespace
