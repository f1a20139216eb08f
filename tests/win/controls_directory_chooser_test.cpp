// The directory chooser under Wine over real folders that each test makes in
// the prefix's drive C: under a name of its own, driven by real clicks and
// keys: the drives with their pictures, opening at a typed deep path (and at
// the nearest existing folder of one that is missing) with the row centred,
// folders read only when expanded, hidden and system folders listed and
// files not, the answer to the owner on "Ok" and Enter and none on
// "Abbrechen", Esc and the close button, creating, renaming and deleting
// folders through the toolbar, the keys and the context menu with the
// results read back from the disk, refreshing with F5, and failures reported
// with the tree left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls/caption_bar.h"
#include "controls/directory_chooser.h"
#include "controls/message_boxes.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"

namespace {

using Answer = std::pair<int, int>;

class OwnerWindow : public Dialog {
 public:
  std::vector<Answer> answers;
  void Command(int code, int source) override { answers.emplace_back(code, source); }
};

const DialogRecord OwnerTemplate[] = {
    {5400, 0, 0, 100, 80, 520, 420, ""},
    {0, CaptionBarKind, 4, 0, 0, 520, 20, "Besitzer"},
};

constexpr int SearchParameter = 5510;

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFolder(const std::string& path, DWORD attributes = 0) {
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  if (attributes) SetFileAttributesA(path.c_str(), attributes);
}

void MakeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

// The fixture's own clean-up, independent of the file layer under test.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string entry = path + "\\" + name;
      SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(entry);
      else
        DeleteFileA(entry.c_str());
    } while (FindNextFileA(search, &data));
    FindClose(search);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(path.c_str());
}

