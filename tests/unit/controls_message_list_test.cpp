// The message list's rules without a window: storing and trimming lines with
// their change tracking, the content width, hit tests, caret and word moves,
// the selection's states, double-click words, and the text that copying
// produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/message_list.h"

namespace {

// Every character 6 pixels wide, "W" 10, "i" 3; rows 13 pixels high.
Font TestFont() {
  Font font;
  for (auto& w : font.widths) w = 6;
  font.widths['W'] = 10;
  font.widths['i'] = 3;
  font.lineHeight = 13;
  font.averageWidth = 5;
  return font;
}

class ListRules : public ::testing::Test {
 protected:
  void SetUp() override { list.store.Init(font); }
  void Add(std::initializer_list<const char*> lines) {
    for (const char* line : lines) list.store.Append(line);
  }
  void At(int column, int line) { list.caret = TextPosition{column, line}; }
  // A caret move by key with the Shift rule and the selection update.
  template <typename Move>
  void Key(bool shift, Move move) {
    list.BeginMove(shift ? ShiftState::Held : ShiftState::Released);
    move();
    list.EndMove();
  }

  Font font = TestFont();
  MessageListState list;
};

TEST_F(ListRules, StoringMeasuresEachLineAndTracksTheChange) {
  Add({"abc"});
  EXPECT_EQ(list.store.count, 1);
  EXPECT_EQ(list.store.capacity, 101);
  EXPECT_EQ(list.store.lines[0]->width, 18);
  EXPECT_EQ(list.store.lines[0]->length, 3);
  EXPECT_STREQ(list.store.Text(1), "abc");
  // After the first append the range starts at 0 (the previous count).
  EXPECT_EQ(list.store.changedFirst, 0);
  EXPECT_EQ(list.store.changedLast, 1);
  EXPECT_EQ(list.store.addedWidth, 18);
  EXPECT_TRUE(list.store.linesChanged);

  list.store.ResetChanges();
  EXPECT_EQ(list.store.changedFirst, 2);
  EXPECT_EQ(list.store.changedLast, 0);
  Add({"Wi", "a\tb\x01"});  // control characters are text like any other
  EXPECT_EQ(list.store.changedFirst, 1);
  EXPECT_EQ(list.store.changedLast, 3);
  EXPECT_EQ(list.store.addedWidth, 24);
  EXPECT_EQ(list.store.lines[1]->width, 13);
  EXPECT_EQ(list.store.Length(3), 4);
  // Lines that do not exist are empty.
  EXPECT_STREQ(list.store.Text(0), "");
  EXPECT_STREQ(list.store.Text(4), "");
  EXPECT_EQ(list.store.Length(9), 0);

  // The array grows by 100 once it is full.
  for (int i = 0; i < 98; ++i) list.store.Append("x");
  EXPECT_EQ(list.store.capacity, 101);
  list.store.Append("x");
  list.store.Append("x");
  EXPECT_EQ(list.store.count, 103);
  EXPECT_EQ(list.store.capacity, 202);
}

TEST_F(ListRules, TheLogsTrimKeepsTheNewestHalfOnceAThousandAreStored) {
  for (int i = 1; i <= 999; ++i) {
    EXPECT_FALSE(list.TrimTo(MessageKeep));
    list.store.Append(std::to_string(i).c_str());
  }
  EXPECT_FALSE(list.TrimTo(MessageKeep));
  list.store.Append("1000");
  EXPECT_EQ(list.store.count, 1000);
  list.store.ResetChanges();

  EXPECT_TRUE(list.TrimTo(MessageKeep));
  list.store.Append("1001");
  EXPECT_EQ(list.store.count, 501);
  EXPECT_STREQ(list.store.Text(1), "501");
  EXPECT_STREQ(list.store.Text(500), "1000");
  EXPECT_STREQ(list.store.Text(501), "1001");
  EXPECT_EQ(list.store.droppedWidth, 32767);
  EXPECT_EQ(list.store.changedFirst, 1);
  EXPECT_EQ(list.store.changedLast, 501);
}

TEST_F(ListRules, ADroppedSelectionFollowsItsTextOrGoes) {
  for (int i = 1; i <= 10; ++i) list.store.Append(("line " + std::to_string(i)).c_str());
  // A selection in the lines that stay keeps covering the same text.
  list.selStart = {2, 8};
  list.selEnd = {4, 9};
  list.selState = SelectionState::CaretAtEnd;
  At(4, 9);
  const std::string before = list.SelectedText();
  ASSERT_TRUE(list.TrimTo(5));
  EXPECT_EQ(list.store.count, 5);
  EXPECT_EQ(list.SelectedText(), before);
  EXPECT_EQ(list.caret.line, 4);

  // One that began in the dropped lines is cut at the first line left.
  list.store.Append("line 11");
  list.store.Append("line 12");
  list.store.Append("line 13");
  list.store.Append("line 14");
  list.store.Append("line 15");
  list.selStart = {0, 3};  // "line 8"
  list.selEnd = {6, 7};    // "line 12"
  ASSERT_TRUE(list.TrimTo(5));
  EXPECT_EQ(list.SelectedText(), "line 11\r\nline 1");
  // One wholly in them goes, and the caret stays on line 1.
  At(2, 3);
  list.selStart = {0, 1};
  list.selEnd = {3, 2};
  ASSERT_TRUE(list.TrimTo(2));
  ASSERT_TRUE(list.TrimTo(1));  // two lines, keep one
  EXPECT_FALSE(list.HasSelection());
  EXPECT_EQ(list.SelectedText(), "");
  EXPECT_EQ(list.caret, (TextPosition{0, 1}));
}

TEST_F(ListRules, TheContentWidthGrowsAndIsMeasuredAgainOnlyAfterADrop) {
  Add({"ab"});
  // At least 100 pixels wide.
  EXPECT_EQ(UpdatedContentWidth(0, list.store), 100);
  list.store.ResetChanges();
  Add({std::string(30, 'a').c_str()});
  EXPECT_EQ(UpdatedContentWidth(100, list.store), 186);
  list.store.ResetChanges();
  // A narrower line changes nothing, however wide the content is.
  Add({"a"});
  EXPECT_EQ(UpdatedContentWidth(186, list.store), 186);
  EXPECT_EQ(UpdatedContentWidth(500, list.store), 500);
  // After a drop the widest remaining line decides.
  list.store.ResetChanges();
  ASSERT_TRUE(list.TrimTo(1));
  EXPECT_EQ(UpdatedContentWidth(186, list.store), 100);
  list.store.ResetChanges();
  EXPECT_EQ(UpdatedContentWidth(186, list.store), 186);
}

TEST_F(ListRules, RowsAreCutToTheTextArea) {
  // Lines 2 to 3 of a 13-pixel font in a 60-pixel view: rows 13..39, moved
  // down by the 3-pixel margin.
  RowBand band = RowsOf(3, 2, 13, 0, 60);
  EXPECT_FALSE(band.empty);
  EXPECT_EQ(band.top, 16);
  EXPECT_EQ(band.bottom, 42);
  // Scrolled: the rows above the view are cut at its top, the ones below at
  // the end of the text area.
  band = RowsOf(1, 10, 13, 20, 60);
  EXPECT_EQ(band.top, 3);
  EXPECT_EQ(band.bottom, 57);
  EXPECT_TRUE(RowsOf(1, 1, 13, 13, 60).empty);  // scrolled out of view
  EXPECT_TRUE(RowsOf(7, 8, 13, 0, 60).empty);   // below the view
  // The range after a first append starts at 0.
  EXPECT_EQ(RowsOf(0, 1, 13, 0, 60).top, 3);
}

TEST_F(ListRules, AHitTestPicksTheNearerBoundaryAndALineThatExists) {
  Add({"abc", "Wi"});
  struct Case {
    int p, q;
    TextPosition expected;
  } cases[] = {
      {-5, 0, {0, 1}},   {0, 0, {0, 1}},    {2, 0, {0, 1}},    {3, 0, {1, 1}},
      {8, 5, {1, 1}},    {9, 5, {2, 1}},    {17, 12, {3, 1}},  {400, 12, {3, 1}},
      {4, 13, {0, 2}},   {5, 13, {1, 2}},   {11, 20, {1, 2}},  {12, 20, {2, 2}},
      {0, 500, {0, 2}},  {0, -40, {0, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.PositionAt(c.p, c.q), c.expected) << c.p << "," << c.q;
  // A list without lines answers line 1.
  MessageListState empty;
  empty.store.Init(font);
  EXPECT_EQ(empty.PositionAt(30, 30), (TextPosition{0, 1}));
}

TEST_F(ListRules, TheCaretMovesByCharactersLinesAndLineEnds) {
  Add({"abc", "", "WWWW"});
  At(0, 2);
  list.CharLeft();
  EXPECT_EQ(list.caret, (TextPosition{3, 1}));
  list.CharRight();
  EXPECT_EQ(list.caret, (TextPosition{0, 2}));
  list.CharRight();
  EXPECT_EQ(list.caret, (TextPosition{0, 3}));
  At(4, 3);
  list.CharRight();  // the end of the last line
  EXPECT_EQ(list.caret, (TextPosition{4, 3}));
  At(0, 1);
  list.CharLeft();
  EXPECT_EQ(list.caret, (TextPosition{0, 1}));

  // Up and down keep the pixel x: 2 W's are 20 pixels, between "abc"'s
  // third character boundary (18) and the end.
  At(2, 3);
  list.LinesBy(-2);
  EXPECT_EQ(list.caret, (TextPosition{3, 1}));
  list.LinesBy(1);
  EXPECT_EQ(list.caret, (TextPosition{0, 2}));
  list.LinesBy(100);
  EXPECT_EQ(list.caret.line, 3);
  list.LinesBy(-100);
  EXPECT_EQ(list.caret.line, 1);

  At(2, 3);
  list.LineStart(false);
  EXPECT_EQ(list.caret, (TextPosition{0, 3}));
  list.LineEnd(false);
  EXPECT_EQ(list.caret, (TextPosition{4, 3}));
  list.LineStart(true);
  EXPECT_EQ(list.caret, (TextPosition{0, 1}));
  list.LineEnd(true);
  EXPECT_EQ(list.caret, (TextPosition{4, 3}));

  // Ctrl+End on a list without lines stays on line 1.
  MessageListState empty;
  empty.store.Init(font);
  empty.LineEnd(true);
  EXPECT_EQ(empty.caret, (TextPosition{0, 1}));
  empty.CharRight();
  empty.LinesBy(3);
  EXPECT_EQ(empty.caret, (TextPosition{0, 1}));
}

TEST_F(ListRules, WordMovesStopAtWordStartsAndCrossLines) {
  Add({"Datei kopiert", "C:\\Programme\\Neu (alt).txt x", "eins", "zwei drei"});
  // Left, from the end of line 2 (28 characters).
  At(28, 2);
  std::vector<int> columns;
  for (int i = 0; i < 6 && list.caret.line == 2; ++i) {
    list.WordLeft();
    columns.push_back(list.caret.line == 2 ? list.caret.column : -1);
  }
  // x, txt, alt, Neu, Programme, then out of the first word to line 1.
  EXPECT_EQ(columns, (std::vector<int>{27, 23, 18, 13, 3, -1}));
  EXPECT_EQ(list.caret, (TextPosition{13, 1}));
  // From within the first word of line 2: the end of line 1.
  At(1, 2);
  list.WordLeft();
  EXPECT_EQ(list.caret, (TextPosition{13, 1}));
  // On line 1 the walk ends at column 0.
  At(3, 1);
  list.WordLeft();
  EXPECT_EQ(list.caret, (TextPosition{0, 1}));

  // Right, from the end of line 3: past "zwei" to the start of "drei".
  At(4, 3);
  list.WordRight();
  EXPECT_EQ(list.caret, (TextPosition{5, 4}));
  list.WordRight();
  EXPECT_EQ(list.caret, (TextPosition{9, 4}));
  list.WordRight();  // the end of the last line
  EXPECT_EQ(list.caret, (TextPosition{9, 4}));
  // From the end of line 2 over a one-word line: to its end.
  At(28, 2);
  list.WordRight();
  EXPECT_EQ(list.caret, (TextPosition{4, 3}));
  At(0, 1);
  list.WordRight();
  EXPECT_EQ(list.caret, (TextPosition{6, 1}));
}

TEST_F(ListRules, ShiftMovesSelectInEitherDirectionAndAMoveWithoutShiftClears) {
  Add({"abcdef", "ghijkl"});
  At(2, 1);
  Key(true, [&] { list.CharRight(); });
  EXPECT_EQ(list.selState, SelectionState::CaretAtEnd);
  Key(true, [&] { list.CharRight(); });
  EXPECT_EQ(list.SelectedText(), "cd");
  // Back over the anchor: the caret now starts the selection.
  Key(true, [&] { list.CharLeft(); });
  Key(true, [&] { list.CharLeft(); });
  Key(true, [&] { list.CharLeft(); });
  EXPECT_EQ(list.selState, SelectionState::CaretAtStart);
  EXPECT_EQ(list.SelectedText(), "b");
  EXPECT_EQ(list.selStart, list.caret);
  // Down across the anchor again, to the next line.
  Key(true, [&] { list.LinesBy(1); });
  EXPECT_EQ(list.selState, SelectionState::CaretAtEnd);
  EXPECT_EQ(list.SelectedText(), "cdef\r\ng");
  EXPECT_EQ(list.selEnd, list.caret);
  // A move without Shift clears the selection and repaints its rows.
  LineSpan cleared = list.BeginMove(ShiftState::Released);
  EXPECT_FALSE(cleared.empty);
  EXPECT_EQ(cleared.from, 1);
  EXPECT_EQ(cleared.to, 2);
  EXPECT_EQ(list.selState, SelectionState::None);
  EXPECT_TRUE(list.BeginMove(ShiftState::Released).empty);
}

TEST_F(ListRules, ADragUpwardsLeavesTheCaretAtTheStart) {
  Add({"erste Zeile", "zweite Zeile"});
  // Press just right of (8, 2), the boundary after "zweite Z" at pixel 45
  // ("i" is 3 pixels wide), then the drag's moves, as the view runs them.
  list.BeginMove(ShiftState::Released);
  list.caret = list.PositionAt(46, 13);
  list.EndMove();
  for (int p : {40, 30, 20}) {
    if (list.selState == SelectionState::None) {
      list.selStart = list.caret;
      list.selState = SelectionState::Anchored;
    }
    list.caret = list.PositionAt(p, 2);
    list.EndMove();
  }
  EXPECT_EQ(list.selState, SelectionState::CaretAtStart);
  EXPECT_EQ(list.selStart, (TextPosition{3, 1}));
  EXPECT_EQ(list.selEnd, (TextPosition{8, 2}));
  EXPECT_EQ(list.SelectedText(), "te Zeile\r\nzweite Z");
  // Painted selected: the end of line 1, the start of line 2.
  int from, to;
  list.SelectedColumns(1, from, to);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 11);
  list.SelectedColumns(2, from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 8);
}

TEST_F(ListRules, SelectAllAndCopyingJoinLinesWithCrLfAndNothingAtTheEnd) {
  Add({"eins", "", "zwei", "drei"});
  ASSERT_TRUE(list.SelectAllLines());
  EXPECT_EQ(list.selStart, (TextPosition{0, 1}));
  EXPECT_EQ(list.caret, (TextPosition{4, 4}));
  EXPECT_EQ(list.selEnd, list.caret);
  EXPECT_EQ(list.CopySize(), std::string("eins\r\n\r\nzwei\r\ndrei").size() + 1);
  EXPECT_EQ(list.SelectedText(), "eins\r\n\r\nzwei\r\ndrei");
  // Lines in between are painted whole, the rows after the end not at all.
  int from, to;
  list.SelectedColumns(3, from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 4);

  // Within one line only the selected characters.
  list.selStart = {1, 3};
  list.selEnd = {3, 3};
  EXPECT_EQ(list.CopySize(), 3u);
  EXPECT_EQ(list.SelectedText(), "we");
  std::string buffer(list.CopySize(), 'x');
  list.WriteSelection(buffer.data());
  EXPECT_EQ(buffer, std::string("we\0", 3));
  list.SelectedColumns(4, from, to);
  EXPECT_LE(to, from);

  // Nothing to copy without a selection, nor on a list without lines.
  list.Unselect();
  EXPECT_EQ(list.CopySize(), 0u);
  MessageListState empty;
  empty.store.Init(font);
  EXPECT_FALSE(empty.SelectAllLines());
  EXPECT_FALSE(empty.HasSelection());
  EXPECT_EQ(empty.CopySize(), 0u);
}

TEST_F(ListRules, ADoubleClickSelectsTheWordUnderTheCaretOnly) {
  Add({"Datei (neu) kopiert"});
  struct Case {
    int column;
    const char* selected;  // nullptr: nothing
    int caretAfter;
  } cases[] = {
      {0, "Datei", 5},   {3, "Datei", 5},    {5, nullptr, 5},  // on the space
      {6, nullptr, 6},   {7, "neu", 10},     {10, nullptr, 10},  // on ")"
      {14, "kopiert", 19}, {19, nullptr, 19},                    // behind the end
  };
  for (const Case& c : cases) {
    list.Unselect();
    At(c.column, 1);
    list.SelectWordAtCaret();
    if (c.selected) {
      EXPECT_EQ(list.selState, SelectionState::CaretAtEnd) << c.column;
      EXPECT_EQ(list.SelectedText(), c.selected) << c.column;
    } else {
      EXPECT_FALSE(list.HasSelection()) << c.column;
    }
    EXPECT_EQ(list.caret.column, c.caretAfter) << c.column;
  }
}

TEST_F(ListRules, TheCaretIsScrolledIntoViewWithAJumpNearTheLeftEdge) {
  Add({std::string(100, 'a').c_str(), "b", "c", "d", "e", "f"});
  // A 120 x 50 view: the caret at pixel 300 of line 1 needs x 186.
  At(50, 1);
  ScrollTarget t = list.CaretTarget(0, 0, 120, 50);
  EXPECT_EQ(t.x, 300 - 120 + 6);
  EXPECT_EQ(t.y, 0);
  // Left of the view: straight to the caret.
  At(10, 1);
  EXPECT_EQ(list.CaretTarget(186, 0, 120, 50).x, 60);
  // Within 8 pixels of the left edge: back by a third of the view.
  At(31, 1);
  EXPECT_EQ(list.CaretTarget(180, 0, 120, 50).x, 140);
  // Inside: unchanged.
  EXPECT_EQ(list.CaretTarget(100, 0, 120, 50).x, 100);
  // Down to line 6: its row and the bottom margin come into view.
  At(0, 6);
  EXPECT_EQ(list.CaretTarget(0, 0, 120, 50).y, 5 * 13 + 13 + 6 - 50);
  // Above the view: to its row.
  At(0, 2);
  EXPECT_EQ(list.CaretTarget(0, 40, 120, 50).y, 13);
}

}  // namespace
