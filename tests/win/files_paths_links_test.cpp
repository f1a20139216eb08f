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

}  // namespace