class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
    static int counter = 0;
    rootName = "Wahl" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    root = "C:\\" + rootName;
    MakeFolder(root);
    MakeFolder(root + "\\Alpha");
    MakeFolder(root + "\\Alpha\\Beta");
    MakeFolder(root + "\\Alpha\\Beta\\Gamma");
    MakeFolder(root + "\\Alpha\\Versteckt", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(root + "\\Alpha\\Systemordner", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(root + "\\Alpha\\notiz.txt");
    MakeFolder(root + "\\Zeta");

    BuildDialog(owner, OwnerTemplate, 2, WindowKind::Main);
    owner.host->ShowMain("Besitzer");
    SetForegroundWindow(owner.host->handle);
    chooser.Create();
    PumpFor(100);
  }
  void TearDown() override {
    ReleaseLeft();
    InputDialog.Close();
    ConfirmDialog.Close();
    if (chooser.tree.menu.IsOpen()) chooser.tree.menu.Close();
    chooser.Done();
    if (owner.host) {
      owner.Close();
      owner.Done();
    }
    TopWindow = nullptr;
    MainHandle = nullptr;
    if (!root.empty()) RemoveTree(root);
    MoveMouseTo(1200, 1000);
  }

  void Open(const std::string& path, int parameter = SearchParameter) {
    chooser.OpenAt(path.c_str());
    chooser.Show(&owner, parameter);
    PumpFor(150);
  }
  bool Shown() { return chooser.host && IsWindowVisible(chooser.host->handle); }

  // --- The tree on the screen ---
  DirectoryChooser::FolderTree& tree() { return chooser.tree; }
  std::string PathOf(std::int32_t index) {
    Text path;
    ItemPath(tree(), index, path);
    return path.c_str();
  }
  std::int32_t Find(const std::string& path) {
    for (std::int32_t i = 1; i <= tree().Count(); ++i)
      if (SameText(PathOf(i).c_str(), path.c_str())) return i;
    return 0;
  }
  std::vector<std::string> ChildNames(const std::string& path) {
    std::vector<std::string> names;
    const std::int32_t parent = Find(path);
    if (parent == 0) return names;
    for (std::int32_t i = parent + 1; i < tree().SubtreeEnd(parent); i = tree().SubtreeEnd(i))
      names.push_back(tree().Item(i)->name);
    return names;
  }
  std::vector<std::string> AllPaths() {
    std::vector<std::string> paths;
    for (std::int32_t i = 1; i <= tree().Count(); ++i)
      paths.push_back(PathOf(i) + (tree().IsVisible(i) ? "" : " (hidden)"));
    return paths;
  }
  int StateOf(const std::string& path) {
    const TreeItem* item = tree().Item(Find(path));
    return item ? item->state : -1;
  }
  POINT Screen(int innerX, int innerY) {
    RECT outer = {};
    GetWindowRect(chooser.host->handle, &outer);
    return POINT{outer.left + chooser.host->border + innerX, outer.top + chooser.host->border + innerY};
  }
  int RowTop(std::int32_t index) { return tree().y + tree().RowY(index) - tree().scrollY; }
  int ColumnLeft(int column) { return tree().x + column * TreeIndent - tree().scrollX; }
  POINT NamePoint(std::int32_t index) {
    return Screen(ColumnLeft(tree().Item(index)->Depth()) + TreeImageCellWidth + 6,
                  RowTop(index) + 8);
  }
  POINT SignPoint(std::int32_t index) {
    return Screen(ColumnLeft(tree().Item(index)->Depth() - 1) + 7, RowTop(index) + 8);
  }
  void ClickRow(const std::string& path) {
    const std::int32_t index = Find(path);
    ASSERT_NE(index, 0) << path;
    tree().ScrollRowIntoView(index);
    PumpFor(50);
    POINT at = NamePoint(index);
    ClickAt(at.x, at.y);
    PumpFor(50);
  }
  void ClickSign(const std::string& path) {
    const std::int32_t index = Find(path);
    ASSERT_NE(index, 0) << path;
    tree().ScrollRowIntoView(index);
    PumpFor(50);
    POINT at = SignPoint(index);
    ClickAt(at.x, at.y);
    PumpFor(100);
  }
  // The toolbar's buttons are 24 pixels high from its top, in table order.
  void ClickTool(int position) {
    View* bar = chooser.Child(ChooserToolBarId);
    ASSERT_NE(bar, nullptr);
    POINT at = Screen(bar->x + 12, bar->y + 24 * position + 12);
    ClickAt(at.x, at.y);
    PumpFor(150);
  }
  void ClickChild(Dialog& dialog, std::uint16_t id) {
    View* view = dialog.Child(id);
    ASSERT_NE(view, nullptr);
    RECT outer = {};
    GetWindowRect(dialog.host->handle, &outer);
    ClickAt(outer.left + dialog.host->border + view->x + view->width / 2,
            outer.top + dialog.host->border + view->y + view->height / 2);
    PumpFor(150);
  }
  // A right click on the name of a shown row opens the context menu.
  void RightClickRow(std::int32_t index) {
    POINT at = NamePoint(index);
    MoveMouseTo(at.x, at.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, input, sizeof input[0]);
    PumpFor(150);
    ASSERT_TRUE(tree().menu.IsOpen());
  }
  // Opens the tree's context menu on the selected row and clicks an entry
  // (0-based record of the table; the separator is 8 pixels high).
  void ChooseFromMenu(int record) {
    const std::int32_t index = tree().selected;
    ASSERT_NE(index, 0);
    RightClickRow(index);
    RECT menu = {};
    GetWindowRect(tree().menu.handle, &menu);
    int top = 0;
    for (int i = 0; i < record; ++i) top += MenuRowHeight(ChooserMenu[i]);
    ClickAt(menu.left + tree().menu.border + 60, menu.top + tree().menu.border + top + 10);
    PumpFor(150);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      SHORT scan = VkKeyScanA(c);
      TypeKey(std::uint8_t(scan & 0xFF), (scan & 0x100) ? VK_SHIFT : 0);
    }
  }
  // Replaces the input box's text and confirms it with Enter.
  void Reply(const std::string& text) {
    ASSERT_TRUE(InputDialog.Shown());
    TypeKey('A', VK_CONTROL);
    if (text.empty())
      TypeKey(VK_DELETE);
    else
      Type(text);
    TypeKey(VK_RETURN);
    PumpFor(150);
  }
  Colour NameBack(std::int32_t index) {
    POINT at = Screen(ColumnLeft(tree().Item(index)->Depth()) + TreeImageCellWidth + 1,
                      RowTop(index) + 1);
    return ScreenPixel(at.x, at.y);
  }
  bool Logged(const std::string& line) {
    return std::find(log.messages.begin(), log.messages.end(), line) != log.messages.end();
  }

  CaptureLog log;
  OwnerWindow owner;
  DirectoryChooser chooser;
  std::string rootName, root;
};

// --- Drives and opening -----------------------------------------------------------------

