// The setup window in this process, on installers built by makesetup: its
// layout for the package, the mode decision in its controls, the all-users
// swap of the data folder, installation, repair and removal from its buttons
// with real clicks, and removal from the installed setup copy.
#include <gtest/gtest.h>

#include <string>

#include "base/windows_api.h"
#include "files/working_folders.h"
#include "images/skin_image_table.h"
#include "package/package_directory.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "setup/setup_window.h"
#include "support/capture_log.h"
#include "support/ui_input.h"
#include "system/setup_copy.h"
#include "system/target_folders.h"

namespace {

const char UninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool KeyExists(const std::string& name) {
  HKEY key;
  std::string path = std::string(UninstallRoot) + name;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Package(const char* name) { return std::string(WINDOW_PACKAGES) + "\\" + name + ".exe"; }

class SetupWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartToolkitForTests(); }

  // What start-up does for the program file path: the package, the window,
  // the mode decision in the controls; then the window is shown.
  void Open(const std::string& path) {
    ExePath.Set(path.c_str());
    ReleasePackageDirectory(Context.package);
    ClearPackageDirectory(Context.package);
    ReleasePackageDirectory(Context.installed);
    ClearPackageDirectory(Context.installed);
    SkinImages.InitSkinImages();
    ASSERT_TRUE(ReadPackageDirectory(Context.package, path.c_str()));
    window.Construct();
    BuildSetupWindow(window, ExePath.c_str());
    ModeDecision decision;
    DecideSetupMode(Context, decision);
    ApplyModeDecision(window, decision);
    window.host->ShowMain(window.title.c_str());
    PumpFor(200);
  }

  void TearDown() override {
    ReleaseLeft();
    MoveMouseTo(1200, 1000);
    // A failed test may leave an installation behind: take it down.
    if (KeyExists(PackageName.c_str())) {
      bool pending = false;
      CaptureLog quiet;
      UninstallRun(Context.installed, false, pending);
    }
    Context.removalPending = false;
    window.Done();
    TopWindow = nullptr;
    MainHandle = nullptr;
  }

  // A real click at a point of the window's inner coordinates.
  void Click(int x, int y) {
    int sx = x, sy = y;
    window.host->InnerToScreen(sx, sy);
    ClickAt(sx, sy);
    PumpFor(150);
  }
  void ClickControl(std::uint16_t id) {
    View* view = window.FindById(id);
    ASSERT_NE(view, nullptr) << id;
    Click(view->x + view->width / 2, view->y + view->height / 2);
  }
  std::string TextOf(std::uint16_t id) {
    const char* text = GetTextById(window, id);
    return text ? text : "";
  }
  bool Enabled(std::uint16_t id) { return window.FindById(id)->enabled != 0; }
  bool Visible(std::uint16_t id) { return window.FindById(id)->visible != 0; }

  SetupWindow window;
};

TEST_F(SetupWindowTest, FullPackageOpensWithTwoAssociationBoxesAndItsDefaults) {
  CaptureLog log;
  Open(Package("full"));
  EXPECT_EQ(window.title.c_str(), std::string("WinFull Installation"));
  EXPECT_EQ(window.host->height, 440 + 4);
  EXPECT_EQ(TextOf(FirstAssociationId), "wfa");
  EXPECT_EQ(TextOf(FirstAssociationId + 1), "wfb");
  EXPECT_EQ(GetValueById(window, FirstAssociationId), 1);
  EXPECT_TRUE(Visible(FirstAssociationId + 1));
  EXPECT_FALSE(Visible(FirstAssociationId + 2));
  EXPECT_FALSE(Visible(FirstAssociationId + 3));
  Text program, data;
  DefaultProgramFolder(program);
  DefaultDataFolder(false, data);
  EXPECT_EQ(TextOf(ProgramFolderId), program.c_str());
  EXPECT_EQ(TextOf(DataFolderId), data.c_str());
  EXPECT_EQ(GetValueById(window, StartMenuLinksId), 1);
  EXPECT_EQ(GetValueById(window, DesktopLinksId), 1);
  EXPECT_EQ(GetValueById(window, AllUsersId), 0);
  EXPECT_EQ(TextOf(MainButtonId), "Installieren");
  EXPECT_FALSE(Enabled(RemoveButtonId));
  // Centred on the screen with the template's full size.
  EXPECT_EQ(window.host->x, (GetSystemMetrics(SM_CXSCREEN) - 504) / 2);
  EXPECT_EQ(window.host->y, (GetSystemMetrics(SM_CYSCREEN) - 444) / 2);
}

