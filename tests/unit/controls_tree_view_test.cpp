// The tree's rules without a window: connector masks and sign variants,
// collapsing and expanding with collapsed grandchildren, inserting a child by
// the parent's state, loaded children, removing a subtree and where the
// selection goes, key moves, sign columns, row positions through the cache,
// and items deeper than the masks or the levels reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/tree_view.h"

namespace {

// Every character 6 pixels wide; "W" 10.
Font TestFont() {
  Font font;
  for (auto& w : font.widths) w = 6;
  font.widths['W'] = 10;
  font.lineHeight = 13;
  font.averageWidth = 5;
  return font;
}

struct Row {
  int depth;
  TreeItemState state;
  const char* name;
};

class TreeRules : public ::testing::Test {
 protected:
  void SetUp() override { rows.font = TestFont(); }

  // Appends items by depth; descendants of a collapsed item go in hidden.
  void Build(std::initializer_list<Row> list) {
    std::vector<int> closedAt;
    for (const Row& row : list) {
      while (!closedAt.empty() && closedAt.back() >= row.depth) closedAt.pop_back();
      TreeItemPtr item = MakeTreeItem(row.depth, 6, row.state, row.name);
      if (!closedAt.empty()) item->level = std::int8_t(-row.depth);
      if (row.state != TreeExpanded) closedAt.push_back(row.depth);
      rows.AppendRow(std::move(item));
    }
  }
  // Names of the visible items, in order.
  std::string Shown() const {
    std::string out;
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      if (rows.IsVisible(i)) out += std::string(out.empty() ? "" : " ") + rows.Item(i)->Name();
    return out;
  }
  std::string All() const {
    std::string out;
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      out += std::string(out.empty() ? "" : " ") + rows.Item(i)->Name();
    return out;
  }
  std::int32_t Find(const char* name) const {
    for (std::int32_t i = 1; i <= rows.Count(); ++i)
      if (rows.Item(i)->name == name) return i;
    return 0;
  }
  int StateOf(const char* name) const { return rows.Item(Find(name))->state; }
  // The count of visible items kept by the list agrees with the levels.
  void ExpectCountsAgree() const {
    std::int32_t visible = 0;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) visible += rows.IsVisible(i);
    EXPECT_EQ(rows.visibleCount, visible);
  }

  TreeRows rows;
};