TEST_F(Chooser, ListsTheDrivesWithTheirPictures) {
  Open("");
  std::vector<std::pair<std::string, int>> expected;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = std::string(1, letter) + ":\\";
    UINT type = GetDriveTypeA(name.c_str());
    if (type > 1) expected.emplace_back(name, int(type) - 1);
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(tree().Count(), int(expected.size())) << "only drives, none read yet";
  EXPECT_EQ(tree().selected, 1);

  static const char* const pictures[] = {"save4", "harddiskbmp", "netdiskbmp", "laserdiskbmp",
                                         "ramdiskbmp"};
  POINT corner = Screen(tree().x, tree().y);
  ScreenArea area(corner.x, corner.y, tree().width, tree().height);
  for (std::int32_t i = 1; i <= tree().Count(); ++i) {
    SCOPED_TRACE(expected[i - 1].first);
    const TreeItem& item = *tree().Item(i);
    EXPECT_EQ(item.name, expected[i - 1].first);
    EXPECT_EQ(item.level, 1);
    EXPECT_EQ(item.state, TreeUnknown);
    // The picture in its cell right of the sign, centred in the row.
    const Image& picture = SkinImages.GetSkinImageOnWhite(pictures[expected[i - 1].second - 1]);
    const int cellWidth = std::max<int>(picture.Width(), TreeImageCellWidth);
    const int left = TreeIndent + (cellWidth - int(picture.Width())) / 2;
    const int top = RowTop(i) - tree().y + (TreeRowHeight - int(picture.Height())) / 2;
    int wrong = 0;
    for (int py = 0; py < int(picture.Height()); ++py)
      for (int px = 0; px < int(picture.Width()); ++px)
        wrong += area.At(left + px, top + py) != PixelToColour(picture.Pixel(px, py));
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Chooser, OpensAtADeepPathWithItsFoldersExpandedAndTheRowCentred) {
  // Enough folders beside Alpha that the content is taller than the view.
  for (int i = 0; i < 16; ++i) MakeFolder(root + "\\Alpha\\Beta\\Fill" + std::to_string(i));
  for (int i = 0; i < 16; ++i) MakeFolder(root + "\\Fill" + std::to_string(i));
  std::string typed = root + "\\ALPHA\\beta\\gamma";
  CharLowerA(typed.data());
  Open(typed);

  const std::string gamma = root + "\\Alpha\\Beta\\Gamma";
  ASSERT_EQ(PathOf(tree().selected), gamma);
  EXPECT_STREQ(chooser.SelectedPath(), gamma.c_str());
  for (const std::string& open : {std::string("C:\\"), root, root + "\\Alpha", root + "\\Alpha\\Beta"})
    EXPECT_EQ(StateOf(open), TreeExpanded) << open;
  EXPECT_EQ(StateOf(gamma), TreeUnknown);
  // Siblings on the way were not read.
  EXPECT_EQ(StateOf(root + "\\Zeta"), TreeUnknown);

  // The selected row's top lies half a view height below the view's top
  // (or as near as the content allows), painted in the focused selection
  // colours.
  ASSERT_GT(tree().contentHeight, tree().height);
  int visibleBefore = 0;
  for (std::int32_t i = 1; i < tree().selected; ++i) visibleBefore += tree().IsVisible(i);
  const int rowY = visibleBefore * TreeRowHeight;
  const int wantedScroll =
      std::clamp(rowY - tree().height / 2, 0, tree().contentHeight - tree().height);
  EXPECT_EQ(tree().scrollY, wantedScroll);
  EXPECT_EQ(FocusView, &tree());
  EXPECT_EQ(NameBack(tree().selected), BlueColour);
  POINT above = Screen(ColumnLeft(tree().SelectedItem()->Depth()) + TreeImageCellWidth + 1,
                       tree().y + rowY - wantedScroll - 1);
  EXPECT_NE(ScreenPixel(above.x, above.y), BlueColour);
}

TEST_F(Chooser, OpensAtTheNearestExistingFolder) {
  struct Case {
    std::string typed, selects;
  } cases[] = {
      {root + "\\Alpha\\Fehlt", root + "\\Alpha"},
      {root + "\\Alpha\\Fehlt\\Tiefer", root + "\\Alpha"},
      {root + "\\Alp", root + "\\Alpha"},
      {root + "\\Alpha\\", root + "\\Alpha"},
      {root + "\\Alpha\\B", root + "\\Alpha\\Beta"},
      {"C:\\", "C:\\"},
  };
  for (const Case& c : cases) {
    chooser.OpenAt(c.typed.c_str());
    EXPECT_STREQ(chooser.SelectedPath(), c.selects.c_str()) << c.typed;
  }
  // No drive of that name: the first drive.
  chooser.OpenAt("\\\\server\\share");
  EXPECT_EQ(tree().selected, 1);
  EXPECT_EQ(tree().Item(1)->level, 1);
}

TEST_F(Chooser, ReadsFoldersOnlyWhenExpandedWithHiddenAndSystemOnesAndNoFiles) {
  Open(root + "\\Alpha");
  // The opening reads the folders on the way, not those of the last one.
  EXPECT_EQ(StateOf(root + "\\Alpha"), TreeUnknown);
  EXPECT_EQ(ChildNames(root + "\\Alpha"), std::vector<std::string>{});
  TypeKey(VK_RIGHT);
  PumpFor(100);
  EXPECT_EQ(StateOf(root + "\\Alpha"), TreeExpanded);
  std::vector<std::string> children = ChildNames(root + "\\Alpha");
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"Beta", "Systemordner", "Versteckt"}));

  // Made after the opening: read when Beta is expanded, not before.
  MakeFolder(root + "\\Alpha\\Beta\\Spaet");
  EXPECT_EQ(StateOf(root + "\\Alpha\\Beta"), TreeUnknown);
  ClickSign(root + "\\Alpha\\Beta");
  EXPECT_EQ(StateOf(root + "\\Alpha\\Beta"), TreeExpanded);
  children = ChildNames(root + "\\Alpha\\Beta");
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"Gamma", "Spaet"}));

  // An empty folder becomes empty on expanding and stays so.
  ClickSign(root + "\\Alpha\\Beta\\Gamma");
  EXPECT_EQ(StateOf(root + "\\Alpha\\Beta\\Gamma"), TreeEmpty);
  EXPECT_EQ(ChildNames(root + "\\Alpha\\Beta\\Gamma"), std::vector<std::string>{});
}

