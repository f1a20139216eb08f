// Folder and file operations under Wine on real folders, each result read back
// through the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/windows_api.h"
#include "files/disk_file.h"
#include "files/file_search.h"
#include "files/paths.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The attributes are set after writing, so a read-only file can still be filled. False means one
// of the two steps failed.
bool MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  return WriteWholeFile(path, "data") && SetFileAttributesA(path.c_str(), attributes);
}

// A file opened without delete sharing: nobody can delete it while it is held.
struct HeldFile {
  explicit HeldFile(const std::string& path)
      : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, not as null.
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  // A copy would close the same handle a second time.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  HANDLE handle;
};

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = "C:\\" + UniqueName("files_paths");
    // Leftovers at this path would falsify the tests, since one of them expects CreateFolder to
    // make the root itself.
    ASSERT_FALSE(Exists(root));
  }
  // Cleaned with plain platform calls, so that a fault in RemoveFolder cannot
  // leave leftovers for the next run.
  void TearDown() override { RemoveTree(root); }
  // Works depth first, because RemoveDirectoryA takes only empty folders. Errors are ignored: for
  // a missing folder both the search and the removal just fail.
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = entry.cFileName, path = folder + "\\" + name;
        // Following ".." would recurse into the parent, outside the test's folder. In a do-while,
        // continue still runs the condition, so FindNextFileA moves on.
        if (name == "." || name == "..") continue;
        // DeleteFileA refuses a read-only file. The folder check below uses the attributes found
        // by the search, so this reset does not affect it.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(path);
        else
          DeleteFileA(path.c_str());
      } while (FindNextFileA(search, &entry));
      // Closed before the folder is removed, since an open search keeps a handle on it.
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }
  std::string In(const std::string& name) { return root + "\\" + name; }

  std::string root;
  CaptureLog log;
};

