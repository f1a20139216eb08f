// The tree view in a real dialog under Wine, driven by real input: rows with
// their indentation, signs and connector lines read back from the screen
// against the skin pictures, expanding and collapsing by a click on the sign,
// by a double click and by keys, children loaded lazily exactly once, the
// selection moved by keys with the view scrolling to keep it visible, the
// parent told of every change of the selection, the focus colours, the
// context menu on a right-button release and on Shift+F10, inserting a child
// by the state of its parent, and removing an item with its children.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/dialog.h"
#include "controls/tree_view.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"
#include "toolkit/draw_surface.h"

namespace {

constexpr std::uint16_t TreeId = 2035;
constexpr std::uint16_t FieldId = 2040;

const MenuItem TreeMenu[] = {
    {MenuEntry, "Verzeichnis erzeugen\tIns", 1830, 0, 0, "makedirbmp"},
    {MenuEntry, "Verzeichnis löschen\tDel", 1825, 0, 0, "deletebmp"},
    {MenuEntry, "Datei oder Verzeichnis umbenennen", 1840, 0, 0, "rename"},
    {MenuSeparator, nullptr, 0, 0, 0, nullptr},
    {MenuEntry, "Daten aktualisieren\tF5", 1815, 0, 0, "refresh"},
    {MenuEnd, nullptr, 0, 0, 0, nullptr},
};

const DialogRecord Template[] = {
    {900, 0, 0, 100, 100, 260, 260, ""},
    {TreeId, CustomKind, 12, 10, 10, 220, 204, ""},
    {FieldId, EditFieldKind, 0, 10, 228, 200, 17, ""},
};

// A tree whose owner knows the children of a few names, read on demand as
// the directory chooser reads folders.
class TestTree : public TreeView {
 public:
  std::vector<std::string> loads;

  void LoadChildren(std::int32_t index) override {
    const std::string name = Item(index)->name;
    loads.push_back(name);
    std::vector<TreeItemPtr> children;
    if (name == "D:\\") {
      children.push_back(MakeTreeItem(2, 6, TreeUnknown, "Alpha"));
      children.push_back(MakeTreeItem(2, 6, TreeEmpty, "Beta"));
      children.push_back(MakeTreeItem(2, 6, TreeEmpty, "Gamma"));
    }
    AddChildren(index, std::move(children));
  }
};

class TreeDialog : public Dialog {
 public:
  TestTree tree;
  std::vector<std::pair<int, int>> commands;