// --- Answers ----------------------------------------------------------------------------

TEST_F(Chooser, OkAndEnterAnswerTheOwnerWithTheSelectedPath) {
  const std::string alpha = root + "\\Alpha";
  Open(alpha);
  EXPECT_FALSE(IsWindowEnabled(owner.host->handle));
  ClickChild(chooser, ChooserOkId);
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{DirectoryChooserId, SearchParameter}}));
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(IsWindowEnabled(owner.host->handle));
  // Without any change, the folder the opening selected.
  EXPECT_STREQ(chooser.SelectedPath(), alpha.c_str());

  owner.answers.clear();
  Open(alpha, 5520);
  ClickRow(root + "\\Zeta");
  ASSERT_EQ(FocusView, &tree());
  TypeKey(VK_RETURN);
  PumpFor(100);
  EXPECT_EQ(owner.answers, (std::vector<Answer>{{DirectoryChooserId, 5520}}));
  EXPECT_FALSE(Shown());
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Zeta").c_str());
}

TEST_F(Chooser, CancellingInEveryWaySendsNothing) {
  enum Way { CancelButton, Escape, CloseButton, AltF4, TabToCancelThenEnter };
  for (Way way : {CancelButton, Escape, CloseButton, AltF4, TabToCancelThenEnter}) {
    SCOPED_TRACE(int(way));
    Open(root);
    ASSERT_TRUE(Shown());
    switch (way) {
      case CancelButton: ClickChild(chooser, ChooserCancelId); break;
      case Escape: TypeKey(VK_ESCAPE); break;
      case CloseButton: {
        POINT at = Screen(chooser.width - 10, 10);
        ClickAt(at.x, at.y);
        break;
      }
      case AltF4: TypeKey(VK_F4, VK_MENU); break;
      case TabToCancelThenEnter:
        // Tree, Ok, Abbrechen.
        TypeKey(VK_TAB);
        TypeKey(VK_TAB);
        ASSERT_EQ(FocusView, chooser.Child(ChooserCancelId));
        TypeKey(VK_RETURN);
        break;
    }
    PumpFor(150);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(IsWindowEnabled(owner.host->handle));
    EXPECT_EQ(owner.answers, std::vector<Answer>{});
  }
}

// --- Create, rename, delete ---------------------------------------------------------------

