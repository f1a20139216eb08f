// Installers built by makesetup, started as real processes under Wine and
// driven through their setup window with real clicks and keys: the window's
// size for the package, installation and removal from the buttons with the
// notice box after each, and "Schliessen" ending the program with its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "setup/setup_window.h"
#include "support/registry_values.h"
#include "support/ui_input.h"
#include "support/win_helpers.h"
#include "support/window_waits.h"
#include "system/target_folders.h"

namespace {

// Where the window's template puts a control (inner coordinates of the
// window at its full height).
const DialogRecord& TemplateRecord(std::uint16_t id) {
  for (const DialogRecord& record : SetupWindowTemplate)
    if (record.id == id) return record;
  ADD_FAILURE() << "no control " << id << " in the setup window's template";
  return SetupWindowTemplate[0];
}
int CentreX(std::uint16_t id) { return TemplateRecord(id).x + TemplateRecord(id).w / 2; }

const char UninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string TextOf(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

// Clicks a point given in the window's inner coordinates (inside its 2-pixel
// frame, as the templates give them).
void ClickInside(HWND window, int x, int y) {
  RECT outer;
  GetWindowRect(window, &outer);
  ClickAt(outer.left + 2 + x, outer.top + 2 + y);
}

bool KeyExists(const std::string& path) { return RegistryKeyExists(HKEY_LOCAL_MACHINE, path); }

std::string StringValue(const std::string& path, const char* name) {
  RegistryValue value = ReadRegistryValue(HKEY_LOCAL_MACHINE, path, name);
  return value.present && value.type == REG_SZ ? RegistryText(value) : "";
}

// A file's last-write time and size as the platform reports them; 0 for a
// file that is not there.
std::uint64_t WriteTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}
std::uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The setup copy that the uninstall key's "UninstallString" names.
std::string RegisteredCopy(const std::string& key) {
  std::string copy = StringValue(key, "UninstallString");
  if (copy.size() > 1 && copy.front() == '"') copy = copy.substr(1, copy.size() - 2);
  return copy;
}

class SetupWindowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartToolkitForTests(); }

  // Starts a copy of the package's installer with a name of this test's, so
  // that its log file belongs to the test.
  void Start(const char* package, const char* folder = WINDOW_PACKAGES) {
    name = UniqueName(package);
    program = UserTempFolder() + "\\" + name + ".exe";
    logFile = UserTempFolder() + "\\" + name + ".log";
    std::string source = std::string(folder) + "\\" + package + ".exe";
    ASSERT_TRUE(CopyFileA(source.c_str(), program.c_str(), FALSE)) << source;
    ASSERT_NO_FATAL_FAILURE(Launch(program));
  }

  // Starts the program file as a process of its own and waits for its window.
  void Launch(const std::string& file) {
    STARTUPINFOA startup = {sizeof startup};
    std::string commandLine = "\"" + file + "\"";
    ASSERT_TRUE(CreateProcessA(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process));
    window = WaitForWindow(process.dwProcessId, "MyApp");
    ASSERT_NE(window, nullptr) << "no setup window";
    MoveMouseTo(5, 5);
  }

  // The process has ended: its handles go, so that the next Launch has its own.
  void Forget() {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
  }

  // Ends the program through "Schliessen" and returns its exit code.
  DWORD CloseThroughButton(int buttonY) {
    ClickInside(window, CentreX(CloseButtonId), buttonY + 12);
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  // The notice box that a run opens: its text is in the log; Enter closes it.
  void DismissNotice() {
    HWND notice = WaitForWindow(process.dwProcessId, "MyDialog");
    ASSERT_NE(notice, nullptr) << "no notice box";
    EXPECT_FALSE(IsWindowEnabled(window)) << "the notice box disables the setup window";
    TypeKey(VK_RETURN);
    ASSERT_TRUE(WaitUntilGone(process.dwProcessId, "MyDialog"));
    EXPECT_TRUE(IsWindowEnabled(window));
  }

  void TearDown() override {
    if (resume) SetEvent(resume);
    Unhook();
    if (process.hProcess) {
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    DeleteFileA(program.c_str());
    DeleteFileA(logFile.c_str());
  }

  // Sets the pause hook (run_pause_hook.cpp) on the window's thread: from
  // then on the program stands at every message it takes, input aside,
  // until ResumeRun.
  void HookRun() {
    const std::string id = std::to_string(process.dwProcessId);
    paused = CreateEventA(nullptr, FALSE, FALSE, ("SetupRunPaused-" + id).c_str());
    resume = CreateEventA(nullptr, FALSE, FALSE, ("SetupRunResume-" + id).c_str());
    ASSERT_TRUE(paused && resume);
    if (!hookModule) hookModule = LoadLibraryA(RUN_PAUSE_HOOK);
    ASSERT_NE(hookModule, nullptr) << RUN_PAUSE_HOOK;
    auto procedure = reinterpret_cast<HOOKPROC>(GetProcAddress(hookModule, "PauseRunHook"));
    ASSERT_NE(procedure, nullptr);
    hook = SetWindowsHookExA(WH_GETMESSAGE, procedure, hookModule,
                             GetWindowThreadProcessId(window, nullptr));
    ASSERT_NE(hook, nullptr);
  }
  // Waits until the program stands at a message; false when it ended first.
  // When nothing comes for a while (the program idles), a message is posted
  // for it to take. Never at once: a posted message is taken before input,
  // so one posted at every step would keep a queued click from ever being
  // taken.
  bool PauseRun() {
    HANDLE either[2] = {paused, process.hProcess};
    DWORD result = WaitForMultipleObjects(2, either, FALSE, 200);
    if (result == WAIT_TIMEOUT) {
      PostMessageA(window, WM_NULL, 0, 0);
      result = WaitForMultipleObjects(2, either, FALSE, 60000);
    }
    return result == WAIT_OBJECT_0;
  }
  void ResumeRun() { SetEvent(resume); }
  // Presses the main button and steps the run from one message of its
  // window to the next; at the first where until() holds, the program is
  // killed while it stands there, and true comes back. The run serves its
  // window as each file (the setup copy too) has been opened, with the
  // file's name to repaint, and every few milliseconds while one is written,
  // with the bar to repaint; so a point is met however slowly this test or
  // the run is scheduled.
  bool PressAndKillWhen(int buttonY, const std::function<bool()>& until) {
    HookRun();
    if (!hook) return false;
    ClickInside(window, CentreX(MainButtonId), buttonY + 12);
    bool seen = false;
    const std::uint64_t end = GetTickCount64() + 240000;
    while (!seen && GetTickCount64() < end && PauseRun()) {
      seen = until();
      if (!seen) ResumeRun();
    }
    TerminateProcess(process.hProcess, 9);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), DWORD(WAIT_OBJECT_0));
    Unhook();
    return seen;
  }
  void Unhook() {
    if (hook) UnhookWindowsHookEx(hook);
    if (paused) CloseHandle(paused);
    if (resume) CloseHandle(resume);
    hook = nullptr;
    paused = resume = nullptr;
  }

  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(logFile)) texts.push_back(TextOf(line));
    return texts;
  }

  std::string name, program, logFile;
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
  HMODULE hookModule = nullptr;
  HHOOK hook = nullptr;
  HANDLE paused = nullptr, resume = nullptr;
};

