// JoinPath (into a separate buffer and in place in either of its inputs) and
// the file type table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/paths.h"

namespace {

struct JoinCase {
  const char* folder;
  const char* name;
  const char* joined;
};

// One backslash ends up between the parts, whether the folder, the name or neither brings it, but
// an empty folder adds none. An empty name still gets the backslash, and a bare drive such as C:
// becomes its root instead of a drive-relative path.
constexpr JoinCase JoinCases[] = {
    {"C:\\Prog", "a.txt", "C:\\Prog\\a.txt"},
    {"C:\\Prog\\", "a.txt", "C:\\Prog\\a.txt"},
    {"C:\\Prog", "\\a.txt", "C:\\Prog\\a.txt"},
    {"", "a.txt", "a.txt"},
    {"", "\\a.txt", "\\a.txt"},
    {"C:\\Prog", "", "C:\\Prog\\"},
    {"C:", "Sub\\b", "C:\\Sub\\b"},
};

TEST(JoinPath, SameTextInASeparateBufferAndInPlaceInEither) {
  for (const JoinCase& c : JoinCases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    Text separate;
    ASSERT_TRUE(JoinPath(c.folder, c.name, separate));
    EXPECT_STREQ(separate.c_str(), c.joined);

    // The folder's own buffer is the destination: its text already stands at the front, and the
    // name goes behind it.
    Text folder;
    folder.Set(c.folder);
    ASSERT_TRUE(JoinPath(folder.c_str(), c.name, folder));
    EXPECT_STREQ(folder.c_str(), c.joined);

    // Here the name stands at the front of the destination and has to move back before the folder
    // is written there; with C:\Prog, a.txt moves by 8 characters.
    Text name;
    name.Set(c.name);
    ASSERT_TRUE(JoinPath(c.folder, name.c_str(), name));
    EXPECT_STREQ(name.c_str(), c.joined);
  }
}

TEST(JoinPath, ExactlyFullBufferFitsOneMoreIsRefused) {
  // 507 + "\" + 4 = 512 characters: the largest path a buffer holds.
  std::string folder = "C:\\" + std::string(504, 'f');
  Text in;
  ASSERT_TRUE(in.Set(folder.c_str()));
  ASSERT_TRUE(JoinPath(in.c_str(), "abcd", in));
  EXPECT_EQ(in.size(), 512u);
  EXPECT_EQ(std::string(in.c_str()), folder + "\\abcd");

  // One character more: refused, and the destination (here the folder's own
  // buffer) is emptied rather than left holding a path that is not the join.
  in.Set(folder.c_str());
  // 507 + 1 + 5 makes 513 characters.
  EXPECT_FALSE(JoinPath(in.c_str(), "abcde", in));
  EXPECT_STREQ(in.c_str(), "");

  // The guard bytes behind a small destination stay untouched.
  char small[12];
  std::memset(small, '#', sizeof small);
  // The join needs 13 characters and a zero but the size given is 8. The refusal writes one zero
  // at the front; bytes 1 to 7, though within the size, keep their filler too.
  EXPECT_FALSE(JoinPath("C:\\Prog", "a.txt", small, 8));
  EXPECT_EQ(small[0], 0);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(small[i], '#');
}

TEST(FileTypeOfName, Table) {
  struct Case {
    const char* name;
    std::uint16_t type;
  };
  constexpr Case cases[] = {
      {"SETUP.EXE", 3}, {"setup.exe", 3}, {"Setup.Exe", 3}, {"exe", 0}, {"readme", 0},
      {".exe", 3},      {"readme.", 0},   {"a.b.txt", 2},   {"a.txt.bak", 0},
      {"x.c", 2},       {"x.h", 2},       {"x.bat", 2},     {"x.inc", 2}, {"x.ini", 2},
      {"x.log", 2},     {"x.pas", 2},     {"x.mid", 4},     {"x.MP3", 4}, {"x.wav", 4},
      {"x.m3u", 5},     {"x.bmp", 6},     {"x.jpg", 7},     {"x.jpeg", 0}, {"x.gif", 8},
      {"x.png", 9},     {"x.htm", 10},    {"x.HTML", 10},   {"x.php", 10}, {"x.pdf", 11},
      {"x.bdb", 12},    {"x.shp", 13},    {"x.ac1", 14},    {"x.pal", 15}, {"x.dia", 16},
      {"x.frc", 17},    {"x.mjo", 18},    {"x.ly", 19},     {"x.y", 0},   {"x.cc", 0},
      {"C:\\a.b\\readme", 0}, {"", 0},    {".", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(std::uint16_t(FileTypeOfName(c.name)), c.type) << c.name;
}

}  // namespace

namespace {

TEST(NormalFolder, WritingsOfOneFolderAgree) {
  struct Case {
    const char* folder;
    const char* normal;
  };
  // A ".." at the root of a drive or share stays at that root. C: and C:Daten get no backslash,
  // because they are relative to the drive's current folder.
  constexpr Case cases[] = {
      {"C:\\Programme\\App", "C:\\PROGRAMME\\APP"},
      {"c:\\programme\\app\\", "C:\\PROGRAMME\\APP"},
      {"C:/Programme//App/./", "C:\\PROGRAMME\\APP"},
      {"C:\\Programme\\.\\Alt\\..\\App\\\\", "C:\\PROGRAMME\\APP"},
      {"C:\\", "C:\\"},
      {"C:\\.\\", "C:\\"},
      {"C:\\..\\..", "C:\\"},
      {"C:", "C:"},
      {"C:Daten", "C:DATEN"},
      {"\\\\Server\\Freigabe\\App\\", "\\\\SERVER\\FREIGABE\\APP"},
      {"\\\\server\\freigabe\\..\\..", "\\\\SERVER\\FREIGABE"},
      {"\\Programme\\App", "\\PROGRAMME\\APP"},
      {"Daten\\.", "DATEN"},
      {"C:\\Gr\xfc\xdf""e\\\xe4", "C:\\GR\xdc\xdf""E\\\xc4"},  // Windows-1252 letters fold
      {"", ""},
  };
  for (const Case& c : cases) {
    Text normal;
    ASSERT_TRUE(NormalFolder(c.folder, normal)) << c.folder;
    EXPECT_STREQ(normal.c_str(), c.normal) << c.folder;
  }
  EXPECT_TRUE(SameFolderPath("C:\\Programme\\Trelvik\\", "c:\\PROGRAMME\\trelvik"));
  EXPECT_FALSE(SameFolderPath("C:\\Programme\\Trelvik", "C:\\Programme\\Trelvik2"));
  EXPECT_FALSE(SameFolderPath("C:\\App", "D:\\App"));
}

TEST(NormalFolder, TooLongIsRefused) {
  std::string longFolder = "C:\\" + std::string(TextCapacity, 'a');
  Text normal;
  EXPECT_FALSE(NormalFolder(longFolder.c_str(), normal));
  EXPECT_TRUE(normal.empty());
  // Both paths are too long for NormalFolder, yet they compare equal: a refused normal form does
  // not by itself make two folders different.
  EXPECT_TRUE(SameFolderPath(longFolder.c_str(), longFolder.c_str()));
}

}  // namespace
