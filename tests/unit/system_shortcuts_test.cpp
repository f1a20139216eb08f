/*
 * Checks how the names, arguments, icon indexes and working folders of shortcuts are derived from
 * plain strings, without creating a shortcut. The functions that build a name write it into a Text
 * passed by the caller and return whether it fitted. A refused name leaves that Text empty, so a
 * caller cannot go on with a shortened one.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/shortcuts.h"

namespace {

struct NameCase {
  const char* entry;
  const char* base;
  const char* shortcut;
};

TEST(ShortcutNames, EntryBaseNameAndShortcutFile) {
  const NameCase cases[] = {
      {"tools\\Viewer.exe", "Viewer", "Viewer.lnk"},
      {"readme.txt", "readme", "readme.lnk"},
      {"My.Tool.exe", "My", "My.lnk"},               // up to the first dot
      {"a.b\\c\\Agent.exe", "Agent", "Agent.lnk"},   // dots of folders do not count
      {"LICENSE", "LICENSE", "LICENSE.lnk"},
      {"tools\\", "", ".lnk"},
  };
  for (const NameCase& c : cases) {
    Text base, shortcut;
    EXPECT_TRUE(EntryBaseName(c.entry, base)) << c.entry;
    EXPECT_STREQ(base.c_str(), c.base) << c.entry;
    EXPECT_TRUE(EntryShortcutName(c.entry, shortcut)) << c.entry;
    EXPECT_STREQ(shortcut.c_str(), c.shortcut) << c.entry;
  }
}

TEST(ShortcutNames, ServiceAndSetupShortcuts) {
  Text name;
  ASSERT_TRUE(ServiceShortcutName("Agent", ServiceCommand::Start, name));
  EXPECT_STREQ(name.c_str(), "Start Agent Dienst.lnk");
  ASSERT_TRUE(ServiceShortcutName("Agent", ServiceCommand::Stop, name));
  EXPECT_STREQ(name.c_str(), "Stop Agent Dienst.lnk");
  // The argument stays the plain English command word, while the file name around it carries the
  // service name and "Dienst".
  EXPECT_STREQ(ServiceShortcutArguments(ServiceCommand::Start), "start");
  EXPECT_STREQ(ServiceShortcutArguments(ServiceCommand::Stop), "stop");
  EXPECT_EQ(ServiceShortcutIconIndex(ServiceCommand::Start), 1);
  EXPECT_EQ(ServiceShortcutIconIndex(ServiceCommand::Stop), 2);
  ASSERT_TRUE(SetupShortcutName("Trelvik Demo", name));
  EXPECT_STREQ(name.c_str(), "Trelvik Demo_Setup.lnk");
}

TEST(ShortcutNames, WorkingFolderIsTheTargetsFolder) {
  Text folder;
  ASSERT_TRUE(LinkWorkingFolder("C:\\Prog\\tools\\Viewer.exe", folder));
  EXPECT_STREQ(folder.c_str(), "C:\\Prog\\tools");
  // A target without a folder is no failure: the call returns true and gives an empty folder.
  ASSERT_TRUE(LinkWorkingFolder("Viewer.exe", folder));
  EXPECT_STREQ(folder.c_str(), "");
}

TEST(ShortcutNames, NamesThatDoNotFitAreRefusedNotCut) {
  // A base name of 509 characters fits; with ".lnk" it does not.
  std::string entry(509, 'x');
  entry += ".exe";
  Text name;
  EXPECT_TRUE(EntryBaseName(entry.c_str(), name));
  // The Text still holds the 509 characters from the call before, so the check for empty proves
  // that a refusal clears old content.
  EXPECT_FALSE(EntryShortcutName(entry.c_str(), name));
  EXPECT_TRUE(name.empty());
  // "Start " and " Dienst.lnk" add 17 characters, which makes 517; below, "_Setup.lnk" adds 10 to
  // 505 and makes 515.
  EXPECT_FALSE(ServiceShortcutName(std::string(500, 's').c_str(), ServiceCommand::Start, name));
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(SetupShortcutName(std::string(505, 'p').c_str(), name));
  EXPECT_TRUE(name.empty());
}

}  // namespace