TEST_F(Chooser, CreatesAFolderThroughTheToolbarAndTheInsertKey) {
  Open(root + "\\Alpha");
  TypeKey(VK_RIGHT);  // read Alpha: new rows go only into read folders
  PumpFor(100);
  ClickTool(1);  // "Verzeichnis erzeugen"
  ASSERT_TRUE(InputDialog.Shown());
  EXPECT_STREQ(InputDialog.ChildText(InputTitleId), "Verzeichnis erzeugen");
  EXPECT_STREQ(InputDialog.ChildText(InputFieldId), "");
  Reply("Neu");
  const std::string made = root + "\\Alpha\\Neu";
  EXPECT_TRUE(IsFolder(made));
  EXPECT_TRUE(Logged("Verzeichnis kreiert: " + made));
  // The first child of the folder, selected, and known to be empty.
  ASSERT_EQ(ChildNames(root + "\\Alpha").front(), "Neu");
  EXPECT_STREQ(chooser.SelectedPath(), made.c_str());
  EXPECT_EQ(StateOf(made), TreeEmpty);
  EXPECT_EQ(NameBack(tree().selected), BlueColour);

  // Insert in the tree asks the same; Esc makes nothing.
  TypeKey(VK_INSERT);
  PumpFor(150);
  ASSERT_TRUE(InputDialog.Shown());
  TypeKey(VK_ESCAPE);
  PumpFor(150);
  EXPECT_FALSE(InputDialog.Shown());
  EXPECT_EQ(ChildNames(made), std::vector<std::string>{});
  EXPECT_EQ(StateOf(made), TreeEmpty);

  // Inside the new folder: it opens with its first child.
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("Innen");
  EXPECT_TRUE(IsFolder(made + "\\Innen"));
  EXPECT_EQ(StateOf(made), TreeExpanded);
  EXPECT_STREQ(chooser.SelectedPath(), (made + "\\Innen").c_str());
  EXPECT_TRUE(Shown());
  EXPECT_EQ(owner.answers, std::vector<Answer>{});
}

TEST_F(Chooser, NewFoldersInClosedOrUnreadFoldersAndOddNames) {
  Open(root + "\\Alpha\\Beta");
  const std::string beta = root + "\\Alpha\\Beta";
  // Beta was never read: the folder is made, Beta is read with it and the
  // new row is shown selected.
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("Ungelesen");
  EXPECT_TRUE(IsFolder(beta + "\\Ungelesen"));
  EXPECT_EQ(StateOf(beta), TreeExpanded);
  std::vector<std::string> children = ChildNames(beta);
  std::sort(children.begin(), children.end());
  EXPECT_EQ(children, (std::vector<std::string>{"Gamma", "Ungelesen"}));
  EXPECT_STREQ(chooser.SelectedPath(), (beta + "\\Ungelesen").c_str());
  EXPECT_TRUE(tree().IsVisible(tree().selected));
  ClickRow(beta);

  // Collapsed: the new row is there, hidden, and shows when expanded.
  ClickSign(beta);
  ASSERT_EQ(StateOf(beta), TreeCollapsed);
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("Verdeckt");
  EXPECT_TRUE(IsFolder(beta + "\\Verdeckt"));
  const std::int32_t hidden = Find(beta + "\\Verdeckt");
  ASSERT_NE(hidden, 0);
  EXPECT_FALSE(tree().IsVisible(hidden));
  EXPECT_STREQ(chooser.SelectedPath(), beta.c_str());

  // A name that exists already adds no second row; it selects that one.
  const std::size_t rows = tree().Count();
  ClickRow(root + "\\Alpha");
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("beta");
  EXPECT_EQ(std::size_t(tree().Count()), rows);
  EXPECT_STREQ(chooser.SelectedPath(), beta.c_str());

  // A nested name adds its first folder, whose inside is read on expanding.
  ClickSign(root + "\\Zeta");
  ASSERT_EQ(StateOf(root + "\\Zeta"), TreeEmpty);
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("Neu\\Tief");
  EXPECT_TRUE(IsFolder(root + "\\Zeta\\Neu\\Tief"));
  EXPECT_EQ(ChildNames(root + "\\Zeta"), std::vector<std::string>{"Neu"});
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Zeta\\Neu").c_str());
  EXPECT_EQ(StateOf(root + "\\Zeta\\Neu"), TreeUnknown);
  TypeKey(VK_RIGHT);
  PumpFor(100);
  EXPECT_EQ(ChildNames(root + "\\Zeta\\Neu"), std::vector<std::string>{"Tief"});

  // An empty answer makes nothing.
  const std::vector<std::string> before = AllPaths();
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("");
  EXPECT_EQ(AllPaths(), before);
}