TEST_F(PathsTest, CreateFolderMakesEveryMissingParent) {
  std::string deep = In("A\\B\\C");
  EXPECT_TRUE(CreateFolder(deep.c_str(), OnSuccess::Report));
  for (const std::string& folder : {root, In("A"), In("A\\B"), deep})
    EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << folder;
  // Four folders were made (root, A, B and C), but only the path asked for gets a line.
  EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis kreiert: " + deep});

  // An existing folder (also with a trailing backslash) is success and silent.
  log.Clear();
  EXPECT_TRUE(CreateFolder(deep.c_str(), OnSuccess::Report));
  // D and E do not exist yet, so this call really creates folders; Silent is what keeps the log
  // empty.
  EXPECT_TRUE(CreateFolder((In("A\\D\\E") + "\\").c_str(), OnSuccess::Silent));
  EXPECT_TRUE(Exists(In("A\\D\\E")));
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(PathsTest, CreateFolderFailuresAreLoggedNotReportedAsSuccess) {
  ASSERT_TRUE(CreateFolder(root.c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("file")));
  const std::string tooLong = In(std::string(600, 'x'));
  const std::string cases[] = {
      In("file"),               // a file stands where the folder should be
      In("file\\sub\\deeper"),  // ... or where a parent should be
      tooLong,
  };
  for (const std::string& path : cases) {
    log.Clear();
    EXPECT_FALSE(CreateFolder(path.c_str(), OnSuccess::Report)) << path;
    // The line names the full path asked for, even when the obstacle is a parent such as "file".
    EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis NICHT kreiert: " + path});
  }
  EXPECT_FALSE(Exists(In("file\\sub")));
}

TEST_F(PathsTest, DeleteFileClearsReadOnlyAndTakesMissingAsDone) {
  ASSERT_TRUE(CreateFolder(root.c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("ro.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(DeleteFile(In("ro.txt").c_str(), DeleteReport::ReportFailures));
  EXPECT_FALSE(Exists(In("ro.txt")));
  EXPECT_TRUE(DeleteFile(In("missing.txt").c_str(), DeleteReport::ReportFailures));
  // With the folder missing too, the platform gives a different error (path not found, not file
  // not found); both count as done.
  EXPECT_TRUE(DeleteFileIn(In("nofolder").c_str(), "missing.txt", DeleteReport::ReportFailures));
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(PathsTest, DeleteFileOfAHeldFileFailsAndReportsOnlyWhenAsked) {
  ASSERT_TRUE(CreateFolder(root.c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("held.txt")));
  HeldFile held(In("held.txt"));
  // If the open had failed, nothing would block the deletions below.
  ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileIn(root.c_str(), "held.txt", DeleteReport::ReportNothing));
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(DeleteFile(In("held.txt").c_str(), DeleteReport::ReportFailures));
  EXPECT_EQ(log.messages, std::vector<std::string>{"Datei NICHT gelöscht: " + In("held.txt")});
  EXPECT_TRUE(Exists(In("held.txt")));

  // A joined path too long for a path buffer is refused with the same line.
  log.Clear();
  // A missing file counts as deleted, so this case shows that an overlong path is not mistaken for
  // a missing one.
  std::string name(600, 'n');
  EXPECT_FALSE(DeleteFileIn(root.c_str(), name.c_str(), DeleteReport::ReportFailures));
  EXPECT_EQ(log.messages, std::vector<std::string>{"Datei NICHT gelöscht: " + In(name)});
}

TEST_F(PathsTest, RemoveFolderRemovesEverythingInside) {
  ASSERT_TRUE(CreateFolder(In("top\\sub\\subsub").c_str(), OnSuccess::Silent));
  // Names that merely begin with a dot must be removed as well; skipping them would leave "top"
  // not empty.
  ASSERT_TRUE(CreateFolder(In("top\\.dotfolder").c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("top\\a.txt")));
  ASSERT_TRUE(MakeFile(In("top\\.hidden"), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MakeFile(In("top\\sub\\ro.txt"), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFile(In("top\\sub\\subsub\\b.txt"), FILE_ATTRIBUTE_SYSTEM));
  // Windows refuses to remove a read-only folder, so the attribute has to be cleared on folders as
  // well as files.
  SetFileAttributesA(In("top\\sub").c_str(), FILE_ATTRIBUTE_READONLY);

  EXPECT_TRUE(RemoveFolder(In("top").c_str(), OnSuccess::Report));
  EXPECT_FALSE(Exists(In("top")));
  EXPECT_TRUE(Exists(root));
  // Only the folder asked for is reported, not what was inside.
  EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis gelöscht: " + In("top")});

  // A missing folder: false, and nothing to say about it.
  log.Clear();
  // Unlike DeleteFile, which takes a missing file as done, RemoveFolder answers false here.
  EXPECT_FALSE(RemoveFolder(In("top").c_str(), OnSuccess::Report));
  EXPECT_FALSE(RemoveFolderIn(In("nothere").c_str(), "sub", OnSuccess::Report));
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(PathsTest, RemoveFolderStopsAtAHeldFileAndSaysNothing) {
  ASSERT_TRUE(CreateFolder(In("top\\sub").c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("top\\sub\\held.txt")));
  HeldFile held(In("top\\sub\\held.txt"));
  ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RemoveFolder(In("top").c_str(), OnSuccess::Report));
  EXPECT_TRUE(Exists(In("top\\sub\\held.txt")));
  // The failure two levels down comes back as false only, even with Report.
  EXPECT_TRUE(log.messages.empty());
}

TEST_F(PathsTest, RenameFileLogsOldPathAndNewName) {
  ASSERT_TRUE(CreateFolder(root.c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("old.txt")));
  ASSERT_TRUE(MakeFile(In("taken.txt")));
  EXPECT_TRUE(RenameFile(root.c_str(), "old.txt", "new.txt"));
  EXPECT_TRUE(Exists(In("new.txt")));
  EXPECT_FALSE(Exists(In("old.txt")));
  EXPECT_EQ(log.messages, std::vector<std::string>{"Datei umbenannt: " + In("old.txt") + " ->-> new.txt"});

  log.Clear();
  // The new name is already in use, so the rename is refused. The failure lines carry only the old
  // path, without the new name.
  EXPECT_FALSE(RenameFile(root.c_str(), "new.txt", "taken.txt"));
  EXPECT_FALSE(RenameFile(root.c_str(), "gone.txt", "other.txt"));
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Datei nicht umbenannt: " + In("new.txt"),
                                                    "Datei nicht umbenannt: " + In("gone.txt")}));
  EXPECT_EQ(ReadWholeFile(In("taken.txt")), "data");

  EXPECT_TRUE(PathExists(In("new.txt").c_str()));
  EXPECT_TRUE(PathExists(root.c_str()));
  EXPECT_FALSE(PathExists(In("old.txt").c_str()));
}

TEST_F(PathsTest, SearchReturnsDotNamesButNotTheDotEntries) {
  ASSERT_TRUE(CreateFolder(In("list\\sub").c_str(), OnSuccess::Silent));
  ASSERT_TRUE(CreateFolder(In("empty").c_str(), OnSuccess::Silent));
  ASSERT_TRUE(MakeFile(In("list\\.profile")));
  // Guards against a check that looks only at the leading dots: "..x" is an ordinary name.
  ASSERT_TRUE(MakeFile(In("list\\..x")));
  ASSERT_TRUE(MakeFile(In("list\\a.txt")));

  for (const std::string& folder : {In("list"), In("list") + "\\"}) {
    FileSearch search;
    std::set<std::string> files, folders;
    ASSERT_EQ(FindFirst(search, folder.c_str()), FindResult::HasEntry);
    // FindFirst has already loaded the first entry, so it is used before FindNext is called.
    do {
      (search.isFolder ? folders : files).insert(search.Name());
    } while (FindNext(search));
    EXPECT_EQ(files, (std::set<std::string>{".profile", "..x", "a.txt"}));
    EXPECT_EQ(folders, std::set<std::string>{"sub"});
    EXPECT_EQ(search.handle, INVALID_HANDLE_VALUE);  // closed at the end
    EXPECT_FALSE(FindNext(search));
  }

  FileSearch search;
  // The folder holds only "." and "..", which gives NoEntry; CannotOpen is kept for a folder that
  // cannot be searched.
  EXPECT_EQ(FindFirst(search, In("empty").c_str()), FindResult::NoEntry);
  EXPECT_EQ(FindFirst(search, ""), FindResult::NoEntry);
  EXPECT_EQ(FindFirst(search, In("missing").c_str()), FindResult::CannotOpen);
  EXPECT_EQ(FindFirst(search, In(std::string(520, 'x')).c_str()), FindResult::CannotOpen);
  EXPECT_EQ(search.handle, INVALID_HANDLE_VALUE);

  ASSERT_EQ(FindFirst(search, In("list").c_str()), FindResult::HasEntry);
  // Leaving a search before its end needs this call; running to the end closes the handle by
  // itself.
  EndSearch(search);
  EXPECT_EQ(search.handle, INVALID_HANDLE_VALUE);
}

TEST_F(PathsTest, SetTimeChangesOnlyTheLastWriteTime) {
  ASSERT_TRUE(CreateFolder(root.c_str(), OnSuccess::Silent));
  std::string path = In("stamp.bin");
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::CreateForWrite);
  file.Write("abc", 3);
  FILETIME accessedBefore = {};
  {
    // The DiskFile still has the file open for writing, so the probe must share write access or
    // its open would fail.
    HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    GetFileTime(probe, nullptr, &accessedBefore, nullptr);
    CloseHandle(probe);
  }
  // The value counts units of 100 ns, so its last seven digits, 7000000, are the 0.7 seconds; an
  // exact match below shows that fractions survive.
  const std::uint64_t stamp = 132682364967000000ull;  // 2021-06-15 12:34:56.7 UTC
  // Set after the write, which would otherwise renew the time, and while the file is still open.
  file.SetTime(stamp);
  file.Close();

  HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  FILETIME accessed = {}, written = {};
  ASSERT_TRUE(GetFileTime(probe, nullptr, &accessed, &written));
  CloseHandle(probe);
  // The high half is widened to 64 bits before the shift, as a 32-bit value cannot be shifted by
  // 32.
  EXPECT_EQ((std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime, stamp);
  // Wine has no creation time of its own (it reports the earlier of the
  // change and modification times), so the time that must stay is checked on
  // the access time.
  EXPECT_EQ(CompareFileTime(&accessed, &accessedBefore), 0);
}

}  // namespace