TEST_F(SetupWindowRun, SmallestWindowInstallsRemovesAndCloses) {
  ASSERT_NO_FATAL_FAILURE(Start("plain"));
  // No data folder and no file types: both groups go, 440 - 68 - 44 inside.
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, 504);
  EXPECT_EQ(outer.bottom - outer.top, 328 + 4);
  char title[100] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "WinPlain Installation");

  // The buttons sit 112 pixels higher than the template puts them.
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;
  const std::string key = std::string(UninstallRoot) + "WinPlain";
  ClickInside(window, CentreX(MainButtonId), buttonY + 12);  // "Installieren"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  ASSERT_TRUE(KeyExists(key)) << "installed and registered";
  std::string copy = RegisteredCopy(key);
  EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
  std::string folder = copy.substr(0, copy.rfind('\\'));
  EXPECT_NE(GetFileAttributesA((folder + "\\WinPlain.exe").c_str()), INVALID_FILE_ATTRIBUTES);

  ClickInside(window, CentreX(RemoveButtonId), buttonY + 12);  // "Entfernen"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;

  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "Setup wurde gestartet");
  EXPECT_EQ(texts[1], "Version dieses Pakets: deutsch, 1.0");
  EXPECT_EQ(texts.back(), "Setup wurde beendet");
}