TEST_F(TreeRules, LineMasksGiveSignVariantsAndConnectors) {
  Build({{1, TreeExpanded, "A"},
         {2, TreeExpanded, "A1"},
         {3, TreeEmpty, "a"},
         {3, TreeEmpty, "b"},
         {2, TreeCollapsed, "A2"},
         {3, TreeEmpty, "x"},
         {1, TreeUnknown, "B"}});
  struct Case {
    const char* name;
    int variant;
    std::vector<bool> columns;  // connectors left of the sign, column 0 first
  };
  const Case cases[] = {
      {"A", 1, {}},
      {"A1", 1, {true}},
      // A1 has a later sibling (A2), A has one (B): both ancestor columns run on.
      {"a", 1, {true, true}},
      {"b", 2, {true, true}},
      {"A2", 2, {true}},
      // Below the last child A2 no connector continues in column 1.
      {"x", 2, {true, false}},
      {"B", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t i = Find(c.name);
    EXPECT_EQ(rows.SignVariant(i), c.variant);
    for (int column = 0; column < int(c.columns.size()); ++column)
      EXPECT_EQ(rows.ConnectorAt(i, column), c.columns[std::size_t(column)]) << column;
    // The sign's own column and beyond carry no connector.
    EXPECT_FALSE(rows.ConnectorAt(i, rows.Item(i)->Depth() - 1));
  }
  EXPECT_EQ(Shown(), "A A1 a b A2 B");
  ExpectCountsAgree();
}

TEST_F(TreeRules, CollapsingAndExpandingKeepsCollapsedGrandchildrenClosed) {
  Build({{1, TreeExpanded, "A"},
         {2, TreeExpanded, "A1"},
         {3, TreeEmpty, "a"},
         {2, TreeCollapsed, "A2"},
         {3, TreeEmpty, "x"},
         {1, TreeEmpty, "B"}});
  const std::int32_t a = Find("A");

  const RowChange collapsed = rows.Collapse(a);
  EXPECT_EQ(collapsed.rows, -3);  // A1, a, A2: 51 pixels of content
  EXPECT_EQ(collapsed.widest, rows.RowWidth(Find("a")));
  EXPECT_EQ(StateOf("A"), TreeCollapsed);
  EXPECT_EQ(Shown(), "A B");
  ExpectCountsAgree();

  const RowChange expanded = rows.Expand(a);
  EXPECT_EQ(expanded.rows, 3);
  EXPECT_EQ(StateOf("A"), TreeExpanded);
  EXPECT_EQ(Shown(), "A A1 a A2 B");
  ExpectCountsAgree();

  // A1 collapsed while A is closed stays closed when A opens again.
  rows.Collapse(Find("A1"));
  rows.Collapse(a);
  rows.Expand(a);
  EXPECT_EQ(Shown(), "A A1 A2 B");
  EXPECT_EQ(StateOf("A1"), TreeCollapsed);
  ExpectCountsAgree();
}

TEST_F(TreeRules, NothingToHideOrShowMakesTheItemEmpty) {
  Build({{1, TreeExpanded, "A"}, {1, TreeCollapsed, "B"}});
  EXPECT_EQ(rows.Collapse(Find("A")).rows, 0);
  EXPECT_EQ(StateOf("A"), TreeEmpty);
  EXPECT_EQ(rows.Expand(Find("B")).rows, 0);
  EXPECT_EQ(StateOf("B"), TreeEmpty);
}

TEST_F(TreeRules, InsertChildFollowsTheParentsState) {
  struct Case {
    TreeItemState parentState;
    bool inserted;
    bool shown;
    int stateAfter;
  };
  const Case cases[] = {
      {TreeExpanded, true, true, TreeExpanded},
      {TreeEmpty, true, true, TreeExpanded},
      {TreeCollapsed, true, false, TreeCollapsed},
      {TreeUnknown, false, false, TreeUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.parentState));
    rows.ClearItems();
    Build({{1, TreeExpanded, "top"}, {2, c.parentState, "P"}, {2, TreeEmpty, "Q"}});
    if (c.parentState == TreeExpanded || c.parentState == TreeCollapsed) {
      // An existing child, so that the parent's state is true to the items.
      TreeItemPtr old = MakeTreeItem(3, 6, TreeEmpty, "old");
      if (c.parentState == TreeCollapsed) old->level = -3;
      rows.items.insert(rows.items.begin() + 2, std::move(old));
      rows.visibleCount += c.parentState == TreeExpanded;
      rows.RecomputeLines();
    }
    rows.selected = Find("Q");
    RowChange change;
    const std::int32_t index =
        rows.InsertChildRow(Find("P"), MakeTreeItem(1, 6, TreeEmpty, "new"), change);
    EXPECT_EQ(index != 0, c.inserted);
    EXPECT_EQ(StateOf("P"), c.stateAfter);
    ExpectCountsAgree();
    // The selection stays on Q wherever it now is.
    EXPECT_EQ(rows.Item(rows.selected)->name, "Q");
    if (!c.inserted) {
      EXPECT_EQ(Find("new"), 0);
      continue;
    }
    EXPECT_EQ(index, Find("P") + 1);  // the first child
    EXPECT_EQ(rows.Item(index)->Depth(), 3);
    EXPECT_EQ(rows.IsVisible(index), c.shown);
    EXPECT_EQ(change.rows, c.shown ? 1 : 0);
    // The new first child has a later sibling exactly when there was a child.
    EXPECT_EQ(rows.SignVariant(index), Find("old") ? 1 : 2);
  }
}

TEST_F(TreeRules, LoadedChildrenGoAfterTheItemOneLevelDeeper) {
  Build({{1, TreeUnknown, "A"}, {1, TreeUnknown, "B"}});
  rows.selected = 2;
  std::vector<TreeItemPtr> children;
  children.push_back(MakeTreeItem(7, 6, TreeUnknown, "c1"));
  children.push_back(MakeTreeItem(1, 6, TreeUnknown, "c2WW"));
  const RowChange change = rows.InsertChildren(1, std::move(children));
  EXPECT_EQ(All(), "A c1 c2WW B");
  EXPECT_EQ(change.rows, 2);
  EXPECT_EQ(change.widest, 15 * 2 + 21 + 6 + 6 + 10 + 10);
  EXPECT_EQ(rows.Item(2)->level, 2);
  EXPECT_EQ(rows.Item(3)->level, 2);
  EXPECT_EQ(StateOf("A"), TreeExpanded);
  EXPECT_EQ(rows.selected, 4);  // still B
  EXPECT_EQ(rows.SignVariant(2), 1);
  EXPECT_EQ(rows.SignVariant(3), 2);

  EXPECT_EQ(rows.InsertChildren(4, {}).rows, 0);
  EXPECT_EQ(StateOf("B"), TreeEmpty);
  ExpectCountsAgree();
}

