// The edit field's editing rules without a window: the buffer's growth and
// its limit, deletion, CR LF as one step, word moves, the Shift rule of the
// selection, mapping a point to the caret and scrolling the caret into view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/edit_field.h"
#include "support/capture_log.h"

namespace {

// Every character 6 pixels wide, "W" 10; lines 13 pixels high.
Font TestFont() {
  Font font;
  for (auto& w : font.widths) w = 6;
  font.widths['W'] = 10;
  font.lineHeight = 13;
  return font;
}

class EditRules : public ::testing::Test {
 protected:
  void SetUp() override { edit.Init(font, 17); }
  void Type(const std::string& text) {
    for (char c : text) {
      edit.DeleteSelection();
      edit.Insert(&c, 1);
    }
  }
  std::string Text() const { return edit.Text(); }
  std::string Selected() const {
    return Text().substr(edit.SelectionStart(), edit.SelectionLength());
  }
  void Move(CaretMove move, bool shift = false, bool ctrl = false, int times = 1) {
    for (int i = 0; i < times; ++i)
      edit.MoveCaret(move, shift ? ShiftState::Held : ShiftState::Released, ctrl);
  }

  Font font = TestFont();
  EditText edit;
  CaptureLog log;
};

TEST_F(EditRules, ANewFieldGrowsAtTheSixteenthCharacterByAHundredBytes) {
  EXPECT_TRUE(edit.singleLine);
  EXPECT_EQ(edit.capacity, 16);
  Type("abcdefghijklmno");  // 15 characters and the terminator fill 16 bytes
  EXPECT_EQ(edit.capacity, 16);
  Type("p");
  EXPECT_EQ(edit.capacity, 116);
  EXPECT_EQ(Text(), "abcdefghijklmnop");
  EXPECT_EQ(edit.caret, 16);
  EXPECT_EQ(edit.caretX, 16 * 6);
}

TEST_F(EditRules, InsertionBeyondTheLargestBufferIsRefusedAndReported) {
  // SetText leaves room for 100 more; the buffer then grows by what is
  // inserted plus 100, but never beyond 65535 bytes.
  edit.SetText(std::string(65300, 'a').c_str());
  EXPECT_EQ(edit.capacity, 65400);
  edit.CaretToIndex(edit.length);
  EXPECT_TRUE(edit.Insert(std::string(100, 'b').c_str(), 100));
  EXPECT_EQ(edit.capacity, 65500);
  EXPECT_TRUE(log.shown.empty());
  const std::string before = Text();
  EXPECT_FALSE(edit.Insert(std::string(100, 'c').c_str(), 100));
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(edit.caret, edit.length);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Text ist zu lang");
  // What fits into the buffer as it is goes in without growing it.
  EXPECT_TRUE(edit.Insert(std::string(35, 'd').c_str(), 35));
  EXPECT_EQ(edit.length, 65435);
  EXPECT_EQ(edit.capacity, 65500);
  EXPECT_EQ(log.shown.size(), 1u);
}

TEST_F(EditRules, ATextLongerThanTheLargestBufferIsCutAndTheCapacityDoesNotWrap) {
  struct Case {
    std::size_t length, capacity, kept;
  } cases[] = {{15, 16, 15}, {16, 116, 16}, {65435, 65535, 65435}, {65436, 65535, 65436},
               {70000, 65535, 65534}};
  for (const Case& c : cases) {
    edit.SetText(std::string(c.length, 'x').c_str());
    EXPECT_EQ(edit.capacity, c.capacity) << c.length;
    EXPECT_EQ(edit.length, c.kept) << c.length;
    EXPECT_EQ(std::strlen(edit.Text()), c.kept) << c.length;
  }
  edit.CaretToIndex(edit.length);
  EXPECT_FALSE(edit.Insert("y", 1));
  edit.SetText(nullptr);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditRules, BackspaceAndDeleteRemoveOneCharacterOrTheSelection) {
  Type("abcdef");
  Move(CaretMove::Left, false, false, 2);  // between d and e
  EXPECT_TRUE(edit.Backspace());
  EXPECT_EQ(Text(), "abcef");
  EXPECT_EQ(edit.caret, 3);
  EXPECT_EQ(edit.caretX, 18);
  EXPECT_TRUE(edit.DeleteForward());
  EXPECT_EQ(Text(), "abcf");
  Move(CaretMove::Home);
  EXPECT_FALSE(edit.Backspace());
  Move(CaretMove::Right, true, false, 2);
  EXPECT_TRUE(edit.DeleteForward());
  EXPECT_EQ(Text(), "cf");
  EXPECT_FALSE(edit.HasSelection());
  Move(CaretMove::End);
  EXPECT_FALSE(edit.DeleteForward());
  edit.readOnly = true;
  EXPECT_FALSE(edit.Backspace());
  EXPECT_EQ(Text(), "cf");
}

TEST_F(EditRules, AClickLeavesAnEmptySelectionAndDeleteThenTakesTheCharacterThere) {
  Type("abcdef");
  edit.Press(13, 0, ShiftState::Released);  // first boundary at or right of 13: 18
  EXPECT_EQ(edit.caret, 3);
  EXPECT_EQ(edit.anchor, 3);
  EXPECT_EQ(edit.selEnd, 3);
  EXPECT_FALSE(edit.HasSelection());
  EXPECT_TRUE(edit.DeleteForward());
  EXPECT_EQ(Text(), "abcef");
  // Shift+Right from the click point selects from there on.
  edit.Press(6, 0, ShiftState::Released);
  Move(CaretMove::Right, true);
  EXPECT_EQ(Selected(), "b");
}

TEST_F(EditRules, ShiftMovesGrowAndShrinkTheSelectionFromItsAnchor) {
  Type("abcdef");
  Move(CaretMove::Home);
  Move(CaretMove::Right, false, false, 2);
  Move(CaretMove::Right, true, false, 2);
  EXPECT_EQ(edit.anchor, 2);
  EXPECT_EQ(edit.selEnd, 4);
  EXPECT_EQ(Selected(), "cd");
  Move(CaretMove::Left, true);
  EXPECT_EQ(Selected(), "c");
  // Past the anchor the selection runs backwards.
  Move(CaretMove::Left, true, false, 2);
  EXPECT_EQ(edit.selEnd, 1);
  EXPECT_EQ(Selected(), "b");
  Move(CaretMove::End, true);
  EXPECT_EQ(Selected(), "cdef");
  // A move without Shift drops the selection.
  Move(CaretMove::Left);
  EXPECT_FALSE(edit.HasSelection());
  EXPECT_EQ(edit.anchor, -1);
  // Deleting a backward selection leaves the caret at its start.
  Move(CaretMove::Left, true, false, 3);
  edit.DeleteSelection();
  EXPECT_EQ(Text(), "abf");
  EXPECT_EQ(edit.caret, 2);
  EXPECT_EQ(edit.caretX, 12);
}

TEST_F(EditRules, SelectAllLeavesTheCaretAndDeletingItEmptiesTheText) {
  Type("abc");
  Move(CaretMove::Left);
  edit.SelectAll();
  EXPECT_EQ(edit.caret, 2);
  EXPECT_EQ(Selected(), "abc");
  Type("z");
  EXPECT_EQ(Text(), "z");
  EXPECT_EQ(edit.caret, 1);
  EXPECT_EQ(edit.caretX, 6);
}

TEST_F(EditRules, WordMovesStopAtTheStartOfEachWord) {
  // Delimiters: space ( ) , . / ; [ \ ] { }; a character of 128 or more is
  // part of a word, and so are - and _.
  edit.SetText("C:\\Program Files\\M\xfcller-x_y.txt (neu);[a]{b}");
  std::string text = Text();
  std::vector<std::size_t> stops;
  while (edit.caret < edit.length) {
    Move(CaretMove::Right, false, true);
    stops.push_back(edit.caret);
  }
  std::vector<std::size_t> expected = {3, 11, 17, 28, 33, 39, 42, text.size()};
  EXPECT_EQ(stops, expected);
  std::vector<std::size_t> back;
  while (edit.caret > 0) {
    Move(CaretMove::Left, false, true);
    back.push_back(edit.caret);
  }
  std::vector<std::size_t> expectedBack = {42, 39, 33, 28, 17, 11, 3, 0};
  EXPECT_EQ(back, expectedBack);
  // The caret's pixel position follows every step.
  Move(CaretMove::Right, false, true);
  EXPECT_EQ(edit.caretX, 3 * 6);
  for (char c : {'\0', ' ', '(', ')', ',', '.', '/', ';', '[', '\\', ']', '{', '}'})
    EXPECT_TRUE(IsWordDelimiter(c)) << int(c);
  for (char c : {'a', '-', '_', ':', '\xfc', '\x80', '\r'}) EXPECT_FALSE(IsWordDelimiter(c)) << int(c);
}

TEST_F(EditRules, ShiftWithWordMovesSelectsWholeWords) {
  edit.SetText("alpha beta gamma");
  Move(CaretMove::Right, false, true);
  Move(CaretMove::Right, true, true);
  EXPECT_EQ(Selected(), "beta ");
  Move(CaretMove::Left, true, true, 2);
  EXPECT_EQ(Selected(), "alpha ");
}

TEST_F(EditRules, UpGoesToTheStartAndDownStaysInASingleLineField) {
  edit.SetText("abcdef");
  edit.CaretToIndex(4);
  Move(CaretMove::Down);
  EXPECT_EQ(edit.caret, 4);
  Move(CaretMove::Up);
  EXPECT_EQ(edit.caret, 0);
  EXPECT_EQ(edit.caretX, 0);
}

TEST_F(EditRules, PastesIntoASingleLineFieldStopAtTheFirstCarriageReturn) {
  const char data[] = "first\r\nsecond";
  EXPECT_EQ(edit.PasteLength(data, sizeof data), 5u);
  EXPECT_EQ(edit.PasteLength(data, 3), 3u);
  const char zero[] = "ab\0cd";
  EXPECT_EQ(edit.PasteLength(zero, sizeof zero), 2u);
  // A paste must fit with its whole block and the growth room once the
  // selection is replaced.
  edit.SetText(std::string(65400, 'a').c_str());
  EXPECT_TRUE(edit.PasteFits(35));
  EXPECT_FALSE(edit.PasteFits(36));
  edit.anchor = 0;
  edit.selEnd = 10;
  EXPECT_TRUE(edit.PasteFits(45));
  EXPECT_FALSE(edit.PasteFits(46));
}

TEST_F(EditRules, ADoubleClickPointSelectsTheWordUnderIt) {
  edit.SetText("alpha beta, gamma");
  struct Case {
    std::size_t caret;
    const char* word;
  } cases[] = {{7, "beta"}, {6, "beta"}, {10, "beta"}, {0, "alpha"}, {17, "gamma"}, {11, ""}};
  for (const Case& c : cases) {
    edit.CaretToIndex(c.caret);
    edit.SelectWordAtCaret();
    EXPECT_EQ(Selected(), c.word) << c.caret;
    if (*c.word) {
      EXPECT_EQ(edit.caret, edit.SelectionStart() + edit.SelectionLength());
    }
  }
}

TEST_F(EditRules, APointMapsToTheFirstBoundaryAtOrRightOfIt) {
  edit.SetText("aWb");  // boundaries at 0, 6, 16, 22
  struct Case {
    int p, q;
    std::uint16_t caret;
    int caretX;
  } cases[] = {{-5, 0, 0, 0}, {0, 0, 0, 0},  {1, 0, 1, 6},   {6, 0, 1, 6},
               {7, 0, 2, 16}, {30, 0, 3, 22}, {10, -1, 0, 0}, {10, 40, 2, 16}};
  for (const Case& c : cases) {
    edit.PointToCaret(c.p, c.q);
    EXPECT_EQ(edit.caret, c.caret) << c.p << "," << c.q;
    EXPECT_EQ(edit.caretX, c.caretX) << c.p << "," << c.q;
  }
}

TEST_F(EditRules, ScrollingKeepsTheCaretInsideTheField) {
  // A field 100 pixels wide: the caret may come within 6 pixels of the right
  // edge; near the left edge the text jumps back by a third of the width.
  edit.SetText(std::string(40, 'a').c_str());
  edit.CaretToIndex(20);  // caretX 120
  edit.ScrollIntoView(100, 17);
  EXPECT_EQ(edit.scrollX, 120 - 100 + 6);
  EXPECT_TRUE(edit.repaintNeeded);
  edit.repaintNeeded = false;
  edit.ScrollIntoView(100, 17);
  EXPECT_FALSE(edit.repaintNeeded);
  edit.CaretToIndex(5);  // caretX 30, within 8 pixels of scroll 26
  edit.ScrollIntoView(100, 17);
  EXPECT_EQ(edit.scrollX, 0);
  edit.CaretToIndex(40);
  edit.ScrollIntoView(100, 17);
  edit.CaretToIndex(2);  // left of the scrolled part
  edit.ScrollIntoView(100, 17);
  EXPECT_EQ(edit.scrollX, 12);
  EXPECT_EQ(edit.scrollY, 0);
  // A long line scrolls beyond what 16 bits hold.
  edit.SetText(std::string(20000, 'W').c_str());
  edit.CaretToIndex(20000);
  edit.ScrollIntoView(100, 17);
  EXPECT_EQ(edit.scrollX, 200000 - 94);
}

// A field 60 pixels high holds four lines: line breaks are CR LF pairs,
// passed in one step.
class MultiLineEditRules : public EditRules {
 protected:
  void SetUp() override { edit.Init(font, 60); }
};

TEST_F(MultiLineEditRules, LineBreaksMoveTheCaretByLinesAndAreDeletedWhole) {
  EXPECT_FALSE(edit.singleLine);
  edit.SetText("ab\r\ncdef\r\ng");
  edit.CaretToIndex(2);
  edit.CaretRight();
  EXPECT_EQ(edit.caret, 4);
  EXPECT_EQ(edit.caretY, 13);
  EXPECT_EQ(edit.caretX, 0);
  Move(CaretMove::End);
  EXPECT_EQ(edit.caret, 8);
  EXPECT_EQ(edit.caretX, 24);
  Move(CaretMove::Down);  // to x 24 on the one-character line: its end
  EXPECT_EQ(edit.caret, 11);
  EXPECT_EQ(edit.caretY, 26);
  Move(CaretMove::Up);  // x 6 - 2 on the middle line
  EXPECT_EQ(edit.caret, 5);
  Move(CaretMove::Home);
  EXPECT_EQ(edit.caret, 4);
  edit.CaretLeft();  // back over the break: x is measured from the line start
  EXPECT_EQ(edit.caret, 2);
  EXPECT_EQ(edit.caretX, 12);
  EXPECT_EQ(edit.caretY, 0);
  EXPECT_TRUE(edit.DeleteForward());
  EXPECT_EQ(Text(), "abcdef\r\ng");
  edit.CaretToIndex(8);
  EXPECT_TRUE(edit.Backspace());
  EXPECT_EQ(Text(), "abcdefg");
  EXPECT_EQ(edit.caretY, 0);
  // A point below the last line is the end of the text.
  edit.PointToCaret(9, 14);
  EXPECT_EQ(edit.caret, 7);
}

TEST_F(MultiLineEditRules, InsertingALineBreakPutsTheCaretOnTheNextLine) {
  edit.SetText("abcd");
  edit.CaretToIndex(2);
  EXPECT_TRUE(edit.Insert("\r\n", 2));
  EXPECT_EQ(Text(), "ab\r\ncd");
  EXPECT_EQ(edit.caret, 4);
  EXPECT_EQ(edit.caretX, 0);
  EXPECT_EQ(edit.caretY, 13);
  // In a multi-line field a paste keeps its line breaks.
  const char data[] = "x\r\ny";
  EXPECT_EQ(edit.PasteLength(data, sizeof data), 4u);
  // The last line scrolls into view at the bottom of the field.
  edit.SetText("1\r\n2\r\n3\r\n4\r\n5");
  Move(CaretMove::End, false, true);
  edit.ScrollIntoView(100, 60);
  EXPECT_EQ(edit.scrollY, 4 * 13 + 13 - 60 + 4);
}

}  // namespace
