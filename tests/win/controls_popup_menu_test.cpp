// The popup menu in real windows under Wine, driven by real input: opening
// at the pointer and staying on the screen, the highlight under the pointer,
// choosing by click and by keys, separators, closing by Esc, a right press
// on it, a press of either button elsewhere or the program's deactivation,
// and the keys that go to it while another window of the program has them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/windows_api.h"
#include "controls/popup_menu.h"
#include "images/skin_image_table.h"
#include "support/ui_input.h"
#include "toolkit/view.h"

namespace {

const MenuItem ListItems[] = {
    {MenuEntry, "Alles markieren\tCtrl+A", 1745, 0, 0, "selectallbmp"},
    {MenuEntry, "Markierung aufheben", 1750, 0, 0, "unselectall"},
    {MenuEntry, "Kopiere ausgewählten Text", 1735, 0, 0, "copybmp"},
    {MenuEntry, "Mitteilungen löschen", 1010, 0, 0, "deletebmp"},
    {MenuEnd, nullptr, 0, 0, 0, nullptr},
};
const MenuItem TreeItems[] = {
    {MenuEntry, "Verzeichnis erzeugen\tIns", 1830, 0, 0, "makedirbmp"},
    {MenuEntry, "Verzeichnis löschen\tDel", 1825, 0, 0, "deletebmp"},
    {MenuEntry, "Datei oder Verzeichnis umbenennen", 1840, 0, 0, "rename"},
    {MenuSeparator, nullptr, 0, 0, 0, nullptr},
    {MenuEntry, "Daten aktualisieren\tF5", 1815, 0, 0, "refresh"},
    {MenuEnd, nullptr, 0, 0, 0, nullptr},
};

// The menu's owner: opens its menu on a right-button release at the pointer
// and records the commands it receives, with whether the menu was still open.
class OwnerView : public View {
 public:
  PopupMenu menu;
  std::vector<std::pair<int, int>> commands;
  bool menuOpenAtCommand = false;

  void Paint() override {
    SetBackColour(Host()->surface, WhiteColour);
    FillRect(Host()->surface, x, y, x + width, y + height);
  }
  void RightUp(int px, int py) override { menu.ShowAt(px, py); }
  void Command(int code, int source) override {
    commands.emplace_back(code, source);
    menuOpenAtCommand = menu.IsOpen();
  }
};

void RightClickAt(int x, int y) {
  MoveMouseTo(x, y);
  RightButton(true);
  RightButton(false);
}

class PopupMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartToolkitForTests();
    ASSERT_TRUE(OpenDefaultSkinForTests());
  }

  void SetUp() override {
    DialogRecord window{0, 0, 0, 100, 100, 400, 300, ""};
    InitGroup(root, window, nullptr);
    AttachWindow(root, window, WindowKind::Main);
    host = root.host;
    DialogRecord record{5405, 9, 0, 20, 20, 200, 150, ""};
    InitView(owner, record, &root);
    owner.enabled = 1;
    // A member of the test, which the group does not free.
    root.Append(&owner);
  }
  void TearDown() override {
    ReleaseLeft();
    owner.menu.Close();
    root.Close();
    root.Done();
    TopWindow = nullptr;
    MainHandle = nullptr;
    MoveMouseTo(1200, 1000);
  }

  void Show(const MenuItem* items) {
    owner.menu.Init(items, &owner);
    host->ShowMain("popup menus");
    SetForegroundWindow(host->handle);
    PumpFor(100);
  }
  int ScreenX(int innerX) { return host->x + host->border + innerX; }
  int ScreenY(int innerY) { return host->y + host->border + innerY; }
  // Opens the menu by a right click at an inner point of the owner's window.
  void OpenAt(int innerX, int innerY) {
    RightClickAt(ScreenX(innerX), ScreenY(innerY));
    PumpFor(50);
    ASSERT_TRUE(owner.menu.IsOpen());
  }
  RECT MenuRect() {
    RECT rect = {};
    GetWindowRect(owner.menu.handle, &rect);
    return rect;
  }
  // Screen position of an inner point of the menu.
  int MenuX(int innerX) { return MenuRect().left + 2 + innerX; }
  int MenuY(int innerY) { return MenuRect().top + 2 + innerY; }
  Colour MenuPixel(int innerX, int innerY) { return ScreenPixel(MenuX(innerX), MenuY(innerY)); }
  int InnerWidth() { return owner.menu.width - 4; }

  Group root;
  ViewHost* host = nullptr;
  OwnerView owner;
};