TEST_F(SetupWindowRun, FullWindowShowsTwoAssociationBoxes) {
  ASSERT_NO_FATAL_FAILURE(Start("full"));
  RECT outer;
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, 504);
  EXPECT_EQ(outer.bottom - outer.top, 444);
  // Boxes 1 and 2 are drawn; 3 and 4 are hidden, so their place is the
  // dialog grey all over.
  auto greyAt = [&](int x, int y) {
    return ScreenPixel(outer.left + 2 + x, outer.top + 2 + y) == 0x00DBDBDBu;
  };
  int drawn1 = 0, drawn2 = 0, drawn3 = 0, drawn4 = 0;
  for (int dx = 0; dx < 60; dx += 3)
    for (int dy = 1; dy < 15; dy += 2) {
      drawn1 += !greyAt(8 + dx, 272 + dy);
      drawn2 += !greyAt(72 + dx, 272 + dy);
      drawn3 += !greyAt(136 + dx, 272 + dy);
      drawn4 += !greyAt(200 + dx, 272 + dy);
    }
  EXPECT_GT(drawn1, 0);
  EXPECT_GT(drawn2, 0);
  EXPECT_EQ(drawn3, 0);
  EXPECT_EQ(drawn4, 0);
  EXPECT_EQ(CloseThroughButton(TemplateRecord(CloseButtonId).y), 0u);
  EXPECT_EQ(LogTexts().back(), "Setup wurde beendet");
}

