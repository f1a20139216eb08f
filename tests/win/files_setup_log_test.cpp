// The setup log's file under Wine: numbered names past a full or locked file,
// appending, and the line format with the user's date settings.
#include <gtest/gtest.h>

#include "base/windows_api.h"
#include "files/setup_log.h"
#include "files/working_folders.h"
#include "support/win_helpers.h"

namespace {

class SetupLogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = UserTempFolder() + "\\" + UniqueName("setuplog");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    savedBase = ExeBaseName;
    ExeBaseName.Set("demo");
  }
  void TearDown() override {
    ExeBaseName = savedBase;
    for (const char* name : {"demo.log", "demo1.log", "demo2.log", "demo3.log"})
      DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
  }
  std::string Path(const char* name) { return folder + "\\" + name; }

  std::string folder;
  Text savedBase;
};

std::string TextOf(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

TEST_F(SetupLogFiles, AppendsAndBecomesCurrentUntilClosed) {
  {
    SetupLog log;
    log.OpenLogFile(folder.c_str());
    EXPECT_EQ(CurrentLog, &log);
    EXPECT_EQ(std::string(log.FileName()), Path("demo.log"));
    LogMessage("eins");
    log.LogToFile("zwei");
    log.WriteRaw("roh");
    log.CloseLogFile();
    EXPECT_EQ(CurrentLog, &SilentLog);
  }
  {
    SetupLog log;
    log.OpenLogFile(folder.c_str());
    EXPECT_THROW(LogErrorF("Fehler: %s", "drei"), AbortException);
    log.CloseLogFile();
  }
  std::vector<std::string> lines = ReadLines(Path("demo.log"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(TextOf(lines[0]), "eins");
  EXPECT_EQ(TextOf(lines[1]), "zwei");
  // The raw text has no line end of its own, so the next line follows it.
  EXPECT_EQ(lines[2].substr(0, 3), "roh");
  EXPECT_EQ(TextOf(lines[2].substr(3)), "Fehler: drei");
}

TEST_F(SetupLogFiles, SkipsFullAndLockedFiles) {
  // A file of exactly 10 MiB is full; the next name is locked by another handle.
  ASSERT_TRUE(WriteWholeFile(Path("demo.log"), std::string(LogFileLimit, 'x')));
  HANDLE locked = CreateFileA(Path("demo1.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  {
    SetupLog log;
    log.OpenLogFile(folder.c_str());
    EXPECT_EQ(std::string(log.FileName()), Path("demo2.log"));
    LogMessage("weiter");
    log.CloseLogFile();
  }
  CloseHandle(locked);
  EXPECT_EQ(ReadWholeFile(Path("demo.log")).size(), LogFileLimit);
  EXPECT_EQ(ReadWholeFile(Path("demo1.log")).size(), 0u);
  std::vector<std::string> lines = ReadLines(Path("demo2.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(TextOf(lines[0]), "weiter");
}

// The fixture (setup_log_test.cmake) put a symbolic link at demo.log and a
// second hard link at demo1.log; the log takes demo2.log and the files they
// point to keep their bytes.
TEST(SetupLogLinks, ALinkMeansTheNextName) {
  const std::string folder = "C:\\setup_log_links";
  DWORD link = GetFileAttributesA((folder + "\\demo.log").c_str());
  ASSERT_NE(link, INVALID_FILE_ATTRIBUTES);
  Text savedBase = ExeBaseName;
  ExeBaseName.Set("demo");
  {
    SetupLog log;
    log.OpenLogFile(folder.c_str());
    EXPECT_EQ(std::string(log.FileName()), folder + "\\demo2.log");
    LogMessage("nicht in geschützte Dateien");
    log.CloseLogFile();
  }
  ExeBaseName = savedBase;
  EXPECT_EQ(ReadWholeFile(folder + "\\protected.txt"), "geschuetzt");
  EXPECT_EQ(ReadWholeFile(folder + "\\protected2.txt"), "geschuetzt");
  EXPECT_EQ(ReadLines(folder + "\\demo2.log").size(), 1u);
}

TEST_F(SetupLogFiles, JustBelowTheLimitIsStillUsed) {
  ASSERT_TRUE(WriteWholeFile(Path("demo.log"), std::string(LogFileLimit - 1, 'x')));
  SetupLog log;
  log.OpenLogFile(folder.c_str());
  EXPECT_EQ(std::string(log.FileName()), Path("demo.log"));
  log.CloseLogFile();
}

TEST_F(SetupLogFiles, LinesFollowTheUserDateSettings) {
  // The line starts with the date in the user's order and separator.
  char separator[8] = "", order[8] = "";
  ASSERT_NE(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator), 0);
  ASSERT_NE(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, sizeof order), 0);
  DateFormat format = UserDateFormat();
  EXPECT_EQ(format.separator, separator[0]);
  EXPECT_EQ(format.order, order[0] - '0');

  SYSTEMTIME now;
  GetLocalTime(&now);
  {
    SetupLog log;
    log.OpenLogFile(folder.c_str());
    LogMessage("Datum");
    log.CloseLogFile();
  }
  std::vector<std::string> lines = ReadLines(Path("demo.log"));
  ASSERT_EQ(lines.size(), 1u);
  char year[8];
  snprintf(year, sizeof year, "%04d", now.wYear);
  std::string date = lines[0].substr(0, 10);
  EXPECT_EQ(date[format.order == 2 ? 4 : 2], format.separator);
  EXPECT_EQ(date.substr(format.order == 2 ? 0 : 6, 4), year);
}

}  // namespace
