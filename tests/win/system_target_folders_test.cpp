// Target folders under Wine. The shell's own folder lookup (SHGetFolderPathA)
// is the reference for what "User Shell Folders" says; for settings of our own
// the current user's and the machine's keys are redirected for this process
// only (RegOverridePredefKey), so nothing shared is changed.
#include <gtest/gtest.h>

#include <memory>

#include "files/log.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "support/capture_log.h"
#include "system/target_folders.h"
#include "support/scratch_files.h"

namespace {

// The buffer starts out zeroed and the call's result is not looked at, so a failed lookup yields
// an empty string. SHGFP_TYPE_CURRENT asks for where the folder is now, not for its default place.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

TEST(TargetFolders, DefaultsAndShortcutFoldersFollowTheShell) {
  Text folder;
  DefaultProgramFolder(folder);
  EXPECT_EQ(folder.c_str(), ShellFolder(CSIDL_PROGRAM_FILES) + "\\Trelvik");
  DefaultDataFolder(false, folder);
  EXPECT_EQ(folder.c_str(), ShellFolder(CSIDL_APPDATA) + "\\Trelvik");
  DefaultDataFolder(true, folder);
  EXPECT_EQ(folder.c_str(), ShellFolder(CSIDL_COMMON_APPDATA) + "\\Trelvik");

  auto directory = std::make_unique<PackageDirectory>();
  ComputeShortcutFolders(*directory);
  EXPECT_EQ(directory->StartMenuFolder.c_str(), ShellFolder(CSIDL_PROGRAMS) + "\\Trelvik");
  EXPECT_EQ(directory->DesktopFolder.c_str(), ShellFolder(CSIDL_DESKTOPDIRECTORY));
  // The same object is computed twice: setting allUsers must move both folders from the user's
  // places to the common ones, overwriting the first results.
  directory->allUsers = true;
  ComputeShortcutFolders(*directory);
  EXPECT_EQ(directory->StartMenuFolder.c_str(), ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Trelvik");
  EXPECT_EQ(directory->DesktopFolder.c_str(), ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY));
}

// Points HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process at keys of
// the test's own, under the real current user's key.
class RedirectedShellFolders : public testing::Test {
 protected:
  // Both keys have to exist before the overrides, because afterwards HKEY_CURRENT_USER already
  // means the "user" key. The process id in the name keeps two runs at the same time apart.
  void SetUp() override {
    keyName = "Software\\sysA_shell_folders_" + std::to_string(GetCurrentProcessId());
    RegCreateKeyExA(HKEY_CURRENT_USER, (keyName + "\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &user, nullptr);
    RegCreateKeyExA(HKEY_CURRENT_USER, (keyName + "\\machine").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &machine, nullptr);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
    // A variable of the test's own makes the expanded paths predictable, whatever profile the test
    // runs under.
    SetEnvironmentVariableA("SYSA_PROFILE", "C:\\Profile Of sysA");
  }
  // The order matters: the overrides are lifted first so that keyName is looked up under the real
  // current user again. With them in place the deletion would search below the "user" key and
  // leave the test's keys behind.
  void TearDown() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(user);
    RegCloseKey(machine);
    RegDeleteTreeA(HKEY_CURRENT_USER, keyName.c_str());
  }
  // Writes one value below the given root, creating the key when it is missing. The root is
  // resolved through the override, so the real settings stay untouched. The size includes the
  // terminating zero, for REG_BINARY as well.
  static void Set(HKEY root, const char* value, const std::string& text, DWORD type = REG_EXPAND_SZ) {
    HKEY key = nullptr;
    RegCreateKeyExA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                    0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
    RegCloseKey(key);
  }
  std::string keyName;
  HKEY user = nullptr;
  HKEY machine = nullptr;
};

TEST_F(RedirectedShellFolders, ValuesAreExpandedAndUnreadableOnesChangeNothing) {
  Set(HKEY_CURRENT_USER, "Programs", "%SYSA_PROFILE%\\Start Menu\\Programs");
  Set(HKEY_CURRENT_USER, "AppData", "%SYSA_PROFILE%\\AppData");
  // Desktop is missing; a number is no folder text.
  Set(HKEY_LOCAL_MACHINE, "Common Programs", "D:\\Alle\\Programme", REG_SZ);
  // The value exists but has the wrong type, a different case from the missing Desktop value of
  // the user.
  Set(HKEY_LOCAL_MACHINE, "Common Desktop", "\x01\x02", REG_BINARY);
  // An expansion longer than a path buffer is not a folder either.
  Set(HKEY_LOCAL_MACHINE, "Common AppData", "%SYSA_PROFILE%" + std::string(500, 'x'));

  auto directory = std::make_unique<PackageDirectory>();
  // A marker text: if the desktop lookup fails, it must survive, neither emptied nor replaced by a
  // default.
  directory->DesktopFolder.Set("vorher");
  ComputeShortcutFolders(*directory);
  EXPECT_STREQ(directory->StartMenuFolder.c_str(), "C:\\Profile Of sysA\\Start Menu\\Programs\\Trelvik");
  EXPECT_STREQ(directory->DesktopFolder.c_str(), "vorher");

  directory->allUsers = true;
  ComputeShortcutFolders(*directory);
  // A plain REG_SZ is accepted as well as REG_EXPAND_SZ, and the subfolder is appended in the same
  // way.
  EXPECT_STREQ(directory->StartMenuFolder.c_str(), "D:\\Alle\\Programme\\Trelvik");
  EXPECT_STREQ(directory->DesktopFolder.c_str(), "vorher");

  Text folder;
  DefaultDataFolder(false, folder);
  EXPECT_STREQ(folder.c_str(), "C:\\Profile Of sysA\\AppData\\Trelvik");
  // DefaultDataFolder treats an unusable value differently from ComputeShortcutFolders: it empties
  // its target. Here the 18 characters of the profile path plus 500 make 518, more than the 260 of
  // MAX_PATH, so the marker gives way to an empty text.
  folder.Set("vorher");
  DefaultDataFolder(true, folder);
  EXPECT_STREQ(folder.c_str(), "");
}

// Google Test builds a new fixture object for each test, so the context, its created flag and the
// captured log start afresh.
class FolderCreation : public testing::Test {
 protected:
  std::unique_ptr<SetupContext> context = std::make_unique<SetupContext>();
  fixtures::ScratchFolder scratch{"folders"};
  CaptureLog log;
};

// The three calls share one flag. The first, without the option, must leave it unset, or the
// second would create nothing; the second sets it, so the third does no work.
TEST_F(FolderCreation, StartMenuFolderIsCreatedOncePerRun) {
  PackageDirectory& package = context->package;
  package.StartMenuFolder.Set((scratch / "Start\\Trelvik").c_str());
  EnsureStartMenuFolder(package, context->startMenuFolderCreated);
  EXPECT_FALSE(fixtures::Exists(package.StartMenuFolder.c_str()));  // no start-menu option
  package.startMenuLinks = true;
  EnsureStartMenuFolder(package, context->startMenuFolderCreated);
  EXPECT_TRUE(fixtures::Exists(package.StartMenuFolder.c_str()));
  // Removing the folder behind the function's back is what makes a repeated creation visible.
  RemoveDirectoryA(package.StartMenuFolder.c_str());
  EnsureStartMenuFolder(package, context->startMenuFolderCreated);
  EXPECT_FALSE(fixtures::Exists(package.StartMenuFolder.c_str()));
  EXPECT_TRUE(log.lines.empty());
}

// "Datei" is a file, so no folder can be made below it, and the failure does not depend on access
// rights.
TEST_F(FolderCreation, StartMenuFolderThatCannotBeMadeAborts) {
  fixtures::WriteFile(scratch / "Datei", "x");
  context->package.startMenuLinks = true;
  context->package.StartMenuFolder.Set((scratch / "Datei\\Trelvik").c_str());
  EXPECT_THROW(EnsureStartMenuFolder(context->package, context->startMenuFolderCreated), AbortException);
  // Has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(log.errors.empty());
  EXPECT_EQ(log.errors.back(), "Start Menü Verzeichnis " + (scratch / "Datei\\Trelvik") + " nicht erzeugt");
}

TEST_F(FolderCreation, ProgramAndDataFolders) {
  PackageDirectory& package = context->package;
  // Nothing has been set yet, so the empty program folder is what stops the call.
  EXPECT_THROW(CreateInstallFolders(context->package, context->installed), AbortException);
  EXPECT_EQ(log.errors, std::vector<std::string>{"Leeres Programm-Verzeichnis"});

  // Without data entries the data folder field is never looked at.
  package.ProgramFolder.Set((scratch / "Programme\\Trelvik\\Demo").c_str());
  package.DataFolder.Set((scratch / "Daten").c_str());
  // Several missing levels, Programme, Trelvik and Demo, are made by a single call.
  CreateInstallFolders(context->package, context->installed);
  EXPECT_TRUE(fixtures::Exists(package.ProgramFolder.c_str()));
  EXPECT_FALSE(fixtures::Exists(package.DataFolder.c_str()));
  // The start menu folder is worked out for the package and for the installed state, although
  // neither was set here and no link option is on.
  EXPECT_FALSE(package.StartMenuFolder.empty());
  EXPECT_FALSE(context->installed.StartMenuFolder.empty());

  package.needsDataFolder = true;
  // The program folder exists by now; finding it there must not count as a failure.
  CreateInstallFolders(context->package, context->installed);
  EXPECT_TRUE(fixtures::Exists(package.DataFolder.c_str()));
  package.DataFolder.clear();
  // The first abort's message is still in the log, and the comparison below covers the whole list.
  log.Clear();
  EXPECT_THROW(CreateInstallFolders(context->package, context->installed), AbortException);
  EXPECT_EQ(log.errors, std::vector<std::string>{"Leeres Daten-Verzeichnis"});
}

TEST_F(FolderCreation, EmptyParentsGoUntilOneHoldsSomething) {
  // The scratch folder holds a file, so no walk here ever gets above it.
  fixtures::WriteFile(scratch / "bleibt.txt", "x");
  std::string deep = scratch / "A\\B\\C\\Demo";
  SHCreateDirectoryExA(nullptr, deep.c_str(), nullptr);
  fixtures::WriteFile(scratch / "A\\B\\benutzer.txt", "x");
  EXPECT_FALSE(RemoveEmptyFolder((scratch / "A\\B").c_str()));
  ASSERT_TRUE(RemoveEmptyFolder(deep.c_str()));
  RemoveEmptyParents(deep.c_str());
  EXPECT_FALSE(fixtures::Exists(scratch / "A\\B\\C"));
  EXPECT_TRUE(fixtures::Exists(scratch / "A\\B\\benutzer.txt"));

  // Once the user's file is gone, the walk removes B and A and stops at the
  // scratch folder.
  DeleteFileA((scratch / "A\\B\\benutzer.txt").c_str());
  std::string b = scratch / "A\\B";
  ASSERT_TRUE(RemoveEmptyFolder(b.c_str()));
  RemoveEmptyParents((b + "\\").c_str());  // a trailing backslash changes nothing
  EXPECT_FALSE(fixtures::Exists(scratch / "A"));
  EXPECT_TRUE(fixtures::Exists(scratch / "bleibt.txt"));
  // One line for each folder that went, none for those that stayed.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Verzeichnis gelöscht: " + deep, "Verzeichnis gelöscht: " + (scratch / "A\\B\\C"),
                           "Verzeichnis gelöscht: " + b, "Verzeichnis gelöscht: " + (scratch / "A")}));
}

}  // namespace