  View* CustomControl(const DialogRecord& record) override {
    if (record.id != TreeId) return nullptr;
    return tree.Create(record, this, TreeMenu);
  }
  void Command(int code, int source) override {
    commands.emplace_back(code, source);
    // Delete reaches the owner as every key the tree does not use.
    if (code == VK_DELETE && source == TreeId) tree.RemoveSelected();
  }
};

// How a row must look: its depth, its sign picture, and the cells of the
// columns left of the sign from column 0 ('|' a connector, '.' an empty cell).
struct RowLook {
  int depth;
  const char* sign;
  const char* columns;
};

class TreeViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
  }
  void TearDown() override {
    ReleaseLeft();
    if (tree().menu.IsOpen()) tree().menu.Close();
    if (dialog.host) {
      dialog.Close();
      dialog.Done();
    }
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  void Build() {
    BuildDialog(dialog, Template, 3, WindowKind::Dialog);
    tree().SetItemImage(2, &SkinImages.GetSkinImageOnWhite("harddiskbmp"));
    tree().SetItemImage(6, &SkinImages.GetSkinImageOnWhite("folderbmp"));
    dialog.Show();
    SetForegroundWindow(dialog.host->handle);
    PumpFor(150);
  }
  void Add(int depth, TreeItemState state, const char* name, bool hidden = false) {
    TreeItemPtr item = MakeTreeItem(depth, depth == 1 ? 2 : 6, state, name);
    if (hidden) item->level = std::int8_t(-depth);
    tree().AppendItem(std::move(item));
  }
  // C:\ with two folders (one expanded, one collapsed with a hidden child)
  // and D:\, whose folders have not been read.
  void BuildSample() {
    Build();
    Add(1, TreeExpanded, "C:\\");
    Add(2, TreeExpanded, "Programme");
    Add(3, TreeEmpty, "Daten");
    Add(3, TreeEmpty, "Hilfe");
    Add(2, TreeCollapsed, "Windows");
    Add(3, TreeEmpty, "System", true);
    Add(1, TreeUnknown, "D:\\");
    PumpFor(50);
  }
  TestTree& tree() { return dialog.tree; }
  std::int32_t Find(const char* name) {
    for (std::int32_t i = 1; i <= tree().Count(); ++i)
      if (tree().Item(i)->name == name) return i;
    return 0;
  }
  std::string SelectedName() {
    const TreeItem* item = tree().SelectedItem();
    return item ? item->name : "<none>";
  }
  int Notices() {
    int n = 0;
    for (const auto& [code, source] : dialog.commands)
      n += code == TreeId && source == TreeSelectionChanged;
    return n;
  }

  POINT Screen(int innerX, int innerY) {
    RECT outer = {};
    GetWindowRect(dialog.host->handle, &outer);
    return POINT{outer.left + dialog.host->border + innerX, outer.top + dialog.host->border + innerY};
  }
  // Inner coordinates of the top-left corner of the row shown at position
  // row (0 for the first row of the content) and of column col there.
  int RowTop(int row) { return tree().y + row * TreeRowHeight - tree().scrollY; }
  int ColumnLeft(int column) { return tree().x + column * TreeIndent - tree().scrollX; }
  // The visible position of an item, counted on the items' levels.
  int RowOf(const char* name) {
    int row = 0;
    for (std::int32_t i = 1; i < Find(name); ++i) row += tree().Item(i)->Visible();
    return row;
  }
  POINT SignPoint(const char* name) {
    const int depth = tree().Item(Find(name))->Depth();
    return Screen(ColumnLeft(depth - 1) + 7, RowTop(RowOf(name)) + 8);
  }
  POINT NamePoint(const char* name) {
    const int depth = tree().Item(Find(name))->Depth();
    return Screen(ColumnLeft(depth) + TreeImageCellWidth + 6, RowTop(RowOf(name)) + 8);
  }
  void ClickName(const char* name) {
    POINT at = NamePoint(name);
    ClickAt(at.x, at.y);
  }
  void ClickSign(const char* name) {
    POINT at = SignPoint(name);
    ClickAt(at.x, at.y);
  }
  void DoubleClickAt(POINT at) {
    MoveMouseTo(at.x, at.y);
    PressLeft();
    ReleaseLeft();
    PressLeft();
    ReleaseLeft();
  }

  ScreenArea CaptureTree() {
    POINT at = Screen(tree().x, tree().y);
    return ScreenArea(at.x, at.y, tree().width, tree().height);
  }
  // Pixels of a 15 x 17 cell that differ from the skin picture.
  int CellMismatches(const ScreenArea& area, int innerX, int innerY, const char* name) {
    const Image& image = SkinImages.GetSkinImageOnWhite(name);
    int wrong = 0;
    for (int iy = 0; iy < TreeRowHeight; ++iy)
      for (int ix = 0; ix < TreeIndent; ++ix) {
        const int ax = innerX - tree().x + ix, ay = innerY - tree().y + iy;
        if (ax < 0 || ay < 0 || ax >= area.width || ay >= area.height) continue;
        if (area.At(ax, ay) != PixelToColour(image.Pixel(ix, iy))) ++wrong;
      }
    return wrong;
  }
  // The rows from the top of the content show exactly these looks, and what
  // follows them in the view is white.
  void ExpectRows(const std::vector<RowLook>& looks) {
    ScreenArea area = CaptureTree();
    for (std::size_t row = 0; row < looks.size(); ++row) {
      const RowLook& look = looks[row];
      SCOPED_TRACE("row " + std::to_string(row));
      const int top = RowTop(int(row));
      EXPECT_EQ(CellMismatches(area, ColumnLeft(look.depth - 1), top, look.sign), 0) << look.sign;
      for (int column = 0; column < look.depth - 1; ++column)
        EXPECT_EQ(CellMismatches(area, ColumnLeft(column), top,
                                 look.columns[column] == '|' ? "vertlinebmp" : "nothingbmp"),
                  0)
            << "column " << column;
      // The name is drawn right of the item's image.
      int ink = 0;
      const int nameLeft = ColumnLeft(look.depth) + TreeImageCellWidth + 2 - tree().x;
      for (int ay = top - tree().y; ay < top - tree().y + TreeRowHeight; ++ay)
        for (int ax = nameLeft; ax < std::min(nameLeft + 30, area.width); ++ax)
          if (ay >= 0 && ay < area.height) ink += Grey(area.At(ax, ay)) < 128;
      EXPECT_GT(ink, 5) << "no name";
    }
    int stray = 0;
    for (int ay = RowTop(int(looks.size())) - tree().y; ay < area.height; ++ay)
      for (int ax = 0; ax < area.width; ++ax)
        if (ay >= 0) stray += area.At(ax, ay) != WhiteColour;
    EXPECT_EQ(stray, 0) << "below the last row";
  }
  // The background of the name box of an item's row.
  Colour NameBack(const char* name) {
    const int depth = tree().Item(Find(name))->Depth();
    POINT at = Screen(ColumnLeft(depth) + TreeImageCellWidth, RowTop(RowOf(name)) + 1);
    return ScreenPixel(at.x, at.y);
  }

  TreeDialog dialog;
};