// The program killed in the middle of unpacking a large file, then started
// again: the next press installs everything (the cut file written anew, in
// full, with its recorded time), and its removal takes all of it away. A file
// of someone else's in the shared program folder keeps its bytes and time.
TEST_F(SetupWindowRun, KilledWhileUnpackingTheNextPressCompletes) {
  Text defaultFolder;
  DefaultProgramFolder(defaultFolder);
  const std::string folder = defaultFolder.c_str();
  const std::string large = folder + "\\gross.bin";
  const std::string foreign = folder + "\\Fremd.txt";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(foreign, "gehört einem anderen Programm"));
  const std::uint64_t foreignTime = WriteTimeOf(foreign);
  const std::uint64_t fullSize = 256ull << 20;
  const std::string key = std::string(UninstallRoot) + "WinGross";
  // No data folder and no file types: the buttons sit 112 pixels higher.
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;

  ASSERT_NO_FATAL_FAILURE(Start("large"));
  ASSERT_TRUE(PressAndKillWhen(buttonY, [&] {  // "Installieren"
    std::uint64_t now = SizeOf(large);
    return now >= (8ull << 20) && now < fullSize;
  })) << "the large file was never seen half written";
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = {};
  DeleteFileA(program.c_str());
  EXPECT_LT(SizeOf(large), fullSize) << "killed before the file was complete";
  EXPECT_FALSE(KeyExists(key)) << "nothing registered by the killed run";

  ASSERT_NO_FATAL_FAILURE(Start("large"));
  ClickInside(window, CentreX(MainButtonId), buttonY + 12);
  // The notice box comes when the 256 MiB are written.
  HWND notice = WaitForWindow(process.dwProcessId, "MyDialog", 300000);
  ASSERT_NE(notice, nullptr) << "no notice box";
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  std::vector<std::string> texts = LogTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Datei geschrieben: " + large), texts.end())
      << ::testing::PrintToString(texts);
  ASSERT_TRUE(KeyExists(key));
  ASSERT_EQ(SizeOf(large), fullSize);
  {
    // Every byte of the package's file is zero: nothing of the cut run stays.
    HANDLE file = CreateFileA(large.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<char> buffer(1 << 20);
    std::uint64_t nonZero = 0, total = 0;
    DWORD got = 0;
    while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0) {
      total += got;
      nonZero += std::size_t(got) - std::size_t(std::count(buffer.begin(), buffer.begin() + got, 0));
    }
    CloseHandle(file);
    EXPECT_EQ(total, fullSize);
    EXPECT_EQ(nonZero, 0u);
  }
  {
    PackageDirectory package;
    ASSERT_TRUE(ReadPackageDirectory(package, program.c_str()));
    int k = FindEntry(package, "gross.bin");
    ASSERT_GT(k, 0);
    EXPECT_EQ(WriteTimeOf(large), package.entries[k]->fileTime);
    ReleasePackageDirectory(package);
  }

  ClickInside(window, CentreX(RemoveButtonId), buttonY + 12);  // "Entfernen"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(GetFileAttributesA(large.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((folder + "\\WinGross.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWholeFile(foreign), "gehört einem anderen Programm");
  EXPECT_EQ(WriteTimeOf(foreign), foreignTime);
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  DeleteFileA(foreign.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The installed copy removes its installation and is closed through
// "Schliessen": the program's own shutdown starts the removal batch, which
// deletes the copy and its folder once the process has ended, then itself
// and its folder under the Windows temp folder.
TEST_F(SetupWindowRun, RemovalFromTheCopyEndsWithTheBatchAfterTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Start("plain"));
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;
  const std::string key = std::string(UninstallRoot) + "WinPlain";
  ClickInside(window, CentreX(MainButtonId), buttonY + 12);  // "Installieren"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  std::string copy = RegisteredCopy(key);
  ASSERT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
  const std::string folder = copy.substr(0, copy.rfind('\\'));
  ASSERT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();

  // The batch folders there are before the copy runs; the copy's own log.
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string temp = std::string(windows) + "\\Temp";
  auto batchFolders = [&] {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp + "\\_setup_*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  };
  const std::vector<std::string> before = batchFolders();
  const std::string copyLog = UserTempFolder() + "\\WinPlain_Setup.log";
  DeleteFileA(copyLog.c_str());

  ASSERT_NO_FATAL_FAILURE(Launch(copy));
  ClickInside(window, CentreX(RemoveButtonId), buttonY + 12);  // "Entfernen"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  EXPECT_FALSE(KeyExists(key));
  EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << "the running copy stays";
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);

  for (int i = 0; i < 300 && GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
  for (int i = 0; i < 100 && batchFolders() != before; ++i) Sleep(100);
  EXPECT_EQ(batchFolders(), before) << "the batch and its folder are gone";

  std::vector<std::string> texts;
  for (const std::string& line : ReadLines(copyLog)) texts.push_back(TextOf(line));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Setup Kopie wird nach dem Ende gelöscht: " + copy),
            texts.end());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Setup wurde beendet");
  DeleteFileA(copyLog.c_str());
}

