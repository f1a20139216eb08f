// The setup window in this process, on installers built by makesetup: its
// layout for the package, the mode decision in its controls, the all-users
// swap of the data folder, installation, repair and removal from its buttons
// with real clicks, and removal from the installed setup copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/windows_api.h"

#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include "support/controls_helpers.h"
#include "files/working_folders.h"
#include "images/skin_image_table.h"
#include "package/package_directory.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "setup/setup_window.h"
#include "support/capture_log.h"
#include "support/registry_values.h"
#include "support/scratch_files.h"
#include "support/setup_window_opening.h"
#include "support/ui_input.h"
#include "system/setup_copy.h"
#include "system/target_folders.h"

namespace {

const char UninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool KeyExists(const std::string& name) {
  return RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(UninstallRoot) + name);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Package(const char* name) { return std::string(WINDOW_PACKAGES) + "\\" + name + ".exe"; }

// The threads the platform counts in this process now.
std::size_t ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Real input from a thread of its own, which runs no message loop: the
// program's thread is inside the run meanwhile.
void RawClick(int x, int y) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  for (INPUT& one : input) one.type = INPUT_MOUSE;
  input[0].mi.dx = LONG((std::int64_t(x) * 65536 + width - 1) / width);
  input[0].mi.dy = LONG((std::int64_t(y) * 65536 + height - 1) / height);
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // One at a time, as a hand does: the control under the pointer is found
  // on the move before the press.
  for (INPUT& one : input) {
    SendInput(1, &one, sizeof one);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}
void RawKey(std::uint8_t key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
}
// A shown dialog window of this process (the confirmation box).
bool DialogShown() {
  struct Search {
    bool found = false;
  } search;
  EnumWindows(
      [](HWND handle, LPARAM context) -> BOOL {
        char name[16] = {};
        DWORD process = 0;
        GetWindowThreadProcessId(handle, &process);
        GetClassNameA(handle, name, sizeof name);
        if (process == GetCurrentProcessId() && IsWindowVisible(handle) &&
            std::string(name) == "MyDialog")
          reinterpret_cast<Search*>(context)->found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What a watcher on another thread saw of the window every few
// milliseconds: whether it answered a message within 200 ms, how long that
// took, and how many pixels of a row of the progress bar were blue.
struct WindowSample {
  bool answered = false;
  long milliseconds = 0;
  int blue = 0;
};

class SetupWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartToolkitForTests(); }

  // What start-up does for the program file path: the package, the window,
  // the mode decision in the controls; then the window is shown.
  void Open(const std::string& path) { ASSERT_TRUE(OpenSetupWindow(window, path)) << path; }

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
  // Samples the window from another thread until stop is set; once the bar
  // shows the run under way it clicks the control press once, and when that
  // is "Schliessen", agrees to stop with "J" when the question is shown.
  std::thread Watch(std::vector<WindowSample>& samples, std::atomic<bool>& stop,
                    std::uint16_t press = 0) {
    HWND handle = window.host->handle;
    View* bar = window.FindById(ProgressBarId);
    int rowX = bar->x + 3, rowY = bar->y + 2;
    window.host->InnerToScreen(rowX, rowY);
    const int rowWidth = bar->width - 6;
    int pressX = 0, pressY = 0;
    if (View* pressed = press ? window.FindById(press) : nullptr) {
      pressX = pressed->x + pressed->width / 2;
      pressY = pressed->y + pressed->height / 2;
      window.host->InnerToScreen(pressX, pressY);
    }
    return std::thread([=, &samples, &stop] {
      bool clicked = false, agreed = false;
      while (!stop) {
        WindowSample sample;
        const auto start = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        sample.answered =
            SendMessageTimeoutA(handle, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result) != 0;
        sample.milliseconds = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
        const ScreenArea row(rowX, rowY, rowWidth, 1);
        for (Colour c : row.pixels) sample.blue += c == BlueColour;
        samples.push_back(sample);
        if (press && !clicked && sample.blue > 0 && sample.blue < rowWidth / 2) {
          RawClick(pressX, pressY);
          clicked = true;
        } else if (press == CloseButtonId && clicked && !agreed && DialogShown()) {
          RawKey('J');
          agreed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // Presses button with a watcher sampling the window from before the press
  // until the run is over; press as for Watch.
  std::vector<WindowSample> PressWatched(std::uint16_t button, std::uint16_t press = 0) {
    std::vector<WindowSample> samples;
    std::atomic<bool> stop{false};
    std::thread watcher = Watch(samples, stop, press);
    PumpFor(100);
    ClickControl(button);
    PumpFor(200);
    stop = true;
    watcher.join();
    return samples;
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

// Installation, repair and removal from the buttons. Runs without large
// files hand no call to another thread and make none: the platform counts as
// many threads in the process afterwards.
TEST_F(SetupWindowTest, InstallRepairAndRemoveFromTheButtons) {
  CaptureLog log;
  Open(Package("full"));
  const std::size_t threads = ThreadsOfThisProcess();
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
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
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

// A folder text too long for its field stops the press with its notice:
// nothing is installed, neither into that folder nor into the one the field
// held before. Corrected, the next press installs into the folder typed.
TEST_F(SetupWindowTest, ATooLongFolderStopsThePressWithItsNotice) {
  CaptureLog log;
  Open(Package("full"));
  const std::string before = TextOf(ProgramFolderId) + "\\WinFull.exe";
  ASSERT_FALSE(FileExists(before));
  for (std::uint16_t field : {ProgramFolderId, DataFolderId}) {
    const std::string kept = TextOf(field);
    SetTextById(window, field, (std::string("C:\\") + std::string(600, 'x')).c_str());
    log.shown.clear();
    ClickControl(MainButtonId);
    ASSERT_EQ(log.shown.size(), 1u) << field;
    EXPECT_EQ(log.shown[0], "Text ist zu lang") << field;
    EXPECT_FALSE(KeyExists("WinFull")) << field;
    EXPECT_FALSE(FileExists(before)) << field;
    EXPECT_EQ(TextOf(MainButtonId), "Installieren");
    SetTextById(window, field, kept.c_str());
  }

  const std::string typed = "C:\\Getippt\\WinFull";
  SetTextById(window, ProgramFolderId, typed.c_str());
  log.shown.clear();
  ClickControl(MainButtonId);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Die Installation wurde erfolgreich beendet.");
  EXPECT_TRUE(FileExists(typed + "\\WinFull.exe"));
  EXPECT_FALSE(FileExists(before));
}

// Every option box and file type box, ticked alone, left out alone, all
// together and none, through real clicks: each run's effect is read back from the platform (the
// links and their targets in the user's or everyone's folders, the user's or
// the machine's PATH, the file types, the data file after the removal), so a
// box that reached another option than its own fails.
TEST_F(SetupWindowTest, EveryBoxHasItsOwnEffect) {
  CaptureLog log;
  fixtures::ComScope com;
  const std::string program = "C:\\Kaestchen\\WinFull", data = "C:\\Kaestchen\\Daten";
  auto shell = [](int id) {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::string(path);
  };
  auto linkTo = [&](const std::string& link) {
    return fixtures::ReadLink(link).target == program + "\\WinFull.exe";
  };
  auto pathHas = [&](HKEY root, const char* key) {
    char value[8192] = "";
    DWORD size = sizeof value - 1;
    if (RegGetValueA(root, key, "Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, value, &size) != ERROR_SUCCESS)
      return false;
    return (";" + std::string(value) + ";").find(";" + program + ";") != std::string::npos;
  };
  auto typeIsOurs = [](const char* extension) {
    char value[100] = "";
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CLASSES_ROOT, extension, nullptr, RRF_RT_REG_SZ, nullptr, value,
                        &size) == ERROR_SUCCESS &&
           std::string(value).rfind("WinFull", 0) == 0;
  };
  enum Box { StartMenu, Desktop, AllUsers, AddToPath, KeepData, TypeA, TypeB, Boxes };
  const std::uint16_t ids[Boxes] = {StartMenuLinksId, DesktopLinksId,     AllUsersId,
                                    AddToPathId,      KeepDataId,         FirstAssociationId,
                                    std::uint16_t(FirstAssociationId + 1)};
  // What the platform shows after the installation: the links and PATH in
  // the places of the users the all-users box chose, the file types, and
  // whether anything landed in the places of the other users.
  struct Seen {
    bool startMenu, desktop, path, typeA, typeB, otherUsers;
    bool operator==(const Seen& o) const {
      return startMenu == o.startMenu && desktop == o.desktop && path == o.path &&
             typeA == o.typeA && typeB == o.typeB && otherUsers == o.otherUsers;
    }
  };

  Open(Package("full"));
  std::vector<std::vector<bool>> runs;
  runs.push_back(std::vector<bool>(Boxes, false));
  for (int b = 0; b < Boxes; ++b) {
    runs.push_back(std::vector<bool>(Boxes, false));
    runs.back()[b] = true;
  }
  // Each box alone, and each box the only one left out: an effect that shows
  // only beside others (all users needs links or PATH; keep data a data file
  // to keep) shows in one of the two.
  for (int b = 0; b < Boxes; ++b) {
    runs.push_back(std::vector<bool>(Boxes, true));
    runs.back()[b] = false;
  }
  runs.push_back(std::vector<bool>(Boxes, true));
  for (const std::vector<bool>& ticked : runs) {
    std::string which;
    for (int b = 0; b < Boxes; ++b) which += ticked[b] ? '1' : '0';
    SCOPED_TRACE(which);
    SetTextById(window, ProgramFolderId, program.c_str());
    SetTextById(window, DataFolderId, data.c_str());
    for (int b = 0; b < Boxes; ++b)
      if ((GetValueById(window, ids[b]) == 1) != ticked[b]) ClickControl(ids[b]);
    for (int b = 0; b < Boxes; ++b) ASSERT_EQ(GetValueById(window, ids[b]) == 1, ticked[b]) << b;
    ASSERT_EQ(TextOf(DataFolderId), data) << "a typed data folder stays";

    log.shown.clear();
    ClickControl(MainButtonId);
    ASSERT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde erfolgreich beendet."});
    const bool all = ticked[AllUsers];
    const std::string startMenu = shell(all ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + "\\Trelvik";
    const std::string desktop = shell(all ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
    const std::string otherMenu = shell(all ? CSIDL_PROGRAMS : CSIDL_COMMON_PROGRAMS) + "\\Trelvik";
    const std::string otherDesktop = shell(all ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_DESKTOPDIRECTORY);
    HKEY root = all ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    HKEY otherRoot = all ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const char* environment = all ? "System\\CurrentControlSet\\Control\\Session Manager\\Environment"
                                  : "Environment";
    const char* otherEnvironment =
        all ? "Environment" : "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const Seen seen{linkTo(startMenu + "\\WinFull.lnk"),
                    linkTo(desktop + "\\WinFull.lnk"),
                    pathHas(root, environment),
                    typeIsOurs(".wfa"),
                    typeIsOurs(".wfb"),
                    linkTo(otherMenu + "\\WinFull.lnk") || linkTo(otherDesktop + "\\WinFull.lnk") ||
                        pathHas(otherRoot, otherEnvironment)};
    const Seen expected{ticked[StartMenu], ticked[Desktop], ticked[AddToPath],
                        ticked[TypeA],     ticked[TypeB],   false};
    EXPECT_TRUE(seen == expected)
        << "seen " << seen.startMenu << seen.desktop << seen.path << seen.typeA << seen.typeB
        << seen.otherUsers;
    EXPECT_TRUE(fixtures::Exists(data + "\\daten.dat"));

    log.shown.clear();
    ClickControl(RemoveButtonId);
    ASSERT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde erfolgreich beendet."});
    EXPECT_FALSE(fixtures::Exists(program));
    EXPECT_FALSE(typeIsOurs(".wfa") || typeIsOurs(".wfb"));
    EXPECT_FALSE(pathHas(root, environment));
    // Only "Daten nicht löschen/überschreiben" keeps the data file.
    EXPECT_EQ(fixtures::Exists(data + "\\daten.dat"), ticked[KeepData]);
    DeleteFileA((data + "\\daten.dat").c_str());
    RemoveDirectoryA(data.c_str());
    RemoveDirectoryA("C:\\Kaestchen");
  }
}

// A long run keeps the window alive: it answers within 200 ms throughout,
// the bar grows to full without going back, the controls are disabled
// during the run (a click on an option box then changes nothing) and given
// back after it.
TEST_F(SetupWindowTest, ALongInstallationKeepsTheWindowAnsweringAndShowsItsProgress) {
  CaptureLog log;
  Open(Package("large"));
  ASSERT_TRUE(Enabled(MainButtonId));
  const std::int32_t desktopLinks = GetValueById(window, DesktopLinksId);
  const std::vector<WindowSample> samples = PressWatched(MainButtonId, DesktopLinksId);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Die Installation wurde erfolgreich beendet.");
  EXPECT_TRUE(Enabled(MainButtonId));
  EXPECT_TRUE(Enabled(RemoveButtonId));
  EXPECT_TRUE(Enabled(DesktopLinksId));
  EXPECT_TRUE(Enabled(ProgramFolderId));
  EXPECT_EQ(GetValueById(window, DesktopLinksId), desktopLinks) << "clicked during the run";
  ClickControl(DesktopLinksId);
  EXPECT_NE(GetValueById(window, DesktopLinksId), desktopLinks) << "clicked after the run";

  ASSERT_FALSE(samples.empty());
  const int full = samples.back().blue;
  EXPECT_GT(full, 150);
  int during = 0, worst = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Answered means: within the 200 ms that the platform's call waits.
    EXPECT_TRUE(samples[i].answered) << "sample " << i;
    worst = std::max<int>(worst, samples[i].milliseconds);
    if (i > 0) {
      EXPECT_GE(samples[i].blue, samples[i - 1].blue) << "sample " << i;
    }
    during += samples[i].blue > 0 && samples[i].blue < full;
  }
  // How many samples fall inside the run depends on the machine's load; one
  // between empty and full shows the bar under way, and the samples above
  // show it never going back.
  EXPECT_GE(during, 1) << "samples while the bar grew";
  RecordProperty("worst_answer_ms", worst);
  RecordProperty("samples_during_run", during);
}

// An installer as large as its files: the window stays served while the
// setup copy is written (the bar goes on growing past the package's files,
// which are about half of what the run writes) and during the removal, whose
// bar grows to full as the files go. The large file, deleted while the window
// is served, stops the removal while another program holds it; the next
// press removes everything.
TEST_F(SetupWindowTest, TheSetupCopyAndTheRemovalKeepTheWindowAnswering) {
  CaptureLog log;
  Open(Package("stored"));
  std::vector<WindowSample> samples = PressWatched(MainButtonId);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Die Installation wurde erfolgreich beendet.");
  Text copyPath;
  ASSERT_TRUE(SetupCopyPath(Context.package, copyPath));
  ASSERT_TRUE(FileExists(copyPath.c_str()));

  ASSERT_FALSE(samples.empty());
  const int full = samples.back().blue;
  EXPECT_GT(full, 150);
  int copying = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].answered) << "sample " << i;
    if (i > 0) {
      EXPECT_GE(samples[i].blue, samples[i - 1].blue) << "sample " << i;
    }
    copying += samples[i].blue > full * 55 / 100 && samples[i].blue < full;
  }
  EXPECT_GE(copying, 2) << "samples while the setup copy was written";

  const std::string big = std::string(Context.package.ProgramFolder.c_str()) + "\\zufall.bin";
  HANDLE held = CreateFileA(big.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ClickControl(RemoveButtonId);
  CloseHandle(held);
  ASSERT_EQ(log.shown.size(), 2u);
  EXPECT_EQ(log.shown[1], "Die Deinstallation wurde abgebrochen.");
  EXPECT_TRUE(FileExists(big));
  EXPECT_TRUE(FileExists(copyPath.c_str()));
  EXPECT_TRUE(KeyExists("WinZufall"));

  samples = PressWatched(RemoveButtonId);
  ASSERT_EQ(log.shown.size(), 3u);
  EXPECT_EQ(log.shown[2], "Die Deinstallation wurde erfolgreich beendet.");
  EXPECT_FALSE(FileExists(big));
  EXPECT_FALSE(FileExists(copyPath.c_str()));
  EXPECT_FALSE(KeyExists("WinZufall"));
  ASSERT_FALSE(samples.empty());
  // The bar shows the installation's end until the removal starts it again.
  // A removal of this package can end between two samples (its deletes are
  // quick), so no sample need see its bar; those that do see it grow.
  std::size_t started = 0;
  while (started < samples.size() && samples[started].blue == full) ++started;
  RecordProperty("removal_samples_seen", int(samples.size() - started));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].answered) << "removal sample " << i;
    if (i > started) {
      EXPECT_GE(samples[i].blue, samples[i - 1].blue) << "removal sample " << i;
    }
  }
  EXPECT_EQ(samples.back().blue, full) << "the removal's bar ends full";
}

// A slow platform call that a run makes through its progress (closing a
// large file it has written) runs while the window is served: the window
// answers within 200 ms all the time the call takes.
TEST_F(SetupWindowTest, ASlowCallOfARunLeavesTheWindowAnswering) {
  CaptureLog log;
  Open(Package("plain"));
  window.watch.window = &window;
  std::vector<WindowSample> samples;
  std::atomic<bool> stop{false};
  std::thread watcher = Watch(samples, stop);
  PumpFor(50);
  bool made = false;
  window.watch.During(
      [](void* done) {
        Sleep(800);
        *static_cast<bool*>(done) = true;
      },
      &made);
  stop = true;
  watcher.join();
  window.watch.window = nullptr;
  EXPECT_TRUE(made);
  EXPECT_GE(samples.size(), 5u);
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_TRUE(samples[i].answered) << "sample " << i;
}

// Slow calls, one after another, are made on one thread that is not the
// window's, whose effects are all there when each call returns: a run that
// closes many large files does not make a thread for each (every thread
// costs the process memory of its own).
TEST_F(SetupWindowTest, SlowCallsOfRunsShareOneThread) {
  CaptureLog log;
  Open(Package("plain"));
  window.watch.window = &window;
  const std::size_t threadsBefore = ThreadsOfThisProcess();
  struct Made {
    DWORD thread = 0;
    int calls = 0;
  };
  std::vector<Made> made(4);
  for (Made& one : made) {
    window.watch.During(
        [](void* context) {
          auto* made = static_cast<Made*>(context);
          Sleep(30);
          made->thread = GetCurrentThreadId();
          ++made->calls;
        },
        &one);
    EXPECT_EQ(one.calls, 1) << "the call is made once and done when During returns";
  }
  window.watch.window = nullptr;
  EXPECT_NE(made[0].thread, GetCurrentThreadId());
  for (const Made& one : made) EXPECT_EQ(one.thread, made[0].thread);
  // The process has at most the one thread more that makes the calls (none
  // when an earlier test made it).
  EXPECT_LE(ThreadsOfThisProcess(), threadsBefore + 1);
}

// The thread that makes the slow calls keeps in memory only the part of its
// stack that the calls use: the pages of its stack that the platform counts
// in the process's working set after a call. (Under Wine a thread starts
// with nearly a MiB of its stack written.)
TEST_F(SetupWindowTest, TheSlowCallThreadKeepsLittleOfItsStackInMemory) {
  CaptureLog log;
  Open(Package("plain"));
  window.watch.window = &window;
  void* stack = nullptr;  // the allocation of the calling thread's stack
  window.watch.During(
      [](void* base) {
        MEMORY_BASIC_INFORMATION info = {};
        if (VirtualQuery(&info, &info, sizeof info)) *static_cast<void**>(base) = info.AllocationBase;
        // A call as a run makes it: a file written and closed.
        char path[MAX_PATH];
        if (GetTempPathA(MAX_PATH, path) && GetTempFileNameA(path, "slw", 0, path)) {
          HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
          DWORD written = 0;
          WriteFile(file, path, sizeof path, &written, nullptr);
          CloseHandle(file);
          DeleteFileA(path);
        }
      },
      &stack);
  window.watch.window = nullptr;
  ASSERT_NE(stack, nullptr);
  std::vector<PSAPI_WORKING_SET_EX_INFORMATION> pages;
  MEMORY_BASIC_INFORMATION info = {};
  for (char* at = static_cast<char*>(stack);
       VirtualQuery(at, &info, sizeof info) && info.AllocationBase == stack; at += info.RegionSize)
    for (SIZE_T offset = 0; offset < info.RegionSize; offset += 4096) {
      pages.emplace_back();
      pages.back().VirtualAddress = at + offset;
    }
  ASSERT_GE(pages.size(), 16u);
  ASSERT_TRUE(QueryWorkingSetEx(GetCurrentProcess(), pages.data(), DWORD(pages.size() * sizeof pages[0])));
  std::size_t resident = 0;
  for (const PSAPI_WORKING_SET_EX_INFORMATION& page : pages) resident += page.VirtualAttributes.Valid;
  EXPECT_LE(resident * 4, 64u) << "KiB of the thread's stack in memory, of " << pages.size() * 4 << " KiB";
}

// "Schliessen" during a run asks first; agreeing stops the run as a failing
// step stops it (logged, "abgebrochen" shown) and closes the window; the next
// press installs completely.
TEST_F(SetupWindowTest, ClosingDuringARunAsksThenStopsIt) {
  CaptureLog log;
  Open(Package("large"));
  PressWatched(MainButtonId, CloseButtonId);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], "Die Installation wurde abgebrochen.");
  EXPECT_EQ(log.errors, std::vector<std::string>{"Die Installation wurde vom Benutzer abgebrochen"});
  EXPECT_FALSE(KeyExists("WinGross"));
  EXPECT_TRUE(window.watch.closeAfterRun) << "the window closes after the stopped run";

  ClickControl(MainButtonId);
  ASSERT_EQ(log.shown.size(), 2u);
  EXPECT_EQ(log.shown[1], "Die Installation wurde erfolgreich beendet.");
  EXPECT_TRUE(KeyExists("WinGross"));
  const std::string big = std::string(Context.package.ProgramFolder.c_str()) + "\\gross.bin";
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExA(big.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 256u << 20);
}

}  // namespace