TEST_F(SetupWindowTest, PlainPackageHidesBothGroupsAndMovesTheRestUp) {
  CaptureLog log;
  Open(Package("plain"));
  EXPECT_EQ(window.host->height, 328 + 4);
  // Centred with its final size, on screen too.
  EXPECT_EQ(window.host->x, (GetSystemMetrics(SM_CXSCREEN) - 504) / 2);
  EXPECT_EQ(window.host->y, (GetSystemMetrics(SM_CYSCREEN) - 332) / 2);
  RECT outer = {};
  GetWindowRect(window.host->handle, &outer);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 332) / 2);
  EXPECT_EQ(outer.bottom - outer.top, 332);
  for (int id : {DataFolderLabelId, DataFolderId, DataSearchId, KeepDataId,
                 AssociationLabelId, FirstAssociationId})
    EXPECT_FALSE(Visible(std::uint16_t(id))) << id;
  EXPECT_EQ(window.FindById(StartMenuLinksId)->y, 184 - 44);
  EXPECT_EQ(window.FindById(AllUsersId)->y, 204 - 44);
  EXPECT_EQ(window.FindById(MainButtonId)->y, 408 - 112);
  EXPECT_EQ(window.FindById(CloseButtonId)->y, 408 - 112);
  // The message list's frame moved with it, at its full height.
  View* frame = window.children[18];  // template record 19
  EXPECT_EQ(frame->y, 296 - 112);
  EXPECT_EQ(frame->height, 104);
}

TEST_F(SetupWindowTest, AllUsersSwapsOnlyADefaultDataFolder) {
  CaptureLog log;
  Open(Package("full"));
  Text forUser, forAll;
  DefaultDataFolder(false, forUser);
  DefaultDataFolder(true, forAll);
  ASSERT_NE(std::string(forUser.c_str()), std::string(forAll.c_str()));
  ClickControl(AllUsersId);
  EXPECT_EQ(GetValueById(window, AllUsersId), 1);
  EXPECT_EQ(TextOf(DataFolderId), forAll.c_str());
  ClickControl(AllUsersId);
  EXPECT_EQ(TextOf(DataFolderId), forUser.c_str());
  // A folder the user typed stays.
  SetTextById(window, DataFolderId, "D:\\Eigene Daten");
  ClickControl(AllUsersId);
  EXPECT_EQ(TextOf(DataFolderId), "D:\\Eigene Daten");
}

TEST_F(SetupWindowTest, InstallRepairAndRemoveFromTheButtons) {
  CaptureLog log;
  Open(Package("full"));
  ClickControl(MainButtonId);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Die Installation wurde erfolgreich beendet.");
  ASSERT_TRUE(KeyExists("WinFull"));
  EXPECT_EQ(TextOf(MainButtonId), "Reparieren");
  EXPECT_TRUE(Enabled(RemoveButtonId));

  // "Reparieren" runs the installation again over what is now installed:
  // a file deleted behind the setup's back comes back.
  std::string tool = std::string(Context.package.ProgramFolder.c_str()) + "\\WinFull.exe";
  ASSERT_TRUE(DeleteFileA(tool.c_str()));
  // Enter presses the focused button, as a click does.
  SetFocus(window.FindById(MainButtonId));
  TypeKey(VK_RETURN);
  PumpFor(150);
  ASSERT_EQ(log.shown.size(), 2u);
  EXPECT_EQ(log.shown[1], "Die Installation wurde erfolgreich beendet.");
  EXPECT_TRUE(FileExists(tool));

  SetFocus(window.FindById(RemoveButtonId));
  TypeKey(VK_RETURN);
  PumpFor(150);
  ASSERT_EQ(log.shown.size(), 3u);
  EXPECT_EQ(log.shown[2], "Die Deinstallation wurde erfolgreich beendet.");
  EXPECT_FALSE(KeyExists("WinFull"));
  EXPECT_FALSE(FileExists(tool));
  EXPECT_EQ(TextOf(MainButtonId), "Installieren");
  EXPECT_FALSE(Enabled(RemoveButtonId));
  EXPECT_TRUE(Enabled(MainButtonId));
}