TEST_F(TreeRules, RemovingTakesTheSubtreeAndMovesTheSelection) {
  Build({{1, TreeExpanded, "A"},
         {2, TreeExpanded, "A1"},
         {3, TreeEmpty, "a"},
         {2, TreeEmpty, "A2"},
         {1, TreeCollapsed, "B"},
         {2, TreeEmpty, "b"},
         {1, TreeEmpty, "C"}});
  rows.selected = Find("A1");
  RowChange change = rows.RemoveSelectedRows();
  EXPECT_EQ(All(), "A A2 B b C");
  EXPECT_EQ(change.rows, -2);
  EXPECT_EQ(rows.Item(rows.selected)->name, "A2");  // took A1's place
  EXPECT_EQ(rows.SignVariant(Find("A2")), 2);
  ExpectCountsAgree();

  // The last item goes: the new last item is inside collapsed B, so the
  // selection goes to B itself.
  rows.selected = Find("C");
  change = rows.RemoveSelectedRows();
  EXPECT_EQ(All(), "A A2 B b");
  EXPECT_EQ(change.rows, -1);
  EXPECT_EQ(rows.Item(rows.selected)->name, "B");
  EXPECT_EQ(rows.SignVariant(Find("B")), 2);

  // Hidden descendants go with their parent and are not counted as rows.
  change = rows.RemoveSelectedRows();
  EXPECT_EQ(change.rows, -1);
  EXPECT_EQ(All(), "A A2");
  EXPECT_EQ(rows.Item(rows.selected)->name, "A2");
  ExpectCountsAgree();

  rows.selected = 1;
  rows.RemoveSelectedRows();
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_EQ(rows.selected, 0);
  EXPECT_EQ(rows.RemoveSelectedRows().rows, 0);
}

TEST_F(TreeRules, KeyMovesAndPages) {
  // Twelve top-level rows with a hidden child after the third.
  for (int i = 1; i <= 12; ++i) {
    rows.AppendRow(MakeTreeItem(1, 6, i == 3 ? TreeCollapsed : TreeEmpty,
                                std::to_string(i).c_str()));
    if (i == 3) {
      TreeItemPtr hidden = MakeTreeItem(2, 6, TreeEmpty, "h");
      hidden->level = -2;
      rows.AppendRow(std::move(hidden));
    }
  }
  auto name = [&](std::int32_t i) { return rows.Item(i)->name; };
  // No selection yet: moves start at the first item, End goes to the last.
  EXPECT_EQ(name(rows.MoveTarget(TreeMove::Down, 100)), "1");
  EXPECT_EQ(name(rows.MoveTarget(TreeMove::End, 100)), "12");

  struct Case {
    const char* from;
    TreeMove move;
    int viewHeight;
    const char* to;
  };
  const Case cases[] = {
      {"3", TreeMove::Down, 100, "4"},  // over the hidden child
      {"4", TreeMove::Up, 100, "3"},
      {"1", TreeMove::Up, 100, "1"},    // stays: no move, no notice
      {"12", TreeMove::Down, 100, "12"},
      {"7", TreeMove::Home, 100, "1"},
      {"7", TreeMove::End, 100, "12"},
      // 34 + 17 n within 102: four rows further.
      {"1", TreeMove::PageDown, 102, "5"},
      {"1", TreeMove::PageDown, 118, "5"},
      {"1", TreeMove::PageDown, 119, "6"},
      {"10", TreeMove::PageDown, 102, "12"},  // cut at the last row
      {"6", TreeMove::PageUp, 102, "2"},
      {"3", TreeMove::PageUp, 102, "1"},
      {"5", TreeMove::PageDown, 40, "5"},  // a view that holds less than the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(int(c.move)));
    rows.selected = Find(c.from);
    EXPECT_EQ(name(rows.MoveTarget(c.move, c.viewHeight)), c.to);
  }
  rows.ClearItems();
  EXPECT_EQ(rows.MoveTarget(TreeMove::Down, 100), 0);
}