// A move whose old copy another program holds when the run wants it gone:
// the run ends well, the program's end starts the removal batch for it, and
// once the holder lets go the batch takes the old copy and its folder; the
// new installation stays whole, and a later start finds it and removes it.
TEST_F(SetupWindowRun, AMoveWithTheOldCopyHeldLeavesItToTheBatchAtTheEnd) {
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;
  const std::string key = std::string(UninstallRoot) + "WinPlain";
  ASSERT_NO_FATAL_FAILURE(Start("plain"));
  ClickInside(window, CentreX(MainButtonId), buttonY + 12);  // "Installieren"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  const std::string oldCopy = RegisteredCopy(key);
  const std::string folder = oldCopy.substr(0, oldCopy.rfind('\\')), moved = folder + "2";
  const std::string movedCopy = moved + oldCopy.substr(oldCopy.rfind('\\'));
  ASSERT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();

  ASSERT_NO_FATAL_FAILURE(Start("plain"));
  const DialogRecord& field = TemplateRecord(ProgramFolderId);
  ClickInside(window, field.x + field.w / 2, field.y + field.h / 2);
  TypeKey(VK_END);
  TypeKey('2');
  Sleep(100);
  HANDLE held = CreateFileA(oldCopy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ClickInside(window, CentreX(MainButtonId), buttonY + 12);
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  std::vector<std::string> texts = LogTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Setup Kopie wird später gelöscht: " + oldCopy), texts.end())
      << ::testing::PrintToString(texts);
  EXPECT_EQ(RegisteredCopy(key), movedCopy);
  EXPECT_FALSE(Exists(folder + "\\WinPlain.exe"));
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();
  Sleep(1500);
  EXPECT_TRUE(Exists(oldCopy)) << "held, the copy waits";
  CloseHandle(held);
  for (int i = 0; i < 300 && Exists(folder); ++i) Sleep(100);
  EXPECT_FALSE(Exists(oldCopy));
  EXPECT_FALSE(Exists(folder)) << folder;
  EXPECT_TRUE(Exists(movedCopy));
  EXPECT_TRUE(Exists(moved + "\\WinPlain.exe"));

  ASSERT_NO_FATAL_FAILURE(Start("plain"));
  ClickInside(window, CentreX(RemoveButtonId), buttonY + 12);  // "Entfernen"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  EXPECT_FALSE(KeyExists(key));
  EXPECT_FALSE(Exists(moved)) << moved;
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
}

// An update of KillDemo killed at several points of its run, and a move of
// it killed while it unpacks, while the new copy is written and once the new
// entry is written. After each kill the uninstall entry names a whole setup
// copy (byte for byte one of the two installers), the next run completes,
// and a file of someone else's in the program folder keeps its bytes and
// time throughout.
TEST_F(SetupWindowRun, KilledWhileWritingTheSetupCopyTheEntryNamesAWholeCopy) {
  const std::string v1 = std::string(KILL_PACKAGES) + "\\v1.exe", v2 = std::string(KILL_PACKAGES) + "\\v2.exe";
  const std::string v1Bytes = ReadWholeFile(v1), v2Bytes = ReadWholeFile(v2);
  ASSERT_GT(v1Bytes.size(), 32u << 20);
  const std::string key = std::string(UninstallRoot) + "KillDemo";
  Text defaultFolder;
  DefaultProgramFolder(defaultFolder);
  const std::string folder = defaultFolder.c_str(), moved = folder + "2";
  const std::string copy = folder + "\\KillDemo_Setup.exe", movedCopy = moved + "\\KillDemo_Setup.exe";
  const std::string large = folder + "\\zufall.bin";
  const std::string foreign = folder + "\\Fremd-Kill.txt";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(foreign, "gehört einem anderen Programm"));
  const std::uint64_t foreignTime = WriteTimeOf(foreign);
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;

  // The entry's copy, which must be one of the installers whole.
  auto registeredCopy = [&] { return RegisteredCopy(key); };
  auto expectWholeCopy = [&](const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(KeyExists(key));
    std::string bytes = ReadWholeFile(registeredCopy());
    EXPECT_TRUE(bytes == v1Bytes || bytes == v2Bytes)
        << registeredCopy() << " holds " << bytes.size() << " bytes of no installer";
    EXPECT_EQ(ReadWholeFile(foreign), "gehört einem anderen Programm");
    EXPECT_EQ(WriteTimeOf(foreign), foreignTime);
  };
  // Kills the run at the first point where until() holds.
  auto killWhen = [&](const std::function<bool()>& until) {
    EXPECT_TRUE(PressAndKillWhen(buttonY, until)) << "the point was never reached";
    Forget();
    DeleteFileA(program.c_str());
    DeleteFileA(logFile.c_str());
  };
  // A run that goes to its end.
  auto complete = [&] {
    ClickInside(window, CentreX(MainButtonId), buttonY + 12);
    HWND notice = WaitForWindow(process.dwProcessId, "MyDialog", 300000);
    ASSERT_NE(notice, nullptr) << "no notice box";
    ASSERT_NO_FATAL_FAILURE(DismissNotice());
  };
  // Types "2" at the end of the program folder's field: the run moves the
  // installation to folder + "2".
  auto chooseMovedFolder = [&] {
    const DialogRecord& field = TemplateRecord(ProgramFolderId);
    ClickInside(window, field.x + field.w / 2, field.y + field.h / 2);
    TypeKey(VK_END);
    TypeKey('2');
    Sleep(100);
  };

  ASSERT_NO_FATAL_FAILURE(Start("v1", KILL_PACKAGES));
  ASSERT_NO_FATAL_FAILURE(complete());
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();
  ASSERT_TRUE(ReadWholeFile(copy) == v1Bytes);

  // Killed while the large file is unpacked anew, while the new copy is
  // written under its temporary name, and once it has replaced the old one.
  const std::string part = copy + ".part";
  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  killWhen([&] { return SizeOf(large) < (32u << 20); });
  expectWholeCopy("killed while unpacking");
  EXPECT_TRUE(ReadWholeFile(copy) == v1Bytes);

  // Whichever name the copy is written under: a part file, or the copy's own
  // name growing again.
  const std::uint64_t shortest = std::min(v1Bytes.size(), v2Bytes.size());
  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  killWhen([&] { return Exists(part) || SizeOf(copy) < shortest; });
  expectWholeCopy("killed while the copy was written");
  EXPECT_TRUE(ReadWholeFile(copy) == v1Bytes) << "the old copy is untouched";

  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  bool partSeen = false;
  killWhen([&] {
    bool there = Exists(part);
    partSeen = partSeen || there;
    return partSeen && !there;
  });
  expectWholeCopy("killed after the copy was written");

  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  ASSERT_NO_FATAL_FAILURE(complete());
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();
  expectWholeCopy("completed");
  EXPECT_TRUE(ReadWholeFile(copy) == v2Bytes);
  EXPECT_EQ(ReadWholeFile(folder + "\\KillMain.exe"), "KillMain Version 2\r\n");
  EXPECT_EQ(SizeOf(part), 0u) << "no temporary copy is left";

  // A move killed while the large file is unpacked into the new folder and
  // while its new copy is written: the entry still names the old copy, and
  // the old installation is whole, every file of it in place.
  const std::string movedPart = movedCopy + ".part", movedLarge = moved + "\\zufall.bin";
  auto expectOldInstallationWhole = [&](const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(registeredCopy(), copy);
    EXPECT_TRUE(ReadWholeFile(copy) == v2Bytes);
    EXPECT_EQ(ReadWholeFile(folder + "\\KillMain.exe"), "KillMain Version 2\r\n");
    EXPECT_EQ(SizeOf(large), std::uint64_t(32u << 20));
  };
  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  chooseMovedFolder();
  killWhen([&] { return Exists(movedLarge) && SizeOf(movedLarge) < (32u << 20); });
  expectWholeCopy("move killed while unpacking");
  expectOldInstallationWhole("move killed while unpacking");

  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  chooseMovedFolder();
  killWhen([&] { return Exists(movedPart); });
  expectWholeCopy("move killed while the new copy was written");
  expectOldInstallationWhole("move killed while the new copy was written");

  // Killed once the entry names the new copy: whatever of the old place was
  // not removed yet, the entry keeps the old copy's name for the next run.
  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  chooseMovedFolder();
  killWhen([&] { return registeredCopy() == movedCopy; });
  expectWholeCopy("move killed after the new entry");
  EXPECT_TRUE(ReadWholeFile(movedCopy) == v2Bytes);
  if (Exists(copy)) {
    EXPECT_EQ(StringValue(key, "ReplacedSetupCopy"), copy);
    EXPECT_TRUE(ReadWholeFile(copy) == v2Bytes) << "the old copy goes last, whole until then";
  }

  // The next run: the entry names the new folder, which the window offers.
  ASSERT_NO_FATAL_FAILURE(Start("v2", KILL_PACKAGES));
  ASSERT_NO_FATAL_FAILURE(complete());
  expectWholeCopy("move completed");
  EXPECT_EQ(registeredCopy(), movedCopy);
  EXPECT_TRUE(ReadWholeFile(movedCopy) == v2Bytes);
  EXPECT_EQ(ReadWholeFile(moved + "\\KillMain.exe"), "KillMain Version 2\r\n");
  EXPECT_EQ(SizeOf(movedPart), 0u);
  EXPECT_FALSE(Exists(copy)) << "the old copy is gone";
  EXPECT_FALSE(Exists(large)) << "and the old files";
  EXPECT_FALSE(Exists(folder + "\\KillMain.exe"));
  EXPECT_EQ(StringValue(key, "ReplacedSetupCopy"), "");

  ClickInside(window, CentreX(RemoveButtonId), buttonY + 12);  // "Entfernen"
  ASSERT_NO_FATAL_FAILURE(DismissNotice());
  EXPECT_FALSE(KeyExists(key));
  EXPECT_FALSE(Exists(moved)) << moved;
  EXPECT_EQ(ReadWholeFile(foreign), "gehört einem anderen Programm");
  EXPECT_EQ(WriteTimeOf(foreign), foreignTime);
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  DeleteFileA(foreign.c_str());
  RemoveDirectoryA(folder.c_str());
}