TEST_F(PopupMenus, OpensAtThePointerAndStaysOnTheScreen) {
  Show(ListItems);
  OpenAt(50, 60);
  RECT rect = MenuRect();
  EXPECT_EQ(rect.left, ScreenX(50));
  EXPECT_EQ(rect.top, ScreenY(60));
  EXPECT_EQ(rect.bottom - rect.top, 80 + 4);
  int widest = TextWidth(NormalFont, "Kopiere ausgewählten Text");
  widest = std::max(widest, TextWidth(NormalFont, "Alles markieren\tCtrl+A"));
  EXPECT_EQ(rect.right - rect.left, widest + 46 + 4);

  // Near the bottom-right corner it moves up and left so that it fits.
  owner.menu.ShowAt(ScreenWidth - ScreenX(0) - 10, ScreenHeight - ScreenY(0) - 10);
  PumpFor(50);
  rect = MenuRect();
  EXPECT_EQ(rect.right, ScreenWidth);
  EXPECT_EQ(rect.bottom, ScreenHeight);
  // Left of and above the screen it is not corrected.
  owner.menu.ShowAt(-200, -150);
  PumpFor(50);
  rect = MenuRect();
  EXPECT_EQ(rect.left, ScreenX(-200));
  EXPECT_EQ(rect.top, ScreenY(-150));
  // Reopening left one menu window on the screen.
  int menus = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM count) {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (lstrcmpA(name, "MyTool") == 0 && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      LPARAM(&menus));
  EXPECT_EQ(menus, 1);
}

TEST_F(PopupMenus, TheTreeMenuIsFourEntriesAndASeparatorHigh) {
  Show(TreeItems);
  OpenAt(50, 60);
  RECT rect = MenuRect();
  EXPECT_EQ(rect.bottom - rect.top, 88 + 4);
  // The separator: white with a grey line 3 pixels down from its top (60).
  EXPECT_EQ(MenuPixel(40, 62), WhiteColour);
  EXPECT_EQ(MenuPixel(40, 63), GreyColour);
  EXPECT_EQ(MenuPixel(29, 63), WhiteColour);
  EXPECT_EQ(MenuPixel(10, 63), BackgroundColour);
}

TEST_F(PopupMenus, ThePointerHighlightsTheEntryUnderIt) {
  Show(ListItems);
  OpenAt(50, 60);
  const int right = InnerWidth() - 1;
  EXPECT_EQ(MenuPixel(right, 30), WhiteColour);
  MoveMouseTo(MenuX(100), MenuY(30));
  EXPECT_EQ(owner.menu.selected, 2);
  PumpFor(50);
  EXPECT_EQ(MenuPixel(right, 30), LightBlueColour);
  EXPECT_EQ(MenuPixel(29, 21), LightBlueColour);
  EXPECT_EQ(MenuPixel(right, 10), WhiteColour);
  // The image column stays grey with each entry's picture in it.
  EXPECT_EQ(MenuPixel(2, 30), BackgroundColour);
  const Image& picture = SkinImages.GetSkinImage("unselectall");
  ASSERT_GT(picture.Width(), 1);
  int wrong = 0;
  for (int iy = 0; iy < picture.Height(); ++iy)
    for (int ix = 0; ix < picture.Width(); ++ix)
      wrong += MenuPixel(6 + ix, 22 + iy) != PixelToColour(picture.Pixel(ix, iy));
  EXPECT_EQ(wrong, 0);

  MoveMouseTo(MenuX(100), MenuY(5));
  PumpFor(50);
  EXPECT_EQ(owner.menu.selected, 1);
  EXPECT_EQ(MenuPixel(right, 10), LightBlueColour);
  EXPECT_EQ(MenuPixel(right, 30), WhiteColour);
  // The shortcut text ends 2 pixels before the right edge: some pixel of its
  // last 10 columns is dark, none of the last 2.
  bool textSeen = false, marginClean = true;
  for (int iy = 2; iy < 18; ++iy) {
    for (int ix = right - 11; ix <= right - 2; ++ix) textSeen |= MenuPixel(ix, iy) != LightBlueColour;
    for (int ix = right - 1; ix <= right; ++ix) marginClean &= MenuPixel(ix, iy) == LightBlueColour;
  }
  EXPECT_TRUE(textSeen);
  EXPECT_TRUE(marginClean);
  EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenus, AClickClosesTheMenuAndThenSendsTheEntrysCommand) {
  Show(ListItems);
  OpenAt(50, 60);
  HWND window = owner.menu.handle;
  MoveMouseTo(MenuX(100), MenuY(65));
  ClickAt(MenuX(100), MenuY(70));
  using Commands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(owner.commands, (Commands{{1010, 0}}));
  EXPECT_FALSE(owner.menuOpenAtCommand);
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(OpenPopup, nullptr);
}

TEST_F(PopupMenus, ASeparatorCannotBeChosen) {
  Show(TreeItems);
  OpenAt(50, 60);
  MoveMouseTo(MenuX(100), MenuY(50));
  ASSERT_EQ(owner.menu.selected, 3);
  ClickAt(MenuX(100), MenuY(64));
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_TRUE(owner.menu.IsOpen());
  EXPECT_EQ(owner.menu.selected, 0);
}