TEST_F(TreeRules, SignColumnsAndWalks) {
  Build({{1, TreeExpanded, "A"}, {2, TreeExpanded, "A1"}, {3, TreeEmpty, "a"}, {1, TreeEmpty, "B"}});
  const std::int32_t a = Find("a");
  EXPECT_FALSE(rows.InSignColumn(a, 29));
  EXPECT_TRUE(rows.InSignColumn(a, 30));
  EXPECT_TRUE(rows.InSignColumn(a, 44));
  EXPECT_FALSE(rows.InSignColumn(a, 45));
  EXPECT_TRUE(rows.InSignColumn(Find("A"), 0));

  EXPECT_EQ(rows.ParentOf(a), Find("A1"));
  EXPECT_EQ(rows.ParentOf(Find("A1")), Find("A"));
  EXPECT_EQ(rows.ParentOf(Find("B")), 0);
  EXPECT_EQ(rows.SubtreeEnd(Find("A")), Find("B"));
  EXPECT_EQ(rows.SubtreeEnd(Find("B")), 5);
  EXPECT_EQ(rows.RowWidth(Find("A1")), 2 * 15 + 21 + 12);
  EXPECT_EQ(rows.WidestVisible(), 3 * 15 + 21 + 6);
}

// Row positions and the item under a row agree with counting from the start,
// whatever the cache held before, in both directions and after changes.
TEST_F(TreeRules, RowPositionsAgreeWithCountingFromTheStart) {
  for (int i = 0; i < 40; ++i) {
    TreeItemPtr item = MakeTreeItem(1 + i % 3, 6, TreeEmpty, "n");
    if (i % 7 == 3) item->level = std::int8_t(-item->level);
    rows.AppendRow(std::move(item));
  }
  auto counted = [&](std::int32_t i) {
    std::int32_t y = 0;
    for (std::int32_t j = 1; j < i; ++j) y += rows.IsVisible(j) ? TreeRowHeight : 0;
    return y;
  };
  const std::int32_t order[] = {40, 1, 20, 21, 19, 35, 3, 4, 41, 17, 2, 38};
  for (std::int32_t i : order) {
    EXPECT_EQ(rows.RowY(i), counted(i)) << i;
    EXPECT_EQ(rows.rowCache.index, i);
  }
  for (std::int32_t i : order) {
    if (i > rows.Count() || !rows.IsVisible(i)) continue;
    rows.RowY(order[(i * 5) % 12]);
    EXPECT_EQ(rows.ItemAtY(counted(i)), i);
    EXPECT_EQ(rows.ItemAtY(counted(i) + TreeRowHeight - 1), i);
  }
  EXPECT_EQ(rows.ItemAtY(-1), 0);
  EXPECT_EQ(rows.ItemAtY(rows.visibleCount * TreeRowHeight), 0);

  // A change resets the cache, so an old position is never trusted.
  rows.RowY(30);
  rows.selected = 2;
  rows.RemoveSelectedRows();
  EXPECT_EQ(rows.RowY(30), counted(30));
  ExpectCountsAgree();
}

TEST(TreeScroll, RowsScrollIntoViewByTheLeastAmount) {
  EXPECT_EQ(ScrollToShowRow(34, 0, 100), 0);     // inside
  EXPECT_EQ(ScrollToShowRow(34, 40, 100), 34);   // above: becomes the top row
  EXPECT_EQ(ScrollToShowRow(85, 0, 100), 2);     // partly below: becomes the bottom row
  EXPECT_EQ(ScrollToShowRow(83, 0, 100), 0);     // ends exactly at the bottom
  EXPECT_EQ(ScrollToShowRow(300, 0, 100), 217);
}

TEST_F(TreeRules, DeepItemsStayWithinTheMasksAndLevels) {
  // Forty levels, each the only child, then a second item at depth 40.
  for (int depth = 1; depth <= 40; ++depth)
    rows.AppendRow(MakeTreeItem(depth, 6, depth < 40 ? TreeExpanded : TreeEmpty, "d"));
  rows.AppendRow(MakeTreeItem(40, 6, TreeEmpty, "e"));
  EXPECT_EQ(rows.SignVariant(40), 2);  // beyond the masks: no connector information
  EXPECT_FALSE(rows.ConnectorAt(41, 35));
  EXPECT_FALSE(rows.ConnectorAt(41, 0));

  // The deepest level takes no children.
  rows.ClearItems();
  rows.AppendRow(MakeTreeItem(TreeMaxDepth, 6, TreeEmpty, "deep"));
  RowChange change;
  EXPECT_EQ(rows.InsertChildRow(1, MakeTreeItem(1, 6, TreeEmpty, "x"), change), 0);
  std::vector<TreeItemPtr> children;
  children.push_back(MakeTreeItem(1, 6, TreeEmpty, "y"));
  rows.InsertChildren(1, std::move(children));
  EXPECT_EQ(rows.Count(), 1);
  EXPECT_EQ(MakeTreeItem(500, 6, TreeEmpty, nullptr)->Depth(), TreeMaxDepth);
}

}  // namespace