const std::vector<RowLook> SampleRows = {
    {1, "minussign1", ""},     {2, "minussign1", "|"},  {3, "emptysign1", "||"},
    {3, "emptysign2", "||"},   {2, "plussign2", "|"},   {1, "unkownsign2", ""},
};

TEST_F(TreeViews, RowsShowIndentationSignsConnectorsAndTheSelectionColours) {
  BuildSample();
  ExpectRows(SampleRows);
  EXPECT_EQ(tree().selected, 0);

  ClickName("Daten");
  EXPECT_EQ(SelectedName(), "Daten");
  EXPECT_EQ(FocusView, &tree());
  EXPECT_EQ(Notices(), 1);
  EXPECT_EQ(NameBack("Daten"), BlueColour);
  EXPECT_EQ(NameBack("Hilfe"), WhiteColour);
  // A press on the selected row changes nothing and tells nobody.
  ClickName("Daten");
  EXPECT_EQ(Notices(), 1);

  // Without the focus the selection is light blue.
  POINT field = Screen(100, 236);
  ClickAt(field.x, field.y);
  ASSERT_NE(FocusView, &tree());
  EXPECT_EQ(NameBack("Daten"), LightBlueColour);
  ExpectRows(SampleRows);
}

TEST_F(TreeViews, AClickOnTheSignSelectsAndTogglesAndChildrenAreLoadedOnce) {
  BuildSample();
  ClickSign("D:\\");
  EXPECT_EQ(SelectedName(), "D:\\");
  EXPECT_EQ(Notices(), 1);
  ASSERT_EQ(tree().loads, std::vector<std::string>{"D:\\"});
  std::vector<RowLook> opened = SampleRows;
  opened.back() = {1, "minussign2", ""};
  opened.push_back({2, "unkownsign1", "."});
  opened.push_back({2, "emptysign1", "."});
  opened.push_back({2, "emptysign2", "."});
  ExpectRows(opened);

  // Closing and opening again reads nothing more.
  ClickSign("D:\\");
  std::vector<RowLook> closed = SampleRows;
  closed.back() = {1, "plussign2", ""};
  ExpectRows(closed);
  ClickSign("D:\\");
  ExpectRows(opened);
  EXPECT_EQ(tree().loads.size(), 1u);
  EXPECT_EQ(Notices(), 1);

  // A folder whose reading finds nothing shows the empty sign, and further
  // clicks on it do nothing.
  ClickSign("Alpha");
  EXPECT_EQ(tree().loads, (std::vector<std::string>{"D:\\", "Alpha"}));
  opened[6] = {2, "emptysign1", "."};
  ExpectRows(opened);
  ClickSign("Alpha");
  ExpectRows(opened);
  EXPECT_EQ(tree().loads.size(), 2u);

  // Collapsing C:\ hides its three visible descendants and keeps the hidden
  // one hidden; opening it brings back exactly the rows it had.
  ClickSign("C:\\");
  ExpectRows({{1, "plussign1", ""}, {1, "minussign2", ""}, {2, "emptysign1", "."},
              {2, "emptysign1", "."}, {2, "emptysign2", "."}});
  ClickSign("C:\\");
  ExpectRows(opened);
}

