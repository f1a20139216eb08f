// CreateShellLink under Wine, every shortcut loaded back through the shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "system/shortcuts.h"
#include "support/scratch_files.h"

namespace {

using fixtures::ReadLink;

class ShellLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA((folder / "Programm Ordner").c_str(), nullptr);
    CreateDirectoryA((folder / "Programm Ordner\\tools").c_str(), nullptr);
    for (const char* name : {"tools\\Viewer.exe", "readme.txt", "Trelvik Haupt.exe", "Agent.exe"})
      fixtures::WriteFile(program(name), "MZ");
  }
  std::string program(const std::string& name) const {
    return folder / ("Programm Ordner\\" + name);
  }
  fixtures::ComScope com;
  fixtures::ScratchFolder folder{"links"};
};

TEST_F(ShellLinkTest, SettingsReadBackFromTheSavedFile) {
  struct Case {
    const char* target;
    const char* icon;  // in the program folder, or none
    const char* arguments;
    int iconIndex;
    const char* folder;  // expected working folder below the program folder
  } cases[] = {
      {"tools\\Viewer.exe", nullptr, nullptr, 0, "\\tools"},
      {"readme.txt", "Trelvik Haupt.exe", nullptr, 3, ""},
      {"Agent.exe", "Agent.exe", "start", 1, ""},
      {"Agent.exe", "Agent.exe", "stop", 2, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    std::string link = folder / ("link" + std::to_string(number++) + ".lnk");
    std::string icon = c.icon ? program(c.icon) : "";
    ASSERT_TRUE(CreateShellLink(program(c.target).c_str(), link.c_str(),
                                c.icon ? icon.c_str() : nullptr, c.arguments, c.iconIndex))
        << c.target;
    fixtures::LinkContents read = ReadLink(link);
    ASSERT_TRUE(read.loaded) << link;
    EXPECT_EQ(read.target, program(c.target));
    EXPECT_EQ(read.workingFolder, (folder / "Programm Ordner") + c.folder);
    EXPECT_EQ(read.arguments, c.arguments ? c.arguments : "");
    if (c.icon) {
      // Stored by its 8.3 path, as the platform reports it for that file.
      EXPECT_EQ(read.iconFile, fixtures::ShortPath(icon));
      EXPECT_EQ(read.iconIndex, c.iconIndex);
    } else {
      EXPECT_EQ(read.iconFile, "");
    }
  }
}

TEST_F(ShellLinkTest, ReplacesAnExistingFile) {
  std::string link = folder / "Viewer.lnk";
  fixtures::WriteFile(link, "not a shortcut");
  ASSERT_TRUE(CreateShellLink(program("readme.txt").c_str(), link.c_str(), nullptr, nullptr, 0));
  EXPECT_EQ(ReadLink(link).target, program("readme.txt"));
}

TEST_F(ShellLinkTest, FailsWhenItCannotBeSaved) {
  // A missing folder for the link, and an icon file that is not there (no
  // short path): nothing is saved.
  std::string missing = folder / "fehlt\\Viewer.lnk";
  EXPECT_FALSE(CreateShellLink(program("tools\\Viewer.exe").c_str(), missing.c_str(), nullptr,
                               nullptr, 0));
  EXPECT_FALSE(fixtures::Exists(missing));
  std::string link = folder / "readme.lnk";
  EXPECT_FALSE(CreateShellLink(program("readme.txt").c_str(), link.c_str(),
                               program("fehlt.exe").c_str(), nullptr, 3));
  EXPECT_FALSE(fixtures::Exists(link));
}

// Shortcuts in the user's desktop and start menu stay in the test prefix:
// nothing of them appears in the Linux home (LINUX_HOME, set by the test),
// neither the link itself through a profile folder linked there nor the menu
// builder's desktop entries.
TEST_F(ShellLinkTest, UserFolderShortcutsLeaveTheLinuxHomeAlone) {
  const char* home = std::getenv("LINUX_HOME");
  ASSERT_TRUE(home && home[0] == '/') << "LINUX_HOME is not set";
  std::string name = "TrelvikHomeCheck" + std::to_string(GetCurrentProcessId());
  std::vector<std::string> links;
  for (int folderId : {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}) {
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, folderId, nullptr, 0, path), S_OK);
    links.push_back(std::string(path) + "\\" + name + ".lnk");
    ASSERT_TRUE(CreateShellLink(program("tools\\Viewer.exe").c_str(), links.back().c_str(), nullptr,
                                nullptr, 0));
  }
  std::string linuxHome = std::string("Z:") + home;
  for (char& c : linuxHome)
    if (c == '/') c = '\\';
  for (const char* place : {"\\", "\\Desktop\\", "\\.local\\share\\applications\\wine\\Programs\\",
                            "\\.local\\share\\applications\\wine-Programs-"})
    for (const char* ending : {".lnk", ".desktop"}) {
      std::string path = linuxHome + place + name + ending;
      EXPECT_FALSE(fixtures::Exists(path)) << path;
    }
  for (const std::string& link : links) {
    EXPECT_EQ(ReadLink(link).target, program("tools\\Viewer.exe"));
    DeleteFileA(link.c_str());
  }
}

}  // namespace