TEST_F(Chooser, RenamesAFolderOnDiskAndInTheTree) {
  Open(root + "\\Zeta");
  ClickTool(3);  // "Datei oder Verzeichnis umbenennen"
  ASSERT_TRUE(InputDialog.Shown());
  EXPECT_STREQ(InputDialog.ChildText(InputTitleId), "Datei oder Verzeichnis umbenennen");
  EXPECT_STREQ(InputDialog.ChildText(InputFieldId), "Zeta");
  Reply("Omega");
  EXPECT_FALSE(IsFolder(root + "\\Zeta"));
  EXPECT_TRUE(IsFolder(root + "\\Omega"));
  EXPECT_TRUE(Logged("Datei umbenannt: " + root + "\\Zeta ->-> Omega"));
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Omega").c_str());
  EXPECT_EQ(Find(root + "\\Zeta"), 0);
}

TEST_F(Chooser, DeletesAFolderAfterTheConfirmation) {
  MakeFile(root + "\\Alpha\\Beta\\Gamma\\inhalt.txt");
  Open(root + "\\Alpha\\Beta");
  const std::string beta = root + "\\Alpha\\Beta";
  TypeKey(VK_RIGHT);  // read Beta, so that its rows go with it
  PumpFor(100);
  ClickRow(beta);
  const std::vector<std::string> before = AllPaths();

  // Refusing in every way changes nothing.
  for (int way = 0; way < 3; ++way) {
    TypeKey(VK_DELETE);
    PumpFor(150);
    ASSERT_TRUE(ConfirmDialog.Shown());
    EXPECT_STREQ(ConfirmDialog.ChildText(ConfirmLabelId),
                 ("Wollen Sie das folgende Verzeichnis löschen\r\n" + beta).c_str());
    if (way == 0) ClickChild(ConfirmDialog, NoButtonId);
    if (way == 1) TypeKey(VK_ESCAPE);
    if (way == 2) {
      RECT outer = {};
      GetWindowRect(ConfirmDialog.host->handle, &outer);
      ClickAt(outer.right - 12, outer.top + 12);
    }
    PumpFor(150);
    EXPECT_FALSE(ConfirmDialog.Shown()) << way;
    EXPECT_TRUE(IsFolder(beta)) << way;
    EXPECT_EQ(AllPaths(), before) << way;
  }

  ClickTool(2);  // "Datei oder Verzeichnis löschen"
  ASSERT_TRUE(ConfirmDialog.Shown());
  ClickChild(ConfirmDialog, YesButtonId);
  EXPECT_FALSE(IsFolder(beta));
  EXPECT_TRUE(Logged("Verzeichnis gelöscht: " + beta));
  EXPECT_EQ(Find(beta), 0);
  EXPECT_EQ(Find(beta + "\\Gamma"), 0);
  EXPECT_NE(tree().SelectedItem(), nullptr);
  EXPECT_TRUE(Shown());

  // A drive is not offered for deletion.
  ClickRow("C:\\");
  TypeKey(VK_DELETE);
  PumpFor(150);
  EXPECT_FALSE(ConfirmDialog.Shown());
}

