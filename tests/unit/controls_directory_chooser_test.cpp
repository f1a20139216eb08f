// The directory chooser's rules without a window: a typed path walked
// through a tree whose folders are read on demand (which items are read,
// which is selected, prefixes, case, missing and doubled parts), the path of
// an item, the centred scroll position, drive images, the folder a typed
// name adds, and what every command does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/directory_chooser.h"

namespace {

// Two drives whose folders a loader hands out by the item's full path, as the
// chooser reads them from the disk.
class PathWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& w : rows.font.widths) w = 6;
    folders["C:\\"] = {"Programme", "Windows", "Daten", "Win"};
    folders["C:\\Win"] = {"Sub"};
    folders["C:\\Programme"] = {"Alpha", "Daten"};
    folders["C:\\Programme\\Daten"] = {"Bilder"};
    folders["C:\\Windows"] = {"Fonts", "system32"};
    folders["D:\\"] = {};
    Reset();
  }
  void Reset() {
    rows.ClearItems();
    loaded.clear();
    rows.AppendRow(MakeTreeItem(1, 2, TreeUnknown, "C:\\"));
    rows.AppendRow(MakeTreeItem(1, 4, TreeUnknown, "D:\\"));
  }
  ChildLoader Loader() {
    return [this](std::int32_t index) {
      Text path;
      ASSERT_TRUE(ItemPath(rows, index, path));
      loaded.push_back(path.c_str());
      std::vector<TreeItemPtr> children;
      for (const std::string& name : folders[path.c_str()])
        children.push_back(MakeTreeItem(1, FolderImage, TreeUnknown, name.c_str()));
      rows.InsertChildren(index, std::move(children));
    };
  }
  std::string PathOf(std::int32_t index) {
    Text path;
    ItemPath(rows, index, path);
    return path.c_str();
  }
  std::string Walk(const char* path) {
    Reset();
    return PathOf(WalkPath(rows, path, Loader()));
  }

  TreeRows rows;
  std::map<std::string, std::vector<std::string>> folders;
  std::vector<std::string> loaded;
};

TEST_F(PathWalk, ADeepPathReadsEachFolderOnTheWayAndSelectsTheLast) {
  EXPECT_EQ(Walk("c:\\WINDOWS\\System32"), "C:\\Windows\\system32");
  EXPECT_EQ(loaded, (std::vector<std::string>{"C:\\", "C:\\Windows"}));
  // The drive and Windows are open; system32 has not been read.
  EXPECT_EQ(rows.Item(1)->state, TreeExpanded);
  std::int32_t windows = ChildNamed(rows, 1, "windows");
  ASSERT_NE(windows, 0);
  EXPECT_EQ(rows.Item(windows)->state, TreeExpanded);
  EXPECT_EQ(rows.Item(ChildNamed(rows, windows, "SYSTEM32"))->state, TreeUnknown);
  EXPECT_EQ(rows.Item(ChildNamed(rows, 1, "Programme"))->state, TreeUnknown);
}

