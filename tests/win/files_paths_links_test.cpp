// RemoveFolder never follows a link: a symbolic link (or junction) inside the
// folder is removed as the link, never entered, and what it points to keeps
// its files. The links are Unix symbolic links made in the prefix by the
// test's fixture step (files_links_test.cmake); Wine shows a link to a folder
// as a folder that is a reparse point.
//
// Wine 8 resolves such a link inside its server for every call that would
// remove or rename it (RemoveDirectoryA answers "directory not empty" for the
// target, a delete-on-close handle opened with FILE_FLAG_OPEN_REPARSE_POINT
// acts on the target as well), so no Windows call removes the link itself
// there. On Windows RemoveDirectoryA removes a link or junction and leaves its
// target. Both outcomes are accepted below; what may never happen, the target
// losing its files, is checked strictly.
#include <gtest/gtest.h>

#include <string>

#include "base/windows_api.h"
#include "files/paths.h"
#include "support/capture_log.h"

namespace {

const std::string Root = "C:\\files_links";

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

void ExpectTargetUntouched() {
  EXPECT_TRUE(Exists(Root + "\\target\\keep.txt"));
  EXPECT_TRUE(Exists(Root + "\\target\\inner\\deep.txt"));
}

void ExpectLinkedFolder(const std::string& path) {
  // The fixture's link must look like a linked folder, or the test shows nothing.
  DWORD attributes = AttributesOf(path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  ASSERT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

TEST(RemoveFolderLinks, LinkInsideIsNeverEntered) {
  ExpectLinkedFolder(Root + "\\outer\\link");
  CaptureLog log;
  bool removed = RemoveFolder((Root + "\\outer").c_str(), OnSuccess::Report);
  ExpectTargetUntouched();
  if (removed) {
    EXPECT_FALSE(Exists(Root + "\\outer"));
    EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis gelöscht: " + Root + "\\outer"});
  } else {
    // The link could not be removed as itself: the folder stays with it and,
    // like any entry that cannot be removed, it is not reported.
    EXPECT_TRUE(Exists(Root + "\\outer\\link"));
    EXPECT_TRUE(log.messages.empty());
  }
}

TEST(RemoveFolderLinks, FolderGivenAsALinkIsRemovedAsTheLink) {
  ExpectLinkedFolder(Root + "\\toplink");
  CaptureLog log;
  bool removed = RemoveFolder((Root + "\\toplink").c_str(), OnSuccess::Silent);
  ExpectTargetUntouched();
  if (removed) {
    EXPECT_FALSE(Exists(Root + "\\toplink"));
  } else {
    EXPECT_TRUE(Exists(Root + "\\toplink"));
    EXPECT_EQ(log.messages,
              std::vector<std::string>{"Verzeichnis NICHT gelöscht: " + Root + "\\toplink"});
  }
}

// Deleting never acts on what a link leads to. A symbolic link to a file is
// deleted as the link on Windows; Wine opens its target whatever the flags,
// so there it is refused and stays. A second hard link is only a name: it
// goes, and the other name keeps the data.
TEST(DeleteLinks, ALinkAtTheNameIsNeverFollowed) {
  std::string link = Root + "\\deletes\\symbolic.txt";
  CaptureLog log;
  bool deleted = DeleteFile(link.c_str(), DeleteReport::ReportFailures);
  ExpectTargetUntouched();
  if (deleted) {
    EXPECT_FALSE(Exists(link));
    EXPECT_TRUE(log.messages.empty());
  } else {
    EXPECT_TRUE(Exists(link));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Datei ist ein Verweis auf eine andere Datei: " + link,
                                                      "Datei NICHT gelöscht: " + link}));
  }

  std::string hard = Root + "\\deletes\\hard.txt";
  ASSERT_TRUE(Exists(hard));
  EXPECT_TRUE(DeleteFile(hard.c_str(), DeleteReport::ReportFailures));
  EXPECT_FALSE(Exists(hard));
  EXPECT_TRUE(Exists(Root + "\\target\\hardkeep.txt"));

  // A plain read-only file goes as before, and a missing one counts as gone.
  std::string plain = Root + "\\deletes\\plain\\alt.txt";
  HANDLE file = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(DeleteFile(plain.c_str(), DeleteReport::ReportFailures));
  EXPECT_FALSE(Exists(plain));
  EXPECT_TRUE(DeleteFile(plain.c_str(), DeleteReport::ReportFailures));
}

// A folder on the way to the name is checked as well as the name: a link
// there (the folder given, or one of the name's own folders) refuses the
// deletion before anything is opened.
TEST(DeleteLinks, ALinkedFolderOnTheWayRefusesTheDeletion) {
  ExpectLinkedFolder(Root + "\\deletes\\linked");
  struct Case {
    std::string folder, name, link;
  };
  const std::string linked = Root + "\\deletes\\linked";
  for (const Case& c : {Case{Root + "\\deletes", "linked\\keep.txt", linked},
                        Case{Root, "deletes\\linked\\inner\\deep.txt", linked},
                        Case{linked, "keep.txt", linked},
                        Case{linked + "\\", "inner\\deep.txt", linked}}) {
    SCOPED_TRACE(c.folder + " + " + c.name);
    CaptureLog log;
    EXPECT_FALSE(NoLinkOnTheWay(c.folder.c_str(), c.name.c_str(), false));
    EXPECT_TRUE(log.messages.empty());
    EXPECT_FALSE(DeleteFileIn(c.folder.c_str(), c.name.c_str(), DeleteReport::ReportFailures));
    std::string path = c.folder + (c.folder.back() == '\\' ? "" : "\\") + c.name;
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"Verzeichnis ist ein Verweis auf ein anderes Verzeichnis: " + c.link,
                                        "Datei NICHT gelöscht: " + path}));
    ExpectTargetUntouched();
  }
  // Plain and missing folders on the way are no links.
  for (const char* name : {"plain\\x.txt", "missing\\sub\\x.txt", "x.txt"})
    EXPECT_TRUE(NoLinkOnTheWay((Root + "\\deletes").c_str(), name, true)) << name;
  EXPECT_TRUE(NoLinkOnTheWay("C:\\", "files_links\\deletes\\plain\\x.txt", true));
}

}  // namespace