TEST_F(TreeViews, ADoubleClickOnANameTogglesTheItem) {
  BuildSample();
  DoubleClickAt(NamePoint("Windows"));
  EXPECT_EQ(SelectedName(), "Windows");
  std::vector<RowLook> opened = SampleRows;
  opened[4] = {2, "minussign2", "|"};
  opened.insert(opened.begin() + 5, RowLook{3, "emptysign2", "|."});
  ExpectRows(opened);
  DoubleClickAt(NamePoint("Windows"));
  ExpectRows(SampleRows);
  // On the sign each of the two presses toggles: the item ends as it was.
  DoubleClickAt(SignPoint("Windows"));
  ExpectRows(SampleRows);
  EXPECT_EQ(Notices(), 1);
}

TEST_F(TreeViews, KeysExpandCollapseAndMoveTheSelection) {
  BuildSample();
  ClickName("C:\\");
  ASSERT_EQ(FocusView, &tree());
  EXPECT_EQ(Notices(), 1);

  // Up on the first item changes nothing and tells nobody.
  TypeKey(VK_UP);
  EXPECT_EQ(SelectedName(), "C:\\");
  EXPECT_EQ(Notices(), 1);

  // Right on an expanded item goes down; Left collapses it, then goes up.
  TypeKey(VK_RIGHT);
  EXPECT_EQ(SelectedName(), "Programme");
  EXPECT_EQ(Notices(), 2);
  TypeKey(VK_LEFT);
  EXPECT_EQ(SelectedName(), "Programme");
  ExpectRows({{1, "minussign1", ""}, {2, "plussign1", "|"}, {2, "plussign2", "|"},
              {1, "unkownsign2", ""}});
  TypeKey(VK_LEFT);
  EXPECT_EQ(SelectedName(), "C:\\");
  EXPECT_EQ(Notices(), 3);
  // Right on a collapsed item expands it and keeps the selection.
  TypeKey(VK_DOWN);
  TypeKey(VK_RIGHT);
  EXPECT_EQ(SelectedName(), "Programme");
  ExpectRows(SampleRows);
  // Space toggles either way.
  TypeKey(VK_SPACE);
  TypeKey(VK_SPACE);
  ExpectRows(SampleRows);
  EXPECT_EQ(Notices(), 4);

  // Right on an item whose children were never read loads them.
  TypeKey(VK_END);
  EXPECT_EQ(SelectedName(), "D:\\");
  TypeKey(VK_RIGHT);
  EXPECT_EQ(tree().loads, std::vector<std::string>{"D:\\"});
  EXPECT_EQ(SelectedName(), "D:\\");
  TypeKey(VK_END);
  EXPECT_EQ(SelectedName(), "Gamma");
  const int before = Notices();
  // Down on the last item changes nothing and tells nobody.
  TypeKey(VK_DOWN);
  EXPECT_EQ(SelectedName(), "Gamma");
  EXPECT_EQ(Notices(), before);
  EXPECT_EQ(NameBack("Gamma"), BlueColour);
  // Home goes back to the first item.
  TypeKey(VK_HOME);
  EXPECT_EQ(SelectedName(), "C:\\");
  EXPECT_EQ(Notices(), before + 1);
  // Keys the tree does not use go to its parent.
  TypeKey(VK_F5);
  ASSERT_FALSE(dialog.commands.empty());
  EXPECT_EQ(dialog.commands.back(), std::make_pair(int(VK_F5), int(TreeId)));
}