TEST_F(Chooser, FailuresAreReportedAndLeaveTheTree) {
  const std::string alpha = root + "\\Alpha";
  const std::string locked = root + "\\Gesperrt";
  MakeFolder(locked);
  MakeFile(locked + "\\offen.txt");
  Open(locked);
  TypeKey(VK_RIGHT);
  PumpFor(100);
  std::vector<std::string> before = AllPaths();

  // A folder that holds a file kept open cannot be emptied.
  HANDLE held = CreateFileA((locked + "\\offen.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  log.Clear();
  TypeKey(VK_DELETE);
  PumpFor(150);
  ASSERT_TRUE(ConfirmDialog.Shown());
  TypeKey('J', VK_SHIFT);
  PumpFor(150);
  CloseHandle(held);
  EXPECT_TRUE(IsFolder(locked));
  EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis NICHT gelöscht: " + locked});
  EXPECT_EQ(AllPaths(), before);
  EXPECT_STREQ(chooser.SelectedPath(), locked.c_str());

  // A new folder where a file of that name is.
  ClickSign(alpha);
  ClickRow(alpha);
  before = AllPaths();
  log.Clear();
  TypeKey(VK_INSERT);
  PumpFor(150);
  Reply("notiz.txt");
  EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis NICHT kreiert: " + alpha + "\\notiz.txt"});
  EXPECT_EQ(AllPaths(), before);

  // Renaming to a name that is taken.
  log.Clear();
  ClickRow(alpha + "\\Beta");
  const std::vector<std::string> stillBefore = AllPaths();
  ClickTool(3);
  Reply("Versteckt");
  EXPECT_EQ(log.messages, std::vector<std::string>{"Datei nicht umbenannt: " + alpha + "\\Beta"});
  EXPECT_TRUE(IsFolder(alpha + "\\Beta"));
  EXPECT_EQ(AllPaths(), stillBefore);
  EXPECT_STREQ(chooser.SelectedPath(), (alpha + "\\Beta").c_str());
}

// --- Refresh and the context menu -------------------------------------------------------------

TEST_F(Chooser, RefreshReadsTheTreeAgainAtTheSelectedFolder) {
  Open(root + "\\Alpha\\Beta");
  // Changed behind the chooser's back.
  MakeFolder(root + "\\Neu");
  RemoveTree(root + "\\Zeta");
  EXPECT_EQ(Find(root + "\\Neu"), 0);
  TypeKey(VK_F5);
  PumpFor(150);
  EXPECT_NE(Find(root + "\\Neu"), 0);
  EXPECT_EQ(Find(root + "\\Zeta"), 0);
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Alpha\\Beta").c_str());

  MakeFolder(root + "\\Neu2");
  ClickTool(0);  // "Daten aktualisieren"
  EXPECT_NE(Find(root + "\\Neu2"), 0);
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Alpha\\Beta").c_str());
  // Refreshing a selection whose folder went away opens at what is left.
  RemoveTree(root + "\\Alpha\\Beta");
  TypeKey(VK_F5);
  PumpFor(150);
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Alpha").c_str());
}

TEST_F(Chooser, TheContextMenuCommands) {
  Open(root + "\\Alpha");
  TypeKey(VK_RIGHT);
  PumpFor(100);
  ChooseFromMenu(0);  // "Verzeichnis erzeugen"
  EXPECT_FALSE(tree().menu.IsOpen());
  Reply("AusMenue");
  EXPECT_TRUE(IsFolder(root + "\\Alpha\\AusMenue"));
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Alpha\\AusMenue").c_str());

  ChooseFromMenu(2);  // "Datei oder Verzeichnis umbenennen"
  EXPECT_STREQ(InputDialog.ChildText(InputFieldId), "AusMenue");
  Reply("Umbenannt");
  EXPECT_TRUE(IsFolder(root + "\\Alpha\\Umbenannt"));
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Alpha\\Umbenannt").c_str());

  ChooseFromMenu(1);  // "Verzeichnis löschen"
  ASSERT_TRUE(ConfirmDialog.Shown());
  TypeKey('J', VK_SHIFT);
  PumpFor(150);
  EXPECT_FALSE(IsFolder(root + "\\Alpha\\Umbenannt"));
  EXPECT_EQ(Find(root + "\\Alpha\\Umbenannt"), 0);

  MakeFolder(root + "\\Spaet");
  ClickRow(root + "\\Zeta");
  ChooseFromMenu(4);  // "Daten aktualisieren", after the separator
  EXPECT_NE(Find(root + "\\Spaet"), 0);
  EXPECT_STREQ(chooser.SelectedPath(), (root + "\\Zeta").c_str());
  EXPECT_EQ(owner.answers, std::vector<Answer>{});
}

// --- Resizing ---------------------------------------------------------------------------------

// The picture after a user resize must be the one the window paints from
// scratch: no part of it may rely on pixels the platform kept (it keeps
// none, and they come back black).
TEST_F(Chooser, AResizeByTheGripOrTheLeftEdgeRepaintsTheWholeWindow) {
  Open(root + "\\Alpha");
  ASSERT_TRUE(Shown());
  auto inner = [&] {
    RECT outer = {};
    GetWindowRect(chooser.host->handle, &outer);
    const int b = chooser.host->border;
    return ScreenArea(outer.left + b, outer.top + b, outer.right - outer.left - 2 * b,
                      outer.bottom - outer.top - 2 * b);
  };
  // A black square of 4 x 4 pixels is never part of the chooser's picture
  // (text is thinner).
  auto blackSquares = [](const ScreenArea& area) {
    int found = 0;
    for (int y = 0; y + 4 <= area.height; y += 2)
      for (int x = 0; x + 4 <= area.width; x += 2) {
        bool black = true;
        for (int dy = 0; dy < 4 && black; ++dy)
          for (int dx = 0; dx < 4 && black; ++dx) black = area.At(x + dx, y + dy) == BlackColour;
        found += black;
      }
    return found;
  };
  auto repainted = [&] {
    RedrawWindow(chooser.host->handle, nullptr, nullptr, RDW_INVALIDATE);
    PumpFor(100);
    return inner();
  };
  struct Drag {
    const char* way;
    int fromX, fromY, toX, toY;
  };
  RECT outer = {};
  GetWindowRect(chooser.host->handle, &outer);
  View* grip = FindChildByKind(chooser, SizeGripKind);
  ASSERT_NE(grip, nullptr);
  const POINT gripAt = Screen(grip->x + 7, grip->y + 7);
  const Drag drags[] = {
      {"grip", gripAt.x, gripAt.y, gripAt.x + 140, gripAt.y + 90},
      {"left edge", outer.left, outer.top + 100, outer.left - 120, outer.top + 100},
      {"left edge back", outer.left - 120, outer.top + 100, outer.left - 40, outer.top + 100},
  };
  for (const Drag& drag : drags) {
    RECT before = {};
    GetWindowRect(chooser.host->handle, &before);
    DragFromTo(drag.fromX, drag.fromY, drag.toX, drag.toY, 6);
    PumpFor(150);
    RECT after = {};
    GetWindowRect(chooser.host->handle, &after);
    ASSERT_NE(after.right - after.left, before.right - before.left) << drag.way;
    const ScreenArea shown = inner();
    EXPECT_EQ(blackSquares(shown), 0) << drag.way;
    const ScreenArea fresh = repainted();
    ASSERT_EQ(shown.pixels.size(), fresh.pixels.size()) << drag.way;
    int differing = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) differing += shown.pixels[i] != fresh.pixels[i];
    EXPECT_EQ(differing, 0) << drag.way;
  }
}

TEST_F(Chooser, ARightClickSelectsItsRowAndTheMenuAndDeleteActOnIt) {
  MakeFolder(root + "\\Omega");
  Open(root + "\\Alpha");
  const std::string alpha = root + "\\Alpha", zeta = root + "\\Zeta", omega = root + "\\Omega";
  // The menu's "Verzeichnis löschen" on a row that was not selected.
  RightClickRow(Find(zeta));
  EXPECT_STREQ(chooser.SelectedPath(), zeta.c_str());
  RECT menu = {};
  GetWindowRect(tree().menu.handle, &menu);
  ClickAt(menu.left + tree().menu.border + 60,
          menu.top + tree().menu.border + MenuRowHeight(ChooserMenu[0]) + 10);
  PumpFor(150);
  ASSERT_TRUE(ConfirmDialog.Shown());
  EXPECT_STREQ(ConfirmDialog.ChildText(ConfirmLabelId),
               ("Wollen Sie das folgende Verzeichnis löschen\r\n" + zeta).c_str());
  TypeKey('J', VK_SHIFT);
  PumpFor(150);
  EXPECT_FALSE(IsFolder(zeta));
  EXPECT_TRUE(IsFolder(alpha));
  EXPECT_EQ(Find(zeta), 0);

  // Esc closes the menu; Delete then acts on the row that was right-clicked.
  ClickRow(alpha);
  RightClickRow(Find(omega));
  TypeKey(VK_ESCAPE);
  PumpFor(50);
  EXPECT_FALSE(tree().menu.IsOpen());
  TypeKey(VK_DELETE);
  PumpFor(150);
  ASSERT_TRUE(ConfirmDialog.Shown());
  TypeKey('J', VK_SHIFT);
  PumpFor(150);
  EXPECT_FALSE(IsFolder(omega));
  EXPECT_TRUE(IsFolder(alpha));
  EXPECT_TRUE(Logged("Verzeichnis gelöscht: " + omega));
}

}  // namespace
