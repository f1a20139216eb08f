// The file layer never writes through a link: a file opened for writing where
// a link stands is refused with its line and the abort, and so is a folder
// that is a link. The links are made by the fixture
// (files_write_links_test.cmake). Neither is deleted: under Wine deleting the
// link would delete what it points to.
//
// Wine shows a Unix symbolic link to a file as a plain file (no reparse
// point), so there the link is told by its final path; on Windows by its
// reparse point. A second hard link is told by its link count on both.
#include <gtest/gtest.h>

#include <string>

#include "base/windows_api.h"
#include "files/disk_file.h"
#include "files/log.h"
#include "files/paths.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"

namespace {

const std::string Root = "C:\\write_links";

void Write(const std::string& path, const std::string& bytes) {
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::CreateForWrite);
  file.Write(bytes.data(), std::uint32_t(bytes.size()));
  file.Close();
}

TEST(WriteLinks, AFileWhereALinkStandsIsRefused) {
  for (const char* name : {"symbolic.txt", "hard.txt"}) {
    SCOPED_TRACE(name);
    std::string path = Root + "\\install\\" + name;
    ASSERT_EQ(ReadWholeFile(path), "geschuetzt") << "the fixture's link leads to the protected file";
    CaptureLog log;
    EXPECT_THROW(Write(path, "neu"), AbortException);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Datei ist ein Verweis auf eine andere Datei: " + path,
                                                   "Fehler beim \xD6" "ffnen der Datei: " + path}));
  }
  // A plain read-only file is replaced as before.
  std::string plain = Root + "\\install\\plain.txt";
  ASSERT_TRUE(WriteWholeFile(plain, "alt"));
  ASSERT_TRUE(SetFileAttributesA(plain.c_str(), FILE_ATTRIBUTE_READONLY));
  Write(plain, "neu");
  EXPECT_EQ(ReadWholeFile(plain), "neu");
  EXPECT_EQ(ReadWholeFile(Root + "\\protected\\a.txt"), "geschuetzt");
  EXPECT_EQ(ReadWholeFile(Root + "\\protected\\b.txt"), "geschuetzt");
}

TEST(WriteLinks, AFolderThatIsALinkIsRefused) {
  std::string folder = Root + "\\install\\folder";
  DWORD attributes = GetFileAttributesA(folder.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "the fixture's folder link";
  CaptureLog log;
  EXPECT_FALSE(CreateFolder(folder.c_str(), OnSuccess::Report));
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Verzeichnis ist ein Verweis auf ein anderes Verzeichnis: " + folder,
                                      "Verzeichnis NICHT kreiert: " + folder}));
  EXPECT_TRUE(CreateFolder((Root + "\\install\\echt").c_str(), OnSuccess::Silent));
}

// A copy never reads through a link (the elevated setup would hand the
// protected file's bytes to a folder users may read), and never replaces a
// file at its target: a link there counts as a file in the way.
TEST(WriteLinks, ACopyReadsNoLinkAndReplacesNothing) {
  const std::string copy = Root + "\\install\\kopie.txt";
  for (const char* name : {"symbolic.txt", "hard.txt"}) {
    SCOPED_TRACE(name);
    std::string path = Root + "\\install\\" + name;
    CaptureLog log;
    EXPECT_EQ(CopyPlainFile(path.c_str(), copy.c_str()), CopyResult::Failed);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Datei ist ein Verweis auf eine andere Datei: " + path});
    EXPECT_FALSE(PathExists(copy.c_str()));
    EXPECT_FALSE(PathExists((copy + ".part").c_str()));
    EXPECT_FALSE(SameFileBytes(path.c_str(), path.c_str()));
  }
  const std::string plain = Root + "\\install\\quelle.txt";
  ASSERT_TRUE(WriteWholeFile(plain, "Inhalt"));
  CaptureLog log;
  for (const char* link : {"symbolic.txt", "hard.txt"}) {
    std::string target = Root + "\\install\\" + link;
    EXPECT_EQ(CopyPlainFile(plain.c_str(), target.c_str()), CopyResult::TargetExists) << link;
  }
  EXPECT_EQ(CopyPlainFile(plain.c_str(), copy.c_str()), CopyResult::Copied);
  EXPECT_EQ(ReadWholeFile(copy), "Inhalt");
  EXPECT_TRUE(SameFileBytes(plain.c_str(), copy.c_str()));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(ReadWholeFile(Root + "\\protected\\a.txt"), "geschuetzt");
  EXPECT_EQ(ReadWholeFile(Root + "\\protected\\b.txt"), "geschuetzt");
}

}  // namespace