TEST_F(TreeViews, KeyMovesScrollTheViewToKeepTheSelectionVisible) {
  Build();
  for (int i = 1; i <= 30; ++i) Add(1, TreeEmpty, ("Ordner " + std::to_string(i)).c_str());
  PumpFor(50);
  ClickName("Ordner 1");
  ASSERT_EQ(SelectedName(), "Ordner 1");
  // The rows no longer fit: the vertical bar takes 15 pixels of the width.
  ASSERT_EQ(tree().width, 220 - ScrollBarSize);
  const int viewHeight = tree().height;
  const int lastRowTop = viewHeight - TreeRowHeight;

  struct Step {
    std::uint8_t key;
    const char* selected;
    int scrollY;  // -1: the selected row is the bottom row of the view
  };
  // Page moves add 17 per row to 34 while the sum stays within 204: ten rows.
  const Step steps[] = {
      {VK_NEXT, "Ordner 11", 0},
      {VK_NEXT, "Ordner 21", -1},
      {VK_DOWN, "Ordner 22", -1},
      {VK_END, "Ordner 30", 30 * TreeRowHeight - 204},
      {VK_PRIOR, "Ordner 20", 30 * TreeRowHeight - 204},
      {VK_PRIOR, "Ordner 10", 9 * TreeRowHeight},  // above the top: the top row
      {VK_UP, "Ordner 9", 8 * TreeRowHeight},
      {VK_HOME, "Ordner 1", 0},
  };
  int notices = Notices();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.selected);
    TypeKey(step.key);
    EXPECT_EQ(SelectedName(), step.selected);
    EXPECT_EQ(Notices(), ++notices);
    const int row = RowOf(step.selected);
    const int expected = step.scrollY < 0 ? (row + 1) * TreeRowHeight - viewHeight : step.scrollY;
    EXPECT_EQ(tree().scrollY, expected);
    // The selected row is painted where it must be, wholly in the view.
    const int top = RowTop(row) - tree().y;
    EXPECT_GE(top, 0);
    EXPECT_LE(top, lastRowTop);
    EXPECT_EQ(NameBack(step.selected), BlueColour);
  }
  // Shift with the arrows scrolls without moving the selection.
  TypeKey(VK_DOWN, VK_SHIFT);
  TypeKey(VK_DOWN, VK_SHIFT);
  EXPECT_EQ(tree().scrollY, 2 * TreeRowHeight);
  EXPECT_EQ(SelectedName(), "Ordner 1");
  EXPECT_EQ(Notices(), notices);
  ScreenArea area = CaptureTree();
  // "Ordner 3" is the top row now, its sign cell at the view's top.
  EXPECT_EQ(CellMismatches(area, ColumnLeft(0), tree().y, "emptysign1"), 0);
  TypeKey(VK_UP, VK_SHIFT);
  EXPECT_EQ(tree().scrollY, TreeRowHeight);
}

