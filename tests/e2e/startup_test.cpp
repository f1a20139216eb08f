// The real setup.exe, started under Wine from a copy with a name of its own so
// that its log file (<name>.log in the temporary folder) belongs to this test.
#include <gtest/gtest.h>

#include "base/windows_api.h"
#include "support/win_helpers.h"

namespace {

// The text of a log line after its date and time ("dd.mm.yyyy  hh:mm:ss  ").
std::string TextOf(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    name = UniqueName("e2e_startup");
    folder = UserTempFolder() + "\\" + name;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    program = folder + "\\" + name + ".exe";
    ASSERT_TRUE(CopyFileA(SETUP_EXE_PATH, program.c_str(), FALSE));
    logFile = UserTempFolder() + "\\" + name + ".log";
  }
  void TearDown() override {
    DeleteFileA(program.c_str());
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(logFile.c_str());
  }
  std::string name, folder, program, logFile;
};

TEST_F(Startup, WritesItsLogWithAndWithoutArgumentsAndAppends) {
  ASSERT_EQ(RunAndWait(program, ""), 0);
  std::vector<std::string> first = ReadLines(logFile);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(TextOf(first.front()), "Setup wurde gestartet");
  // The stub carries no package: start-up ends with its reason and the abort
  // line, or, when a package is present, with the normal end.
  std::string last = TextOf(first.back());
  EXPECT_TRUE(last == "Setup wurde beendet" || last == "Das startende Programm wurde abgebrochen")
      << last;
  for (const std::string& line : first) {
    ASSERT_GE(line.size(), 22u) << line;
    EXPECT_EQ(line.substr(10, 2), "  ") << line;
    EXPECT_EQ(line.substr(20, 2), "  ") << line;
    EXPECT_EQ(line[14], ':') << line;
  }

  // Arguments are ignored: the second run writes the same texts, appended.
  ASSERT_EQ(RunAndWait(program, "/S /uninstall --help C:\\x"), 0);
  std::vector<std::string> both = ReadLines(logFile);
  ASSERT_EQ(both.size(), 2 * first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(both[i], first[i]);
    EXPECT_EQ(TextOf(both[first.size() + i]), TextOf(first[i]));
  }
}

}  // namespace
