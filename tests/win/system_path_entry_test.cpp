// PATH under Wine for both roots: what AddToPath, RemoveFromPath and
// UpdatePath leave in the registry, read back through the registry API, and
// whether the change was broadcast. Each test saves both "Path" values
// exactly (type and bytes) and puts them back, so that nothing else running in
// this prefix ever sees a changed PATH for longer than a test.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "support/capture_log.h"
#include "support/registry_values.h"
#include "support/win_helpers.h"
#include "system/path_entry.h"

namespace {

// Each test writes a known starting Path, calls the code under test and compares the value, its
// type and the number of broadcasts. RawValue carries the bytes unchanged between ReadRaw and
// WriteRaw, which lets the fixture restore the user's and the machine's Path afterwards.
// BroadcastCounter lives on the test's own thread, where a sent message runs the window procedure
// directly, so its count can be read right after a call without a message loop. WriteRaw itself
// broadcasts nothing and leaves the count alone.
constexpr char MachineKey[] = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char UserKey[] = "Environment";

// Root and key belong together: both functions must be given the same flag, since the two
// environments lie under different paths in their roots.
HKEY RootOf(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
const char* KeyOf(bool allUsers) { return allUsers ? MachineKey : UserKey; }

RegistryValue ReadRaw(bool allUsers) {
  return ReadRegistryValue(RootOf(allUsers), KeyOf(allUsers), "Path");
}

void WriteRaw(bool allUsers, const RegistryValue& raw) {
  ASSERT_TRUE(WriteRegistryValue(RootOf(allUsers), KeyOf(allUsers), "Path", raw));
}

// A hidden top-level window of this thread that counts the environment
// broadcasts it is sent.
class BroadcastCounter {
 public:
  BroadcastCounter() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "sysB_path_counter";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "sysB_path_counter", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    // The pointer is set only after the window exists, so messages sent during creation find null
    // there and the procedure has to test for it. The window keeps this address, so the object
    // must not be moved.
    SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(this));
  }
  ~BroadcastCounter() { DestroyWindow(window); }
  bool Ready() const { return window != nullptr; }
  int count = 0;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam may be null for this message and is tested before a string is made of it. Setting
    // changes with another text are not counted.
    if (message == WM_SETTINGCHANGE && lParam && std::string(LPCSTR(lParam)) == "Environment") {
      auto* self = reinterpret_cast<BroadcastCounter*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (self) ++self->count;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window = nullptr;
};

class PathEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the assertion because TearDown runs even after a failed SetUp. Empty RawValues
    // would then be written back and would delete both Path values. Index 0 is the user's, index 1
    // the machine's.
    saved[0] = ReadRaw(false);
    saved[1] = ReadRaw(true);
    ASSERT_TRUE(counter.Ready());
    folder = "D:\\Apps\\" + UniqueName("sysB_path");
  }
  void TearDown() override {
    WriteRaw(false, saved[0]);
    WriteRaw(true, saved[1]);
  }
  PackageDirectory Directory(bool allUsers, const std::string& programFolder) {
    PackageDirectory directory;
    directory.allUsers = allUsers;
    directory.ProgramFolder.Set(programFolder.c_str());
    return directory;
  }

  RegistryValue saved[2];
  BroadcastCounter counter;
  CaptureLog log;
  std::string folder;
};