TEST_F(SetupWindowTest, RemovalFromTheInstalledCopyDisablesBothButtons) {
  CaptureLog log;
  Open(Package("plain"));
  ClickControl(MainButtonId);
  ASSERT_TRUE(KeyExists("WinPlain"));
  std::string folder = Context.package.ProgramFolder.c_str();
  Text copyPath;
  ASSERT_TRUE(SetupCopyPath(Context.package, copyPath));
  window.Done();
  TopWindow = nullptr;
  MainHandle = nullptr;

  // Started again as the setup copy in the program folder.
  std::string copy = copyPath.c_str();
  ASSERT_TRUE(FileExists(copy));
  Open(copy);
  EXPECT_EQ(TextOf(MainButtonId), "Reparieren");
  ClickControl(RemoveButtonId);
  EXPECT_TRUE(Context.removalPending);
  EXPECT_FALSE(Enabled(RemoveButtonId));
  EXPECT_FALSE(Enabled(MainButtonId));
  EXPECT_FALSE(KeyExists("WinPlain"));
  // The running copy stays for the removal batch; this test removes it itself.
  Context.removalPending = false;
  window.Done();
  TopWindow = nullptr;
  MainHandle = nullptr;
  SkinImages.CloseSkinImages();
  EXPECT_TRUE(DeleteFileA(copy.c_str()));
  RemoveDirectoryA(folder.c_str());
}

TEST_F(SetupWindowTest, SearchButtonsOpenTheChooserAndItsAnswerFillsTheirField) {
  CaptureLog log;
  Open(Package("full"));
  // A typed program folder that does not exist yet: the chooser opens at its
  // nearest existing parent, and "Ok" (Enter) puts that into the field.
  SetTextById(window, ProgramFolderId, "C:\\windows\\NochNichtDa");
  ClickControl(ProgramSearchId);
  ASSERT_NE(window.chooser.host, nullptr);
  ASSERT_TRUE(IsWindowVisible(static_cast<HWND>(window.chooser.host->handle)));
  EXPECT_FALSE(IsWindowEnabled(static_cast<HWND>(window.host->handle))) << "the chooser is modal";
  TypeKey(VK_RETURN);
  PumpFor(200);
  EXPECT_FALSE(IsWindowVisible(static_cast<HWND>(window.chooser.host->handle)));
  EXPECT_EQ(lstrcmpiA(TextOf(ProgramFolderId).c_str(), "C:\\windows"), 0) << TextOf(ProgramFolderId);

  // "Abbrechen" (Esc) on the data folder's chooser leaves the field alone.
  std::string data = TextOf(DataFolderId);
  ClickControl(DataSearchId);
  ASSERT_TRUE(IsWindowVisible(static_cast<HWND>(window.chooser.host->handle)));
  TypeKey(VK_ESCAPE);
  PumpFor(200);
  EXPECT_FALSE(IsWindowVisible(static_cast<HWND>(window.chooser.host->handle)));
  EXPECT_EQ(TextOf(DataFolderId), data);
  EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(window.host->handle)));
}

TEST_F(SetupWindowTest, TooLongFolderKeepsThePreviousValue) {
  CaptureLog log;
  Open(Package("full"));
  ReadOptions(window);
  std::string before = Context.package.ProgramFolder.c_str();
  SetTextById(window, ProgramFolderId, std::string(600, 'x').c_str());
  ReadOptions(window);
  EXPECT_EQ(Context.package.ProgramFolder.c_str(), before);
  ASSERT_FALSE(log.shown.empty());
  EXPECT_EQ(log.shown.back(), "Text ist zu lang");
}

}  // namespace