TEST_F(TreeViews, TheBarsAndShiftScrollByTheFontsLineAndCharacter) {
  Build();
  for (int i = 1; i <= 20; ++i) Add(1, TreeEmpty, ("Ordner " + std::to_string(i)).c_str());
  Add(1, TreeExpanded, "Lang");
  Add(2, TreeEmpty, "Ein sehr langer Name eines Ordners, breiter als der Baum");
  PumpFor(50);
  ASSERT_EQ(tree().width, 220 - ScrollBarSize);
  ASSERT_EQ(tree().height, 204 - ScrollBarSize);
  ClickName("Ordner 1");

  // A click on the vertical bar's down arrow: one line of the normal font.
  POINT down = Screen(tree().x + tree().width + 7, tree().y + tree().height - 7);
  ClickAt(down.x, down.y);
  EXPECT_EQ(tree().scrollY, NormalFont.lineHeight);
  EXPECT_EQ(SelectedName(), "Ordner 1");

  // Shift+Right and Shift+Left: the average character width; the rows move
  // with the content.
  TypeKey(VK_HOME);
  ClickName("Ordner 1");
  ASSERT_EQ(tree().scrollY, 0);
  TypeKey(VK_RIGHT, VK_SHIFT);
  TypeKey(VK_RIGHT, VK_SHIFT);
  ASSERT_EQ(tree().scrollX, 2 * NormalFont.averageWidth);
  ScreenArea area = CaptureTree();
  EXPECT_EQ(CellMismatches(area, ColumnLeft(0), RowTop(0), "emptysign1"), 0);
  TypeKey(VK_LEFT, VK_SHIFT);
  EXPECT_EQ(tree().scrollX, NormalFont.averageWidth);
  EXPECT_EQ(SelectedName(), "Ordner 1");

  // Collapsing the folder whose child is the widest row narrows the content
  // to the rows that stay: the horizontal bar goes and the view is whole
  // again.
  TypeKey(VK_END);
  TypeKey(VK_LEFT);  // the long name has no children: up to its folder
  ASSERT_EQ(SelectedName(), "Lang");
  TypeKey(VK_LEFT);
  EXPECT_EQ(tree().Item(Find("Lang"))->state, TreeCollapsed);
  EXPECT_EQ(tree().height, 204);
  EXPECT_EQ(tree().scrollX, 0);
  EXPECT_EQ(NameBack("Lang"), BlueColour);
}

TEST_F(TreeViews, TheContextMenuOpensOnReleaseAndOnShiftF10) {
  BuildSample();
  ClickName("Programme");
  POINT at = NamePoint("Hilfe");
  MoveMouseTo(at.x, at.y);
  RightButton(true);
  EXPECT_FALSE(tree().menu.IsOpen());
  // The right press selects the row under it, so that the menu acts on it.
  EXPECT_EQ(SelectedName(), "Hilfe");
  RightButton(false);
  ASSERT_TRUE(tree().menu.IsOpen());
  RECT menu = {};
  GetWindowRect(tree().menu.handle, &menu);
  EXPECT_EQ(menu.left, at.x);
  EXPECT_EQ(menu.top, at.y);
  // Four entries and a separator.
  EXPECT_EQ(menu.bottom - menu.top, 88 + 2 * tree().menu.border);
  EXPECT_EQ(SelectedName(), "Hilfe");
  TypeKey(VK_ESCAPE);
  EXPECT_FALSE(tree().menu.IsOpen());
  // The next opening starts without a highlight and away from the pointer.
  tree().menu.selected = 0;
  MoveMouseTo(1200, 1000);

  // Shift+F10 opens it at the tree's top-left corner; while it is open the
  // keys are the menu's, and its command reaches the owner.
  TypeKey(VK_F10, VK_SHIFT);
  ASSERT_TRUE(tree().menu.IsOpen());
  GetWindowRect(tree().menu.handle, &menu);
  POINT corner = Screen(tree().x, tree().y);
  EXPECT_EQ(menu.left, corner.x);
  EXPECT_EQ(menu.top, corner.y);
  dialog.commands.clear();
  TypeKey(VK_DOWN);
  TypeKey(VK_DOWN);
  TypeKey(VK_RETURN);
  EXPECT_FALSE(tree().menu.IsOpen());
  EXPECT_EQ(SelectedName(), "Hilfe");
  ASSERT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(dialog.commands[0], std::make_pair(1825, 0));
}