TEST_F(PathEntry, AddAndRemoveInBothRoots) {
  for (bool allUsers : {false, true}) {
    SCOPED_TRACE(allUsers ? "machine" : "user");
    PackageDirectory directory = Directory(allUsers, folder);
    counter.count = 0;
    WriteRaw(allUsers, StringRegistryValue(REG_SZ, "C:\\Windows;C:\\Tools"));
    AddToPath(directory);
    RegistryValue after = ReadRaw(allUsers);
    EXPECT_EQ(after.type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(RegistryText(after), "C:\\Windows;C:\\Tools;" + folder);
    EXPECT_EQ(after.bytes.back(), 0) << "stored with its terminating zero";
    EXPECT_EQ(counter.count, 1);

    // The same folder in another case is already there: nothing is written.
    std::string lower = folder;
    for (char& c : lower) c = char(tolower(c));
    WriteRaw(allUsers, StringRegistryValue(REG_SZ, "C:\\Windows;" + lower + ";C:\\Tools"));
    AddToPath(directory);
    after = ReadRaw(allUsers);
    EXPECT_EQ(after.type, DWORD(REG_SZ));
    EXPECT_EQ(RegistryText(after), "C:\\Windows;" + lower + ";C:\\Tools");
    EXPECT_EQ(counter.count, 1);

    RemoveFromPath(directory);
    after = ReadRaw(allUsers);
    EXPECT_EQ(after.type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(RegistryText(after), "C:\\Windows;C:\\Tools");
    EXPECT_EQ(counter.count, 2);

    // A longer element that holds the folder's text is another folder: ours
    // is added beside it and taken out again without touching it.
    WriteRaw(allUsers, StringRegistryValue(REG_SZ, folder + "2;X"));
    AddToPath(directory);
    EXPECT_EQ(RegistryText(ReadRaw(allUsers)), folder + "2;X;" + folder);
    RemoveFromPath(directory);
    EXPECT_EQ(RegistryText(ReadRaw(allUsers)), folder + "2;X");
    EXPECT_EQ(counter.count, 4);
    // Removing what is not a whole element changes nothing and tells nobody.
    WriteRaw(allUsers, StringRegistryValue(REG_SZ, folder + "\\bin;X"));
    RemoveFromPath(directory);
    EXPECT_EQ(RegistryText(ReadRaw(allUsers)), folder + "\\bin;X");
    EXPECT_EQ(ReadRaw(allUsers).type, DWORD(REG_SZ));
    EXPECT_EQ(counter.count, 4);

    // A Path of only the folder is deleted; a missing one is created.
    WriteRaw(allUsers, StringRegistryValue(REG_EXPAND_SZ, folder));
    RemoveFromPath(directory);
    EXPECT_FALSE(ReadRaw(allUsers).present);
    RemoveFromPath(directory);
    AddToPath(directory);
    after = ReadRaw(allUsers);
    EXPECT_EQ(after.type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(RegistryText(after), folder);
    EXPECT_EQ(counter.count, 6);
  }
  // One line for each change, the same changes that were broadcast.
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Programmverzeichnis zu PATH hinzugefügt"), 6);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Programmverzeichnis in PATH entfernt"), 6);
  EXPECT_EQ(log.lines.size(), 12u);
}

TEST_F(PathEntry, LongValueIsKeptWhole) {
  // 6000 bytes with its zero: past any fixed 4096-byte buffer.
  std::string head;
  while (head.size() < 5999) head += "C:\\Some\\Long\\Folder\\" + std::to_string(head.size()) + ";";
  head.resize(5999);
  head.back() = 'x';
  for (bool allUsers : {false, true}) {
    SCOPED_TRACE(allUsers ? "machine" : "user");
    PackageDirectory directory = Directory(allUsers, folder);
    WriteRaw(allUsers, StringRegistryValue(REG_EXPAND_SZ, head));
    ASSERT_EQ(ReadRaw(allUsers).bytes.size(), 6000u);
    AddToPath(directory);
    EXPECT_EQ(RegistryText(ReadRaw(allUsers)), head + ";" + folder);
    RemoveFromPath(directory);
    EXPECT_EQ(RegistryText(ReadRaw(allUsers)), head);
  }
  const std::string added = "Programmverzeichnis zu PATH hinzugefügt";
  const std::string removed = "Programmverzeichnis in PATH entfernt";
  EXPECT_EQ(log.lines, (std::vector<std::string>{added, removed, added, removed}));
}

TEST_F(PathEntry, PathOfAnotherTypeIsNotReplaced) {
  RegistryValue binary{true, REG_BINARY, {1, 2, 3, 4}};
  WriteRaw(false, binary);
  PackageDirectory directory = Directory(false, folder);
  AddToPath(directory);
  RemoveFromPath(directory);
  RegistryValue after = ReadRaw(false);
  EXPECT_EQ(after.type, DWORD(REG_BINARY));
  EXPECT_EQ(after.bytes, binary.bytes);
  EXPECT_EQ(log.messages,
            std::vector<std::string>{"Programmverzeichnis konnte nicht zu PATH hinzugefügt werden"});
  EXPECT_EQ(counter.count, 0);
}

TEST_F(PathEntry, UpdateKeepsMovesAndSwitchesRoots) {
  struct Case {
    const char* name;
    bool installedPath, installedAllUsers;
    bool packagePath, packageAllUsers;
    bool sameFolder;
    // Expected Path of the user and the machine root; "old"/"new" stand for
    // the folders.
    const char* user;
    const char* machine;
    int broadcasts;
  };
  const Case cases[] = {
      {"same entry stays", true, false, true, false, true, "A;old", "M", 0},
      {"moved folder", true, false, true, false, false, "A;new", "M", 2},
      {"to all users", true, false, true, true, true, "A", "M;old", 2},
      {"PATH dropped", true, true, false, true, true, "A", "M", 1},
      {"PATH newly chosen", false, false, true, false, true, "A;old", "M", 1},
      {"never chosen", false, false, false, false, true, "A", "M", 0},
  };
  std::string oldFolder = folder;
  std::string newFolder = folder + "_neu";
  auto expand = [&](std::string text) {
    for (auto [word, value] : {std::pair<std::string, std::string>{"old", oldFolder},
                               {"new", newFolder}}) {
      std::size_t at = text.find(word);
      if (at != std::string::npos) text.replace(at, word.size(), value);
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owner = std::make_unique<SetupContext>();
    SetupContext& context = *owner;
    context.installed.addToPath = c.installedPath;
    context.installed.allUsers = c.installedAllUsers;
    context.installed.ProgramFolder.Set(oldFolder.c_str());
    context.package.addToPath = c.packagePath;
    context.package.allUsers = c.packageAllUsers;
    context.package.ProgramFolder.Set((c.sameFolder ? oldFolder : newFolder).c_str());
    WriteRaw(false, StringRegistryValue(REG_SZ, c.installedPath && !c.installedAllUsers ? "A;" + oldFolder : "A"));
    WriteRaw(true, StringRegistryValue(REG_SZ, c.installedPath && c.installedAllUsers ? "M;" + oldFolder : "M"));
    counter.count = 0;
    UpdatePath(context.package, context.installed);
    EXPECT_EQ(RegistryText(ReadRaw(false)), expand(c.user));
    EXPECT_EQ(RegistryText(ReadRaw(true)), expand(c.machine));
    EXPECT_EQ(counter.count, c.broadcasts);
  }
}

// A window whose thread stops handling messages must not hold the setup up:
// the broadcast gives up on it and AddToPath returns.
TEST_F(PathEntry, HungWindowDoesNotBlockTheBroadcast) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread hung([&] {
    HWND window = CreateWindowExA(0, "STATIC", "sysB_path_hung", WS_OVERLAPPED, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
    SetEvent(created);
    WaitForSingleObject(release, INFINITE);  // no message loop while the test runs
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(window);
  });
  WaitForSingleObject(created, INFINITE);
  WriteRaw(false, StringRegistryValue(REG_SZ, "C:\\Windows"));
  AddToPath(Directory(false, folder));
  EXPECT_EQ(RegistryText(ReadRaw(false)), "C:\\Windows;" + folder);
  EXPECT_EQ(counter.count, 1);
  SetEvent(release);
  hung.join();
  CloseHandle(release);
  CloseHandle(created);
}

}  // namespace