// Every file below root with its bytes, by its path relative to root.
void CollectFiles(const std::string& root, const std::string& relative,
                  std::map<std::string, std::string>& files, std::vector<std::string>* folders) {
  WIN32_FIND_DATAA found;
  std::string base = relative.empty() ? root : root + "\\" + relative;
  HANDLE search = FindFirstFileA((base + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = relative.empty() ? name : relative + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (folders) folders->push_back(path);
      CollectFiles(root, path, files, folders);
    } else {
      files[path] = ReadWholeFile(root + "\\" + path);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

std::map<std::string, std::string> FilesBelow(const std::string& root,
                                              std::vector<std::string>* folders = nullptr) {
  std::map<std::string, std::string> files;
  CollectFiles(root, "", files, folders);
  return files;
}

// A package of a real application's size through the window: 5,013 files in
// 315 nested folders installed, repaired after files and a folder were
// deleted, updated to a version that renames a folder, drops and adds files,
// and removed, once stopped by a file held open and then completed by the
// next press. Files of someone else's in its folders stay with their folders;
// nothing of the package's own stays.
TEST_F(SetupWindowRun, ThousandsOfFilesInstallRepairUpdateAndRemove) {
  Text defaultFolder;
  DefaultProgramFolder(defaultFolder);
  const std::string folder = defaultFolder.c_str();
  const std::string sources = std::string(WINDOW_PACKAGES) + "\\sources\\";
  const std::string key = std::string(UninstallRoot) + "WinViele";
  const int buttonY = TemplateRecord(CloseButtonId).y - 112;
  auto press = [&](std::uint16_t button) {
    ClickInside(window, CentreX(button), buttonY + 12);
    HWND notice = WaitForWindow(process.dwProcessId, "MyDialog", 300000);
    ASSERT_NE(notice, nullptr) << "no notice box";
    ASSERT_NO_FATAL_FAILURE(DismissNotice());
  };
  // The installed files are the version's tree, with the setup copy beside it.
  // besides: what is there besides.
  auto expectInstalled = [&](const char* variant, std::map<std::string, std::string>& besides) {
    std::map<std::string, std::string> installed = FilesBelow(folder);
    std::map<std::string, std::string> expected = FilesBelow(sources + variant);
    ASSERT_GE(expected.size(), 5000u);
    EXPECT_EQ(installed.erase("WinViele_Setup.exe"), 1u);
    for (const auto& [path, bytes] : expected) {
      auto at = installed.find(path);
      ASSERT_NE(at, installed.end()) << path;
      ASSERT_EQ(at->second.size(), bytes.size()) << path;
      ASSERT_TRUE(at->second == bytes) << path;
      installed.erase(at);
    }
    besides = installed;
  };
  const std::string foreignNested = "modul1\\bereich0\\teil2\\fremd.txt";
  const std::string foreignRenamed = "modul3\\bereich2\\teil1\\fremd.txt";

  ASSERT_NO_FATAL_FAILURE(Start("many1"));
  ASSERT_NO_FATAL_FAILURE(press(MainButtonId));  // "Installieren"
  ASSERT_TRUE(KeyExists(key));
  {
    std::map<std::string, std::string> besides;
    ASSERT_NO_FATAL_FAILURE(expectInstalled("many1", besides));
    EXPECT_TRUE(besides.empty()) << besides.begin()->first;
  }
  std::vector<std::string> texts = LogTexts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("Datei geschrieben: ", 0) == 0; }),
            5013);
  // One shortcut for the one file that asks for it, besides the setup copy's.
  std::vector<std::string> links;
  for (const std::string& t : texts)
    if (t.rfind("Start Menü Verknüpfung erzeugt: ", 0) == 0) links.push_back(t);
  ASSERT_EQ(links.size(), 1u) << ::testing::PrintToString(links);
  const std::string link = links[0].substr(std::string("Start Menü Verknüpfung erzeugt: ").size());
  EXPECT_EQ(link.substr(link.rfind('\\') + 1), "liesmich0.lnk");
  EXPECT_NE(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(WriteWholeFile(folder + "\\" + foreignNested, "fremd 1"));
  ASSERT_TRUE(WriteWholeFile(folder + "\\" + foreignRenamed, "fremd 2"));
  // Damage: a part folder with all its files, and files elsewhere.
  const std::string part = folder + "\\modul2\\bereich1\\teil3";
  for (const auto& [path, bytes] : FilesBelow(part)) ASSERT_TRUE(DeleteFileA((part + "\\" + path).c_str()));
  ASSERT_TRUE(RemoveDirectoryA(part.c_str()));
  for (const char* name : {"modul9\\liesmich1.txt", "modul0\\programm2.bin", "modul4\\bereich3\\teil0\\datei7.txt"})
    ASSERT_TRUE(DeleteFileA((folder + "\\" + name).c_str())) << name;
  ASSERT_NO_FATAL_FAILURE(press(MainButtonId));  // "Reparieren"
  {
    std::map<std::string, std::string> besides;
    ASSERT_NO_FATAL_FAILURE(expectInstalled("many1", besides));
    EXPECT_EQ(besides.size(), 2u);
    EXPECT_EQ(besides[foreignNested], "fremd 1");
  }
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  Forget();
  DeleteFileA(program.c_str());
  DeleteFileA(logFile.c_str());

  ASSERT_NO_FATAL_FAILURE(Start("many2"));
  ASSERT_NO_FATAL_FAILURE(press(MainButtonId));  // "Updaten"
  {
    std::vector<std::string> folders;
    std::map<std::string, std::string> all = FilesBelow(folder, &folders);
    std::map<std::string, std::string> besides;
    ASSERT_NO_FATAL_FAILURE(expectInstalled("many2", besides));
    EXPECT_EQ(besides, (std::map<std::string, std::string>{{foreignNested, "fremd 1"}, {foreignRenamed, "fremd 2"}}));
    // Of the renamed folder only the way to the foreign file stays; the
    // dropped part is gone.
    std::vector<std::string> old;
    for (const std::string& f : folders)
      if (f.rfind("modul3\\", 0) == 0 || f == "modul3") old.push_back(f);
    EXPECT_EQ(old, (std::vector<std::string>{"modul3", "modul3\\bereich2", "modul3\\bereich2\\teil1"}));
    EXPECT_EQ(GetFileAttributesA((folder + "\\modul5\\bereich1\\teil2").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(all.count("modul14\\neu\\zusatz25.txt"), 1u);
  }

  // A file held open stops the removal; the next press completes it.
  HANDLE held = CreateFileA((folder + "\\modul6\\bereich2\\teil1\\datei3.txt").c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NO_FATAL_FAILURE(press(RemoveButtonId));  // "Entfernen"
  texts = LogTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Datei NICHT gelöscht: " + folder + "\\modul6\\bereich2\\teil1\\datei3.txt"),
            texts.end());
  EXPECT_TRUE(KeyExists(key));
  CloseHandle(held);
  ASSERT_NO_FATAL_FAILURE(press(RemoveButtonId));
  EXPECT_FALSE(KeyExists(key));
  std::vector<std::string> folders;
  std::map<std::string, std::string> left = FilesBelow(folder, &folders);
  EXPECT_EQ(left, (std::map<std::string, std::string>{{foreignNested, "fremd 1"}, {foreignRenamed, "fremd 2"}}));
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"modul1", "modul1\\bereich0", "modul1\\bereich0\\teil2",
                                               "modul3", "modul3\\bereich2", "modul3\\bereich2\\teil1"}));
  EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(CloseThroughButton(buttonY), 0u);
  for (const std::string& name : {foreignNested, foreignRenamed}) DeleteFileA((folder + "\\" + name).c_str());
  std::reverse(folders.begin(), folders.end());
  for (const std::string& f : folders) RemoveDirectoryA((folder + "\\" + f).c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