TEST_F(TreeViews, InsertedChildrenFollowTheStateOfTheirParent) {
  BuildSample();
  ClickName("C:\\");
  const int notices = Notices();

  // Expanded parent: the new first child is shown and selected.
  EXPECT_TRUE(tree().InsertChild(Find("C:\\"), MakeTreeItem(2, 6, TreeEmpty, "Neu")));
  PumpFor(50);
  EXPECT_EQ(SelectedName(), "Neu");
  EXPECT_EQ(Notices(), notices + 1);
  std::vector<RowLook> rows = SampleRows;
  rows.insert(rows.begin() + 1, RowLook{2, "emptysign1", "|"});
  ExpectRows(rows);
  EXPECT_EQ(NameBack("Neu"), BlueColour);

  // Empty parent: it becomes expanded with the child below it.
  EXPECT_TRUE(tree().InsertChild(Find("Hilfe"), MakeTreeItem(4, 6, TreeEmpty, "Tief")));
  PumpFor(50);
  EXPECT_EQ(SelectedName(), "Tief");
  EXPECT_EQ(Notices(), notices + 2);
  rows[4] = {3, "minussign2", "||"};
  rows.insert(rows.begin() + 5, RowLook{4, "emptysign2", "||."});
  ExpectRows(rows);

  // Collapsed parent: inserted hidden; nothing on screen or in the
  // selection changes until the parent is opened.
  EXPECT_TRUE(tree().InsertChild(Find("Windows"), MakeTreeItem(3, 6, TreeEmpty, "Zuerst")));
  PumpFor(50);
  EXPECT_EQ(SelectedName(), "Tief");
  EXPECT_EQ(Notices(), notices + 2);
  ExpectRows(rows);
  ClickSign("Windows");
  EXPECT_EQ(tree().Item(Find("Windows") + 1)->name, "Zuerst");
  EXPECT_EQ(tree().Item(Find("Windows") + 2)->name, "System");
  rows[6] = {2, "minussign2", "|"};
  rows.insert(rows.begin() + 7, RowLook{3, "emptysign1", "|."});
  rows.insert(rows.begin() + 8, RowLook{3, "emptysign2", "|."});
  ExpectRows(rows);

  // Never read: not inserted; the children appear when it is loaded.
  const std::int32_t count = tree().Count();
  EXPECT_FALSE(tree().InsertChild(Find("D:\\"), MakeTreeItem(2, 6, TreeEmpty, "Nie")));
  EXPECT_EQ(tree().Count(), count);
  EXPECT_EQ(Find("Nie"), 0);
  ClickSign("D:\\");
  EXPECT_EQ(tree().Count(), count + 3);
  EXPECT_EQ(tree().Item(Find("D:\\") + 1)->name, "Alpha");
}

TEST_F(TreeViews, RemovingAnItemTakesItsChildrenAndMovesTheSelection) {
  BuildSample();
  ClickName("Programme");
  const int notices = Notices();
  // Delete goes to the owner, which removes the selected folder.
  TypeKey(VK_DELETE);
  EXPECT_EQ(Find("Programme"), 0);
  EXPECT_EQ(Find("Daten"), 0);
  EXPECT_EQ(Find("Hilfe"), 0);
  EXPECT_EQ(SelectedName(), "Windows");
  EXPECT_EQ(Notices(), notices + 1);
  ExpectRows({{1, "minussign1", ""}, {2, "plussign2", "|"}, {1, "unkownsign2", ""}});
  EXPECT_EQ(NameBack("Windows"), BlueColour);

  // The last item goes: the item above it is selected, not the hidden child
  // of the collapsed folder that is now last in the list.
  ClickName("D:\\");
  TypeKey(VK_DELETE);
  EXPECT_EQ(SelectedName(), "Windows");
  ExpectRows({{1, "minussign2", ""}, {2, "plussign2", "."}});
  EXPECT_EQ(NameBack("Windows"), BlueColour);
}

}  // namespace