TEST_F(PopupMenus, KeysMoveTheSelectionAndChooseOrClose) {
  Show(TreeItems);
  OpenAt(150, 120);  // the pointer stays on the menu's frame, on no row
  // Enter with nothing selected does nothing.
  TypeKey(VK_RETURN);
  EXPECT_TRUE(owner.menu.IsOpen());
  EXPECT_TRUE(owner.commands.empty());
  TypeKey(VK_UP);
  EXPECT_EQ(owner.menu.selected, 5);  // from none: the last
  TypeKey(VK_DOWN);
  EXPECT_EQ(owner.menu.selected, 1);  // wrapped
  TypeKey(VK_DOWN);
  TypeKey(VK_DOWN);
  EXPECT_EQ(owner.menu.selected, 3);
  TypeKey(VK_DOWN);
  EXPECT_EQ(owner.menu.selected, 5);  // the separator skipped
  PumpFor(50);
  EXPECT_EQ(MenuPixel(InnerWidth() - 1, 75), LightBlueColour);
  TypeKey('A');  // ignored
  EXPECT_TRUE(owner.menu.IsOpen());
  TypeKey(VK_ESCAPE);
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_TRUE(owner.commands.empty());

  // The selection survives closing: Enter at once chooses it again.
  OpenAt(150, 120);
  EXPECT_EQ(owner.menu.selected, 5);
  EXPECT_EQ(MenuPixel(InnerWidth() - 1, 75), LightBlueColour);
  TypeKey(VK_RETURN);
  EXPECT_FALSE(owner.menu.IsOpen());
  using Commands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(owner.commands, (Commands{{1815, 0}}));
}

TEST_F(PopupMenus, APressElsewhereOrARightPressOnTheMenuClosesIt) {
  Show(ListItems);
  OpenAt(50, 60);
  ClickAt(ScreenX(300), ScreenY(250));
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_EQ(OpenPopup, nullptr);

  OpenAt(50, 60);
  MoveMouseTo(MenuX(100), MenuY(10));
  RightButton(true);
  EXPECT_FALSE(owner.menu.IsOpen());
  // Released outside the owner, so that the release opens nothing anew.
  MoveMouseTo(ScreenX(300), ScreenY(250));
  RightButton(false);
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenus, ARightPressElsewhereClosesItAndKeysGoToTheOpenMenu) {
  Show(ListItems);
  OpenAt(50, 60);
  // A right press in the owner's window outside the owner view: the menu
  // closes at the press, and the release there opens nothing.
  MoveMouseTo(ScreenX(300), ScreenY(250));
  RightButton(true);
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_EQ(OpenPopup, nullptr);
  RightButton(false);
  EXPECT_FALSE(owner.menu.IsOpen());

  // The owner's window has the keyboard while the menu is open: the keys
  // still go to the menu.
  OpenAt(150, 120);
  SetForegroundWindow(host->handle);
  PumpFor(50);
  ASSERT_TRUE(owner.menu.IsOpen());
  TypeKey(VK_DOWN);
  EXPECT_EQ(owner.menu.selected, 1);
  TypeKey(VK_DOWN);
  TypeKey(VK_RETURN);
  using Commands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(owner.commands, (Commands{{1750, 0}}));
  EXPECT_FALSE(owner.menu.IsOpen());
}

// A window of another thread stands for another program: activating it takes
// the activation from this program.
class ForeignWindow {
 public:
  ForeignWindow() {
    ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    WaitForSingleObject(ready, 10000);
  }
  ~ForeignWindow() {
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(ready);
  }
  HWND handle = nullptr;

 private:
  static DWORD WINAPI Run(void* self) {
    auto* foreign = static_cast<ForeignWindow*>(self);
    foreign->threadId = GetCurrentThreadId();
    foreign->handle = CreateWindowExA(0, "STATIC", "fremd", WS_POPUP | WS_VISIBLE, 700, 600, 100,
                                      60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetEvent(foreign->ready);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    DestroyWindow(foreign->handle);
    return 0;
  }
  HANDLE ready = nullptr;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
};

TEST_F(PopupMenus, LosingTheProgramsActivationClosesItAndDeactivatesTheOwner) {
  Show(ListItems);
  OpenAt(50, 60);
  ASSERT_EQ(host->active, 1);
  ForeignWindow other;
  ASSERT_NE(other.handle, nullptr);
  SetForegroundWindow(other.handle);
  for (int i = 0; i < 50 && owner.menu.IsOpen(); ++i) PumpFor(20);
  EXPECT_FALSE(owner.menu.IsOpen());
  EXPECT_EQ(OpenPopup, nullptr);
  EXPECT_EQ(host->active, 0);
  EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenus, AMenuWithoutATableNeverOpens) {
  Show(nullptr);
  EXPECT_EQ(owner.menu.count, 0);
  RightClickAt(ScreenX(50), ScreenY(60));
  EXPECT_FALSE(owner.menu.IsOpen());
}

}  // namespace