TEST_F(PathWalk, WhatEachPathSelects) {
  struct Case {
    const char* path;
    const char* selects;
  } cases[] = {
      {"C:\\Programme\\Daten\\Bilder", "C:\\Programme\\Daten\\Bilder"},
      // A component names the first folder whose name begins with it.
      {"C:\\Prog", "C:\\Programme"},
      {"C:\\W", "C:\\Windows"},
      {"c:\\d", "C:\\Daten"},
      {"C:\\Prog\\Da\\Bi", "C:\\Programme\\Daten\\Bilder"},
      // ... unless a later one has exactly the component's name.
      {"C:\\win", "C:\\Win"},
      {"C:\\Wi", "C:\\Windows"},
      {"C:\\WIN\\sub", "C:\\Win\\Sub"},
      {"C:\\Win\\", "C:\\Win"},
      // A missing last folder leaves its parent, also when a sibling shares
      // its first letters.
      {"C:\\Programme\\Neu", "C:\\Programme"},
      {"C:\\Programme\\Dx", "C:\\Programme"},
      {"C:\\Windowsx", "C:\\"},
      {"C:\\Programme\\Neu\\Tiefer", "C:\\Programme"},
      // A path ending in a backslash selects the folder before it.
      {"C:\\Programme\\", "C:\\Programme"},
      {"C:", "C:\\"},
      {"d:\\", "D:\\"},
      {"C:\\\\Windows", "C:\\Windows"},
      // No drive named: the first drive.
      {"Q:\\Programme", "C:\\"},
      {"", "C:\\"},
      {"\\Programme", "C:\\"},
      {"\\\\server\\share", "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.path), c.selects) << c.path;
}

TEST_F(PathWalk, ReadsFoldersUnderTheirOwnNamesNotTheTypedPrefix) {
  Walk("C:\\Prog\\Da\\");
  EXPECT_EQ(loaded, (std::vector<std::string>{"C:\\", "C:\\Programme", "C:\\Programme\\Daten"}));
  // Ended where nothing more is named: nothing read below the walk.
  Walk("C:\\Programme\\Neu\\Tiefer");
  EXPECT_EQ(loaded, (std::vector<std::string>{"C:\\", "C:\\Programme"}));
}

TEST_F(PathWalk, SkipsTheReadSubtreesOfSiblingsAndOpensCollapsedFolders) {
  Walk("C:\\Programme\\Daten\\Bilder");
  // Close Programme again: its rows stay, hidden.
  const std::int32_t programme = ChildNamed(rows, 1, "Programme");
  rows.Collapse(programme);
  ASSERT_EQ(rows.Item(programme)->state, TreeCollapsed);
  loaded.clear();
  // Daten under C:\ lies after Programme's hidden rows, which also hold a
  // Daten; the walk must not take that one.
  EXPECT_EQ(PathOf(WalkPath(rows, "C:\\Daten", Loader())), "C:\\Daten");
  // Going into the collapsed folder shows its rows instead of reading them.
  EXPECT_EQ(PathOf(WalkPath(rows, "C:\\Programme\\Alpha", Loader())), "C:\\Programme\\Alpha");
  EXPECT_EQ(rows.Item(programme)->state, TreeExpanded);
  EXPECT_TRUE(rows.IsVisible(ChildNamed(rows, programme, "Alpha")));
  EXPECT_EQ(loaded, std::vector<std::string>{});
}

TEST_F(PathWalk, AnEmptyTreeSelectsNothing) {
  rows.ClearItems();
  EXPECT_EQ(WalkPath(rows, "C:\\", Loader()), 0);
}

TEST(ChooserPaths, ItemPathsJoinTheNamesOfTheAncestors) {
  TreeRows rows;
  rows.AppendRow(MakeTreeItem(1, 2, TreeExpanded, "C:\\"));
  rows.AppendRow(MakeTreeItem(2, 6, TreeExpanded, "Programme"));
  rows.AppendRow(MakeTreeItem(3, 6, TreeEmpty, "Daten"));
  rows.AppendRow(MakeTreeItem(2, 6, TreeEmpty, "Windows"));
  Text path;
  EXPECT_TRUE(ItemPath(rows, 3, path));
  EXPECT_STREQ(path.c_str(), "C:\\Programme\\Daten");
  EXPECT_TRUE(ItemPath(rows, 4, path));
  EXPECT_STREQ(path.c_str(), "C:\\Windows");
  EXPECT_TRUE(ItemPath(rows, 1, path));
  EXPECT_STREQ(path.c_str(), "C:\\");
  EXPECT_FALSE(ItemPath(rows, 0, path));
  EXPECT_STREQ(path.c_str(), "");
  EXPECT_FALSE(ItemPath(rows, 5, path));

  // A path that would not fit a path buffer is refused whole: C:\Windows\
  // and a name of 501 characters just fit.
  rows.AppendRow(MakeTreeItem(3, 6, TreeEmpty, std::string(501, 'x').c_str()));
  EXPECT_TRUE(ItemPath(rows, 5, path));
  EXPECT_EQ(path.size(), 512u);
  rows.items[4]->name = std::string(502, 'x');
  path.Set("stale");
  EXPECT_FALSE(ItemPath(rows, 5, path));
  EXPECT_STREQ(path.c_str(), "");

  EXPECT_EQ(ChildNamed(rows, 1, "WINDOWS"), 4);
  // Only direct children count.
  EXPECT_EQ(ChildNamed(rows, 1, "Daten"), 0);
  EXPECT_EQ(ChildNamed(rows, 2, "daten"), 3);
  EXPECT_EQ(ChildNamed(rows, 0, "C:\\"), 0);
}

TEST(ChooserRules, TheSelectedRowIsScrolledToTheMiddle) {
  struct Case {
    int rowY, view, content, scroll;
  } cases[] = {
      {340, 200, 1000, 240},
      {50, 200, 1000, 0},     // near the top: no further than the start
      {990, 200, 1000, 800},  // near the end: no further than the end
      {34, 200, 100, 0},      // everything fits
      {340, 201, 1000, 240},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CentredScrollY(c.rowY, c.view, c.content), c.scroll) << c.rowY << " " << c.view;
}

TEST(ChooserRules, DrivesAreListedByTypeWithTheirImage) {
  const int images[] = {0, 0, 1, 2, 3, 4, 5, 0};
  for (unsigned type = 0; type < 8; ++type) EXPECT_EQ(DriveImage(type), images[type]) << type;
}

TEST(ChooserRules, ATypedNameAddsItsFirstFolder) {
  struct Case {
    const char* typed;
    const char* name;
    bool nested;
  } cases[] = {
      {"Neu", "Neu", false},       {"Neu\\Daten", "Neu", true}, {"\\Neu\\", "Neu", false},
      {"Neu\\\\", "Neu", false},   {"", "", false},             {"\\\\", "", false},
      {"a b.c", "a b.c", false},
  };
  for (const Case& c : cases) {
    const NewFolderName folder = FirstFolderOf(c.typed);
    EXPECT_EQ(folder.name, c.name) << c.typed;
    EXPECT_EQ(folder.nested, c.nested) << c.typed;
  }
}

TEST(ChooserRules, CommandsAndKeys) {
  using A = ChooserAction;
  struct Case {
    int code, source;
    A action;
  } cases[] = {
      {1720, 0, A::Accept},         {13, ChooserTreeId, A::Accept},
      {13, ChooserOkId, A::Accept},  {13, ChooserCancelId, A::Cancel},
      {1715, 0, A::Cancel},         {27, ChooserTreeId, A::Cancel},
      {27, ChooserOkId, A::Cancel},  {1815, ChooserToolBarId, A::Refresh},
      {1815, 0, A::Refresh},        {116, ChooserTreeId, A::Refresh},
      {1830, ChooserToolBarId, A::AskNewFolder}, {45, ChooserTreeId, A::AskNewFolder},
      {1825, 0, A::AskDelete},      {46, ChooserTreeId, A::AskDelete},
      {ChooserTreeId, 46, A::AskDelete},         {1840, ChooserToolBarId, A::AskRename},
      {ChooserToolBarId, 1840, A::AskRename},    {ChooserToolBarId, ChooserToolBarId, A::None},
      {910, 1830, A::MakeFolder},   {910, 1840, A::RenameFolder},
      {910, 1825, A::None},         {915, 1825, A::DeleteFolder},
      {915, -1825, A::None},        {915, 1830, A::None},
      // The tree's selection notice and keys the chooser does not use.
      {ChooserTreeId, 845, A::None}, {'A', ChooserTreeId, A::None},
      {1805, 0, A::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooserActionFor(c.code, c.source), c.action) << c.code << ", " << c.source;
}

}  // namespace
