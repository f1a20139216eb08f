/*
 * Builds small packages in memory from a PackageLayout, patches their bytes or appends a
 * certificate table where a test needs it, and reads them back from memory or from a scratch file.
 * Valid packages are compared with the layout they came from; refused ones must leave a single
 * InvalidPackageText line in the CaptureLog. The offsets used for patching are derived from
 * SampleLayout, so its name, skin size and first files can change only together with them. Further
 * tests cover the rules for names, the search for clashes, pinned encodings and the setup's copy
 * of its own package.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/disk_file.h"
#include "package/crc32.h"
#include "package/entry_names.h"
#include "package/integrity.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "package/setup_copy_file.h"
#include "support/awkward_names.h"
#include "support/capture_log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes in front of the package data. With 64 of them and SampleLayout's skin of 100, the skin
// block starts at 64 and the first file's stream at 164.
const Bytes Stub(64, 0xCC);

// Each file made here has a stream of 5 bytes, so the three streams of SampleLayout start at 164,
// 169 and 174 and the directory follows at 179.
PackageFile CarriedFile(const char* name, FolderKind folderKind = FolderKind::Program) {
  PackageFile file;
  file.name = name;
  file.folderKind = folderKind;
  file.fileTime = 0x01D9000012345678ull;
  file.unpackedSize = 3;
  file.data = {0x4B, 0x4C, 0x4A, 0x06, 0x00};  // "abc", fixed Huffman block
  return file;
}

// A data-only file has an entry in the directory but brings no stream, so data and unpackedSize
// keep their defaults.
PackageFile DataOnlyFile(const char* name) {
  PackageFile file;
  file.name = name;
  file.folderKind = FolderKind::DataOnly;
  return file;
}

// The layout most tests start from. Position matters: files[0] becomes directory entry 1, because
// entry 0 is the skin block, and one file lies in the data folder so that needsDataFolder is set.
PackageLayout SampleLayout() {
  PackageLayout layout;
  layout.language = 1;
  layout.versionMajor = 2;
  layout.versionMinor = 17;
  layout.name = "Demo";
  layout.displayIcon = "Tool.exe,1";
  layout.skin = Bytes(100, 0x5A);
  layout.files = {CarriedFile("Tool.exe"), CarriedFile("docs\\Liesmich.txt"),
                  CarriedFile("daten.bin", FolderKind::Data)};
  layout.files[0].shortcutKind = ShortcutKind::StartMenuAndDesktop;
  layout.files[0].iconIndex = 3;
  layout.files[1].service = 1;
  layout.associations = {{"abc", "Tool.exe", "Demo-Datei", 1}, {"Xyz", "Tool.exe", "", 0}};
  return layout;
}

// Offsets inside a directory encoded for SampleLayout (package name "Demo").
constexpr std::size_t NameSizeAt = 8;
// Behind the 8 header bytes come the 2-byte size of the name field and the field itself, "Demo"
// with its zero, 5 bytes. That puts the entry count at 15 and the first entry record at 17;
// another package name would move both.
constexpr std::size_t CountAt = 10 + 5;
constexpr std::size_t FirstEntryAt = CountAt + 2;

// The last four bytes of an unsigned package hold the directory's offset, low byte first. With a
// certificate table appended, those bytes belong to the table, so callers pass the image as it was
// before.
std::size_t DirectoryAt(const Bytes& image) {
  std::size_t end = image.size();
  return std::size_t(image[end - 4]) | (std::size_t(image[end - 3]) << 8) |
         (std::size_t(image[end - 2]) << 16) | (std::size_t(image[end - 1]) << 24);
}

void PutU16At(Bytes& image, std::size_t at, std::uint16_t value) {
  image[at] = std::uint8_t(value);
  image[at + 1] = std::uint8_t(value >> 8);
}

void PutU32At(Bytes& image, std::size_t at, std::uint32_t value) {
  PutU16At(image, at, std::uint16_t(value));
  PutU16At(image, at + 2, std::uint16_t(value >> 16));
}

// The data offset of entry 1 ("Tool.exe") in SampleLayout, whose stub has 64
// bytes and whose skin block 100; its stream has 5 bytes.
constexpr std::size_t SecondOffsetAt = FirstEntryAt + 24 + 7;

// A file in the test's working folder, removed when the test ends.
struct ScratchFile {
  // The pointer is kept, not the text, so the name must outlive the object; the tests pass string
  // literals.
  const char* path;
  explicit ScratchFile(const char* name) : path(name) {}
  ~ScratchFile() { std::remove(path); }
  operator const char*() const { return path; }
};

// Reads the image without touching the disk; "Paket.exe" is just the name handed along with the
// bytes. packageName may stay null when a test has no use for the name.
bool Read(PackageDirectory& directory, const Bytes& image, Text* packageName = nullptr) {
  return ReadPackageDirectoryFromMemory(directory, "Paket.exe", image.data(), image.size(),
                                        packageName);
}

void WriteFile(const char* path, const Bytes& bytes) {
  DiskFile file;
  file.SetName(path);
  file.Open(OpenMode::CreateForWrite);
  file.Write(bytes.data(), std::uint32_t(bytes.size()));
  file.Close();
}

// The buffer is sized from the file before one exact read, so the result has the file's full
// length and comparing sizes also finds a copy that is too short or too long.
Bytes ReadFile(const char* path) {
  DiskFile file;
  file.SetName(path);
  file.Open(OpenMode::ReadShared);
  Bytes bytes(std::size_t(file.GetSize()));
  file.ReadExact(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

std::uint64_t FileTimeOf(const char* path) {
  DiskFile file;
  file.SetName(path);
  file.Open(OpenMode::ReadShared);
  std::uint64_t time = 0;
  file.GetTime(&time);
  return time;
}

TEST(PackageDirectory, ReadsWhatTheWriterWrote) {
  PackageLayout layout = SampleLayout();
  // The layout has to pass the writer's own check first; otherwise a failed read below would not
  // tell whether reader or layout is at fault.
  ASSERT_FALSE(CheckPackageLayout(layout, Stub.size()).Found());
  Bytes image = BuildPackageImage(Stub, layout);
  ScratchFile path("package_directory_sample.exe");
  WriteFile(path, image);

  // Both ways of reading must give the same directory, so the whole list of expectations runs once
  // for each.
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "memory");
    CaptureLog log;
    PackageDirectory directory;
    // The name comes back to the caller; the running package's stays.
    PackageName.Set("Laufend");
    Text name;
    ASSERT_TRUE(fromFile ? ReadPackageDirectory(directory, path, &name)
                         : Read(directory, image, &name));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_STREQ(name.c_str(), "Demo");
    EXPECT_STREQ(PackageName.c_str(), "Laufend");
    EXPECT_EQ(directory.directoryOffset, DirectoryAt(image));
    // Three files and the skin block, which counts as entry 0.
    EXPECT_EQ(directory.entryCount, 4);
    // Set because of daten.bin, the one file of kind Data.
    EXPECT_TRUE(directory.needsDataFolder);
    EXPECT_EQ(directory.VersionMajor(), 2);
    EXPECT_EQ(directory.VersionMinor(), 17);
    EXPECT_STREQ(directory.DisplayIconText.c_str(), "Tool.exe,1");

    const PackageEntry& skin = *directory.entries[0];
    EXPECT_EQ(skin.dataOffset, Stub.size());
    EXPECT_EQ(skin.unpackedSize, 100u);
    EXPECT_STREQ(skin.name.c_str(), "");
    const PackageEntry& tool = *directory.entries[1];
    EXPECT_STREQ(tool.name.c_str(), "Tool.exe");
    // A record has 23 fixed bytes, then the name and its zero: 23 + 8 + 1 = 32.
    EXPECT_EQ(tool.recordLength, 23 + 9);
    EXPECT_EQ(tool.shortcutKind, ShortcutKind::StartMenuAndDesktop);
    EXPECT_EQ(tool.iconIndex, 3);
    EXPECT_EQ(tool.dataOffset, Stub.size() + 100);
    EXPECT_EQ(tool.fileTime, 0x01D9000012345678ull);
    EXPECT_EQ(tool.unpackedSize, 3u);
    EXPECT_EQ(directory.entries[2]->service, 1);
    // The stream of entry 1 starts at 164 and has 5 bytes, which puts this one at 169.
    EXPECT_EQ(directory.entries[2]->dataOffset, Stub.size() + 105);
    EXPECT_EQ(directory.entries[3]->folderKind, FolderKind::Data);
    EXPECT_EQ(directory.entries.size(), 4u);

    ASSERT_EQ(directory.associationCount, 2);
    EXPECT_STREQ(directory.associations[0].Extension(), "abc");
    EXPECT_STREQ(directory.associations[0].Program(), "Tool.exe");
    EXPECT_STREQ(directory.associations[0].ThirdText(), "Demo-Datei");
    EXPECT_EQ(directory.associations[0].iconIndex, 1);
    // The package brings the association's texts and icon; reading it does not select the
    // association.
    EXPECT_FALSE(directory.associations[0].selected);
    EXPECT_STREQ(directory.associations[1].ThirdText(), "");
  }
}

// Without files the directory holds the skin record alone. A count of 0 must give the same single
// entry as a count of 1, and the fields behind the records, such as the icon reference, must still
// be found in their places.
TEST(PackageDirectory, SkinRecordIsReadForCountsZeroAndOne) {
  PackageLayout layout = SampleLayout();
  layout.files.clear();
  layout.associations.clear();
  Bytes image = BuildPackageImage(Stub, layout);
  std::size_t directoryAt = DirectoryAt(image);
  for (std::uint16_t count : {0, 1}) {
    SCOPED_TRACE(count);
    // The count lies at 15, outside the 8 header bytes that the check value covers, so patching it
    // does not spoil the check.
    PutU16At(image, directoryAt + CountAt, count);
    CaptureLog log;
    PackageDirectory directory;
    ASSERT_TRUE(Read(directory, image));
    EXPECT_EQ(directory.entryCount, count);
    ASSERT_NE(directory.entries[0], nullptr);
    EXPECT_EQ(directory.entries[0]->unpackedSize, 100u);
    EXPECT_EQ(directory.entries.size(), 1u);
    EXPECT_STREQ(directory.DisplayIconText.c_str(), "Tool.exe,1");
    // The list begins with its end marker.
    EXPECT_EQ(directory.associationCount, 0);
    EXPECT_FALSE(directory.needsDataFolder);
    // Entry 0 has an empty name, but 0 is also the answer for "not found", so callers must not
    // take it for a match.
    EXPECT_EQ(FindEntry(directory, ""), 0);
  }
}

// A data-only file asks for the data folder although the package carries no bytes for it.
TEST(PackageDirectory, DataOnlyEntryNeedsDataFolder) {
  PackageLayout layout = SampleLayout();
  layout.files = {CarriedFile("Tool.exe"), DataOnlyFile("spielstand.dat")};
  Bytes image = BuildPackageImage(Stub, layout);
  CaptureLog log;
  PackageDirectory directory;
  ASSERT_TRUE(Read(directory, image));
  EXPECT_TRUE(directory.needsDataFolder);
  EXPECT_EQ(directory.entries[2]->folderKind, FolderKind::DataOnly);

  // Entry 0 does not count, whatever its folder byte says.
  layout.files = {CarriedFile("Tool.exe")};
  image = BuildPackageImage(Stub, layout);
  // Byte 6 of a record is the folder kind. The value 1 is accepted here for the skin block, yet
  // must not make the package ask for a data folder; 0xFF in the same place is refused in the test
  // below.
  image[DirectoryAt(image) + FirstEntryAt + 6] = 1;
  ASSERT_TRUE(Read(directory, image));
  EXPECT_FALSE(directory.needsDataFolder);
}

// One valid package, one change each; every one is refused with the package
// line, leaves no entries behind and keeps the previous package name.
TEST(PackageDirectory, RejectsWhatTheModelCannotHold) {
  // A case works on the layout before the image is built, through change, or on the finished
  // bytes, through patch, which is given the directory's offset. Damage the writer cannot be asked
  // for, such as a wrong check value, needs patch; what names to use is a matter for change.
  struct Case {
    const char* what;
    void (*change)(PackageLayout&);
    void (*patch)(Bytes&, std::size_t directoryAt);
  };
  auto none = [](PackageLayout&) {};
  // Also serves as a mark: the loop compares patch with it to find the cases whose fault lies in
  // the layout alone. A case that needs no byte change must therefore use this very function and
  // not another empty one.
  auto untouched = [](Bytes&, std::size_t) {};
  const Case cases[] = {
      {"check value", none, [](Bytes& b, std::size_t d) { b[d + 6] ^= 1; }},
      {"patch byte changed", none, [](Bytes& b, std::size_t d) { b[d + 2] = 1; }},
      {"trailer past the end", none, [](Bytes& b, std::size_t) { b[b.size() - 1] = 0x7F; }},
      {"trailer into the trailer", none,
       [](Bytes& b, std::size_t) { PutU16At(b, b.size() - 4, std::uint16_t(b.size() - 8)); }},
      {"count of 65535 for four records", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + CountAt, 0xFFFF); }},
      {"count beyond the records", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + CountAt, 9); }},
      {"5 associations",
       [](PackageLayout& l) { l.associations.assign(5, {"abc", "Tool.exe", "", 0}); }, untouched},
      {"name of 513 characters", [](PackageLayout& l) { l.name.assign(513, 'N'); }, untouched},
      {"name field without zero", none, [](Bytes& b, std::size_t d) { b[d + 10 + 4] = 'x'; }},
      {"name field past the directory", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + NameSizeAt, 0xFFFF); }},
      {"icon reference of 513 characters",
       [](PackageLayout& l) { l.displayIcon.assign(513, 'I'); }, untouched},
      {"entry record of 23 bytes", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + FirstEntryAt, 23); }},
      {"entry record past the directory", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + FirstEntryAt + 24, 500); }},
      {"entry name without zero", none, [](Bytes& b, std::size_t d) {
         // Entry 0 takes 24 bytes, 23 fixed ones and the zero of its empty name, so entry 1 begins
         // that far behind the first record.
         std::size_t second = d + FirstEntryAt + 24;
         b[second + 23 + 8] = 'x';  // the zero after "Tool.exe"
       }},
      {"skin block past the directory", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + FirstEntryAt + 19, 0xFFFF); }},
      {"data offset past the directory", none,
       [](Bytes& b, std::size_t d) { b[d + FirstEntryAt + 24 + 10] = 0x40; }},
      // A stream must lie between the skin block and the directory, after the
      // stream before it: none is read from the setup program, the skin
      // block, the directory or the area of another entry.
      {"data offset into the setup program", none,
       [](Bytes& b, std::size_t d) { PutU32At(b, d + SecondOffsetAt, 10); }},
      {"data offset into the skin block", none,
       [](Bytes& b, std::size_t d) { PutU32At(b, d + SecondOffsetAt, 64 + 50); }},
      {"data offset before the one of the entry before", none,
       [](Bytes& b, std::size_t d) { PutU32At(b, d + SecondOffsetAt, 64 + 100 + 5 + 1); }},
      {"data offset at the directory", [](PackageLayout& l) { l.files.resize(1); },
       [](Bytes& b, std::size_t d) { PutU32At(b, d + SecondOffsetAt, std::uint32_t(d)); }},
      {"association texts without end", none, [](Bytes& b, std::size_t) {
         // The last association's "" third text ends the text area.
         b[b.size() - 4 - 2 - 6 - 1] = 'x';
       }},
      {"association second text outside", none,
       [](Bytes& b, std::size_t) { PutU16At(b, b.size() - 4 - 2 - 6, 200); }},
      {"association list without end", none,
       [](Bytes& b, std::size_t) { PutU16At(b, b.size() - 6, 7); }},
      {"parent folder", [](PackageLayout& l) { l.files[1].name = "..\\Tool.exe"; }, untouched},
      {"parent folder inside", [](PackageLayout& l) { l.files[1].name = "a\\..\\..\\b"; }, untouched},
      {"parent folder with slash", [](PackageLayout& l) { l.files[1].name = "a/../b"; }, untouched},
      {"dots and spaces", [](PackageLayout& l) { l.files[1].name = "a\\.. \\b"; }, untouched},
      {"three dots", [](PackageLayout& l) { l.files[1].name = "...\\b"; }, untouched},
      {"drive", [](PackageLayout& l) { l.files[1].name = "C:\\Windows\\x.dll"; }, untouched},
      {"drive-relative", [](PackageLayout& l) { l.files[1].name = "C:x.dll"; }, untouched},
      {"leading backslash", [](PackageLayout& l) { l.files[1].name = "\\Windows\\x"; }, untouched},
      {"network path", [](PackageLayout& l) { l.files[1].name = "\\\\server\\x"; }, untouched},
      {"leading slash", [](PackageLayout& l) { l.files[1].name = "/etc/x"; }, untouched},
      {"empty file name", [](PackageLayout& l) { l.files[1].name = ""; }, untouched},
      {"data-only parent folder",
       [](PackageLayout& l) { l.files.push_back(DataOnlyFile("..\\x")); }, untouched},
      {"association program climbs",
       [](PackageLayout& l) { l.associations[0].program = "..\\..\\evil.exe"; }, untouched},
      {"association program absolute",
       [](PackageLayout& l) { l.associations[0].program = "C:\\evil.exe"; }, untouched},
      {"package name with folder", [](PackageLayout& l) { l.name = "..\\Demo"; }, untouched},
      {"package name empty", [](PackageLayout& l) { l.name = ""; }, untouched},
      {"alternate data stream", [](PackageLayout& l) { l.files[1].name = "ab:c.txt"; }, untouched},
      {"device name", [](PackageLayout& l) { l.files[1].name = "docs\\NUL.txt"; }, untouched},
      {"trailing dot and space", [](PackageLayout& l) { l.files[1].name = "a.txt. "; }, untouched},
      {"empty component", [](PackageLayout& l) { l.files[1].name = "sub\\\\x.txt"; }, untouched},
      {"name too long for the folders",
       [](PackageLayout& l) { l.files[1].name.assign(MaxEntryNameLength + 1, 'n'); }, untouched},
      {"same file in another case",
       [](PackageLayout& l) { l.files[1].name = "TOOL.EXE"; }, untouched},
      {"file and folder", [](PackageLayout& l) { l.files[1].name = "Tool.exe\\x"; }, untouched},
      {"service in the data folder", [](PackageLayout& l) { l.files[2].service = 1; }, untouched},
      {"data-only service",
       [](PackageLayout& l) { l.files.push_back(DataOnlyFile("Spooler.dat")); l.files.back().service = 1; },
       untouched},
      {"setup copy's name", [](PackageLayout& l) { l.files[1].name = "demo_setup.EXE"; }, untouched},
      {"unknown folder kind", [](PackageLayout& l) { l.files[1].folderKind = FolderKind(3); }, untouched},
      {"unknown shortcut kind",
       [](PackageLayout& l) { l.files[0].shortcutKind = ShortcutKind(3); }, untouched},
      {"skin block's folder byte", none, [](Bytes& b, std::size_t d) { b[d + FirstEntryAt + 6] = 0xFF; }},
      {"skin block's shortcut field", none,
       [](Bytes& b, std::size_t d) { PutU16At(b, d + FirstEntryAt + 2, 0x100); }},
      {"package name with wildcard", [](PackageLayout& l) { l.name = "De*mo?"; }, untouched},
      {"package name too long", [](PackageLayout& l) { l.name.assign(300, 'N'); }, untouched},
      {"package name too long for its shortcut",
       [](PackageLayout& l) { l.name.assign(MaxPackageNameLength + 1, 'N'); }, untouched},
      {"shortcut name too long for the start menu",
       [](PackageLayout& l) {
         // The shortcut is named after the part behind the folder and before the first dot, plus
         // ".lnk": MaxShortcutNameLength - 3 + 4 is one character over the limit. Neither "data\"
         // nor ".bin" counts.
         l.files[2].name = "data\\" + std::string(MaxShortcutNameLength - 3, 's') + ".bin";
         // Without a shortcut the long name would be accepted, as the ShortcutNames test shows.
         l.files[2].shortcutKind = ShortcutKind::StartMenu;
       },
       untouched},
      {"service shortcut name too long for the start menu",
       [](PackageLayout& l) { l.files[1].name = std::string(MaxShortcutNameLength - 16, 's') + ".exe"; },
       untouched},
      {"extension naming another key",
       [](PackageLayout& l) { l.associations[0].extension = "abc\\shell"; }, untouched},
      {"extension of every file", [](PackageLayout& l) { l.associations[1].extension = "*"; }, untouched},
      {"empty extension", [](PackageLayout& l) { l.associations[1].extension = ""; }, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh layout, so one change cannot hide behind another.
    PackageLayout layout = SampleLayout();
    c.change(layout);
    Bytes image = BuildPackageImage(Stub, layout);
    c.patch(image, DirectoryAt(image));

    CaptureLog log;
    PackageDirectory directory;
    // These two are not read from the package. They are set to show that a refused read leaves the
    // caller's choices alone while it empties the entries and associations.
    directory.ProgramFolder.Set("C:\\Programme\\Demo");
    directory.allUsers = true;
    // A valid package is read first, so the entries and counts are filled when the bad one
    // arrives. On a new object the checks for empty entries below would pass even if the reader
    // cleared nothing.
    ASSERT_TRUE(Read(directory, BuildPackageImage(Stub, SampleLayout())));
    Text name;
    name.Set("Vorher");
    // Drops whatever the first read may have logged, so that the count of one error belongs to the
    // refused package.
    log.Clear();

    EXPECT_FALSE(Read(directory, image, &name));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], InvalidPackageText);
    EXPECT_STREQ(name.c_str(), "Vorher");
    EXPECT_EQ(directory.entryCount, 0);
    EXPECT_EQ(directory.associationCount, 0);
    // The list itself may keep its slots; what matters is that none still owns an entry.
    for (const auto& entry : directory.entries) EXPECT_EQ(entry, nullptr);
    EXPECT_STREQ(directory.ProgramFolder.c_str(), "C:\\Programme\\Demo");
    EXPECT_TRUE(directory.allUsers);
    // The writer's own check refuses every layout-level case before writing.
    if (c.patch == untouched) {
      EXPECT_TRUE(CheckPackageLayout(layout, Stub.size()).Found());
    }
  }
}

TEST(PackageDirectory, TooShortOrMissingFiles) {
  CaptureLog log;
  PackageDirectory directory;
  // The 8 header bytes and the 4 bytes of the directory's offset already make 12, so 11 is one
  // byte too few. With 3 bytes even the offset is incomplete, and with 4 it is all there is.
  for (std::size_t size : {0, 3, 4, 11}) {
    SCOPED_TRACE(size);
    Bytes image(size, 0);
    log.Clear();
    EXPECT_FALSE(Read(directory, image));
    EXPECT_EQ(log.errors, std::vector<std::string>{InvalidPackageText});
  }
  log.Clear();
  EXPECT_FALSE(ReadPackageDirectory(directory, "package_no_such_file.exe"));
  // A file that cannot be opened gives the open error alone, without the line about an invalid
  // package behind it.
  EXPECT_EQ(log.errors,
            std::vector<std::string>{"Fehler beim Öffnen der Datei: package_no_such_file.exe"});
}

// The index answers as FindEntry does, for names in any case, names that are
// not there, duplicates (an installed copy may hold one name twice: the
// first counts) and bytes above 127, which only the ASCII letters fold.
TEST(PackageDirectory, EntryIndexFindsWhatFindEntryFinds) {
  PackageDirectory directory;
  // Takes the place of the skin block as entry 0, so the named entries start at 1 as in a real
  // directory.
  directory.AddRecord(std::make_unique<PackageEntry>());
  // Nine characters, matching the % 9 below: both cases of two letters, the separator, a dot, and
  // an umlaut in both cases, which must not be treated as equal.
  const char* letters = "aAbB\\.\xE4\xC4z";
  std::uint32_t seed = 7;
  // A small generator with a fixed seed, giving values from 0 to 32767. The names are the same in
  // each run, so a failure can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::vector<std::string> names;
  // Names of 1 to 5 characters out of nine collide often: 3000 of them hold many duplicates, which
  // is what tests that the first one counts.
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (std::uint32_t n = 1 + next() % 5; n > 0; --n) name += letters[next() % 9];
    names.push_back(name);
    auto entry = std::make_unique<PackageEntry>();
    entry->name.Set(name.c_str());
    directory.AddRecord(std::move(entry));
  }
  EntryIndex index(directory);
  names.push_back("nicht da");
  names.push_back("");
  // Taken by value, because the loop changes the case of some letters before the search; the
  // entries in the directory keep their own writing.
  for (std::string name : names) {
    for (char& c : name) c = (next() & 1) ? FoldCase(c) : c;
    // FindEntry is the measure here, so the test holds for duplicates and misses without a list of
    // expected indexes.
    ASSERT_EQ(index.Find(name.c_str()), FindEntry(directory, name.c_str())) << name;
  }
  ReleasePackageDirectory(directory);
}

TEST(PackageDirectory, HeaderCheckSumIsNotReducedWhenRead) {
  // The check is the sum of language, patch, major and minor, kept in 16 bits. For 1 + 0 + 0 +
  // 65534 it is 65535 and still fits; for the last row it is 66300, stored as 764, which the
  // reader compares with the unreduced sum and refuses.
  struct Case {
    std::uint8_t language, patch, major;
    std::uint16_t minor;
    bool valid;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},
      {1, 1, 255, 1, true},
      {1, 0, 0, 65534, true},
      {1, 0, 0, 65535, false},  // the sum is 65536: the stored check wraps, the reader's does not
      {255, 255, 255, 65535, false},
  };
  for (const Case& c : cases) {
    // Language is byte 0, patch byte 2 and major byte 3; minor takes bytes 4 and 5, low byte
    // first. ComputeHeaderCheck fills bytes 6 and 7.
    std::uint8_t header[8] = {c.language, 0, c.patch, c.major, std::uint8_t(c.minor),
                              std::uint8_t(c.minor >> 8), 0, 0};
    ComputeHeaderCheck(header);
    EXPECT_EQ(HeaderCheckValid(header), c.valid) << int(c.minor);
  }
}

TEST(PackageDirectory, FindEntryAndAssociationIgnoreCase) {
  PackageLayout layout = SampleLayout();
  CaptureLog log;
  PackageDirectory directory;
  ASSERT_TRUE(Read(directory, BuildPackageImage(Stub, layout)));
  EXPECT_EQ(FindEntry(directory, "tool.exe"), 1);
  EXPECT_EQ(FindEntry(directory, "DOCS\\liesmich.TXT"), 2);
  // A name that is merely the beginning of an entry's name is no match.
  EXPECT_EQ(FindEntry(directory, "Tool.ex"), 0);
  EXPECT_EQ(FindEntry(directory, ""), 0);  // entry 0 is never matched
  // Only a-z fold: an umlaut must match exactly.
  layout.files = {CarriedFile("\xE4nderung.txt")};
  // Reads into the same object, replacing the first package's entries. Tool.exe is no longer among
  // the files though both associations name it, and the package is still accepted.
  ASSERT_TRUE(Read(directory, BuildPackageImage(Stub, layout)));
  EXPECT_EQ(FindEntry(directory, "\xC4NDERUNG.TXT"), 0);
  EXPECT_EQ(FindEntry(directory, "\xE4NDERUNG.TXT"), 1);

  // The result points into the directory itself, so it is good for as long as that association is
  // not replaced or cleared.
  EXPECT_EQ(FindAssociation(directory, "ABC"), &directory.associations[0]);
  EXPECT_EQ(FindAssociation(directory, "xyz"), &directory.associations[1]);
  EXPECT_EQ(FindAssociation(directory, "ab"), nullptr);
}

TEST(PackageDirectory, ClearAndRelease) {
  CaptureLog log;
  PackageDirectory directory;
  ASSERT_TRUE(Read(directory, BuildPackageImage(Stub, SampleLayout())));
  // Flags and folders the package does not bring are set as well, since clearing must reset them
  // too, unlike a refused read, which keeps them.
  directory.addToPath = directory.desktopLinks = true;
  directory.DataFolder.Set("C:\\Daten");
  ReleasePackageDirectory(directory);
  ClearPackageDirectory(directory);
  EXPECT_EQ(directory.entryCount, 0);
  EXPECT_EQ(directory.associationCount, 0);
  EXPECT_FALSE(directory.addToPath || directory.desktopLinks || directory.needsDataFolder);
  // After clearing, slot 0 still exists and is empty; code may look at it without asking for the
  // list's size.
  EXPECT_EQ(directory.entries[0], nullptr);
  EXPECT_EQ(directory.associations[0].textArea, nullptr);
  // Without a text area the accessor still gives an empty string and no null pointer.
  EXPECT_STREQ(directory.associations[0].Extension(), "");
  EXPECT_TRUE(directory.DataFolder.empty());
  for (std::uint8_t byte : directory.header) EXPECT_EQ(byte, 0);
}

// Names Windows creates as written, and names it refuses, changes or opens as
// something else, with the part of the reason that tells which rule.
TEST(PackageDirectory, EntryAndPackageNames) {
  // "com" passes because the device names COM1 to COM9 need their digit.
  for (const char* good : {"a", "Tool.exe", "docs\\Liesmich.txt", "com"})
    EXPECT_EQ(EntryNameProblem(good), nullptr) << good;
  for (const char* good : AwkwardValidNames) EXPECT_EQ(EntryNameProblem(good), nullptr) << good;
  std::string longest(MaxEntryNameLength, 'n');
  EXPECT_EQ(EntryNameProblem(longest.c_str()), nullptr);
  // says is a piece of the expected reason, so the wording around it may change while the rule
  // that refused the name stays pinned.
  struct Case {
    std::string name;
    const char* says;
  };
  // Several names break more than one rule, and the row fixes which is reported: "a/.." is refused
  // for its slash, not for "..", and "...." for its final dot. A device name counts with any
  // extension and with spaces before the dot, and COM\xB9 is COM with a superscript one, which
  // Windows also takes for a device.
  const Case bad[] = {
      {"", "empty"},
      {"..", "\"..\""},
      {".", "\".\""},
      {"a\\.\\b", "\".\""},
      {"..\\a", "\"..\""},
      {"a/..", "character"},
      {"docs/x", "character"},
      {"\\a", "empty folder name"},
      {"/a", "character"},
      {"\\\\server\\x", "empty folder name"},
      {"sub\\", "empty folder name"},
      {"sub\\\\x.txt", "empty folder name"},
      {"C:", "character"},
      {"c:a", "character"},
      {"ab:c.txt", "character"},
      {"a*?<>|.txt", "character"},
      {"say\"hi\"", "character"},
      {"tab\there", "character"},
      {std::string("x\x1F"), "character"},
      {"a.txt. ", "dot or space"},
      {"a.txt.", "dot or space"},
      {"dir \\a", "dot or space"},
      {"....", "dot or space"},
      {".. ", "dot or space"},
      {"CON", "device"},
      {"nul.txt", "device"},
      {"Aux.tar.gz", "device"},
      {"COM1", "device"},
      {"lpt9.log", "device"},
      {"sub\\PRN", "device"},
      {"CON .txt", "device"},
      {"COM\xB9", "device"},
      {longest + "n", "longer"},
  };
  for (const Case& c : bad) {
    const char* problem = EntryNameProblem(c.name.c_str());
    // Has to stop the test here, because strstr must not be given a null pointer.
    ASSERT_NE(problem, nullptr) << c.name;
    EXPECT_NE(std::strstr(problem, c.says), nullptr) << c.name << ": " << problem;
  }

  std::string longestPackage(MaxPackageNameLength, 'p');
  // The literal with the umlaut is split before its last letter, as "e" is a hexadecimal digit and
  // would otherwise be read as part of the escape \xDF.
  for (std::string good : {std::string("Demo"), std::string("Trelvik Werkzeug 2"),
                           std::string("Gr\xFC\xDF" "e"), longestPackage})
    EXPECT_EQ(PackageNameProblem(good.c_str()), nullptr) << good;
  // A package name is a single name, so both slashes have a reason of their own here, and
  // "..\Demo" is refused for its backslash.
  const Case badPackages[] = {
      {"", "empty"},
      {"..\\Demo", "\\ or /"},
      {"a/b", "\\ or /"},
      {"De*mo?", "character"},
      {"De\tmo", "character"},
      {"Demo:2", "character"},
      {"Demo.", "dot or space"},
      {"...", "dot or space"},
      {"NUL", "device"},
      {longestPackage + "p", "longer"},
      {std::string(300, 'p'), "longer"},
  };
  for (const Case& c : badPackages) {
    const char* problem = PackageNameProblem(c.name.c_str());
    ASSERT_NE(problem, nullptr) << c.name;
    EXPECT_NE(std::strstr(problem, c.says), nullptr) << c.name << ": " << problem;
  }
}

// "<base>.lnk" and "Start <base> Dienst.lnk" in the longest default start-menu
// folder stay within MAX_PATH; the base name ends at the first dot.
TEST(PackageDirectory, ShortcutNames) {
  std::string fits(MaxShortcutNameLength - 4, 'b');        // + ".lnk"
  // "Start " has 6 characters and " Dienst.lnk" 11, so 17 are left out of the limit.
  std::string serviceFits(MaxShortcutNameLength - 17, 's');  // + "Start " and " Dienst.lnk"
  // shortcut and service say which links the entry gets, and the name is measured against those
  // alone: one letter more than fits is accepted when neither is set, and a base name too long for
  // the service link still fits the plain one.
  struct Case {
    std::string name;
    bool shortcut, service, refused;
  };
  const Case cases[] = {
      {fits, true, false, false},
      {"tools\\" + fits + ".tar.gz", true, false, false},
      {fits + "b", true, false, true},
      {"x\\" + fits + "b.exe", true, false, true},
      {fits + "b", false, false, false},
      {serviceFits + ".exe", false, true, false},
      {serviceFits + "s.exe", false, true, true},
      {serviceFits + "s.exe", true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortcutNameProblem(c.name.c_str(), c.shortcut, c.service) != nullptr, c.refused)
        << c.name.size() << " " << c.shortcut << c.service;
}

TEST(PackageDirectory, Extensions) {
  for (const char* good : {"demo", "TXT", "tar_gz", "x-y", "7z"})
    EXPECT_EQ(ExtensionProblem(good, "Demo"), nullptr) << good;
  for (const char* bad : {"", "a b", "*", "a\\shell", "a.b", "a/b", "\xE4"})
    EXPECT_NE(ExtensionProblem(bad, "Demo"), nullptr) << bad;
  // The file type's key "<package>.<extension>" is a registry key name.
  std::string package(100, 'p');
  // 100 + 1 + 154 = 255 characters, the longest name a registry key may have; one letter more is
  // refused.
  EXPECT_EQ(ExtensionProblem(std::string(154, 'e').c_str(), package.c_str()), nullptr);
  EXPECT_NE(ExtensionProblem(std::string(155, 'e').c_str(), package.c_str()), nullptr);
}

// Names that are each fine but name one file twice, a file and a folder, or
// the setup copy.
TEST(PackageDirectory, NameClashes) {
  // The flag of an entry tells whether it goes into the program folder. entry is the later one of
  // the two that clash and other the earlier; other is -1 when the clash is with the setup copy,
  // which has no entry.
  struct Case {
    std::vector<NamedEntry> entries;
    int entry;  // the clashing one, -1 for none
    int other;
  };
  // Two files of the same name clash even when they go into different folders, but a file and a
  // folder clash only within one. Umlauts fold here, unlike in FindEntry, since the file system
  // would treat both writings as one file.
  const Case cases[] = {
      {{{"a.txt", true}, {"b.txt", true}}, -1, -1},
      {{{"a.txt", true}, {"A.TXT", true}}, 1, 0},
      {{{"\xE4nderung.txt", true}, {"\xC4NDERUNG.txt", true}}, 1, 0},  // ä and Ä
      {{{"x.ini", true}, {"x.ini", false}}, 1, 0},  // matched by name whatever the folder
      {{{"docs", true}, {"docs\\a.txt", true}}, 1, 0},
      {{{"docs\\a.txt", true}, {"Docs", true}}, 1, 0},
      {{{"docs", false}, {"docs\\a.txt", true}}, -1, -1},  // different folders
      {{{"docsa.txt", true}, {"docs", true}}, -1, -1},
      {{{"demo_setup.EXE", true}}, 0, -1},
      {{{"Demo_Setup.exe\\x", true}}, 0, -1},
      {{{"demo_setup.exe", false}}, -1, -1},  // the copy goes into the program folder
      {{{"a\\b", true}, {"A\\B\\c\\d.txt", true}}, 1, 0},  // a folder further up
      // The first entry that clashes with any earlier one, whatever the reason.
      {{{"x", true}, {"y", true}, {"q\\X.txt", true}, {"X", true}, {"Y", true}}, 3, 0},
      {{{"a\\b.txt", true}, {"c", true}, {"A", true}, {"c", true}}, 2, 0},
      {{{"p", true}, {"p\\q", true}, {"demo_setup.exe", true}}, 1, 0},
      {{{"p", true}, {"demo_setup.exe", true}, {"p\\q", true}}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.back().name);
    NameClash clash = FindNameClash(c.entries.data(), int(c.entries.size()), "Demo");
    EXPECT_EQ(clash.entry, c.entry);
    EXPECT_EQ(clash.other, c.other);
    // Found and reason must agree in both directions, so a caller may print the reason once Found
    // is true.
    EXPECT_EQ(clash.Found(), clash.reason != nullptr);
  }
}

// Tens of thousands of names are checked at once: no pair is compared.
TEST(PackageDirectory, NameClashesAmongManyEntries) {
  std::vector<std::string> names;
  for (int i = 0; i < 60000; ++i) names.push_back("f" + std::to_string(i / 100) + "\\n" + std::to_string(i));
  names.push_back("F599\\N59999");
  // The entries hold pointers into the strings of names, so they are made after the list is
  // complete; a later push_back could move the strings and leave the pointers dangling.
  std::vector<NamedEntry> entries;
  for (const std::string& name : names) entries.push_back({name.c_str(), true});
  NameClash clash = FindNameClash(entries.data(), int(entries.size()), "Demo");
  EXPECT_EQ(clash.entry, 60000);
  EXPECT_EQ(clash.other, 59999);
  // Without the repeated name the same list must be free of clashes, which shows that the many
  // shared folders are no clash by themselves.
  entries.pop_back();
  EXPECT_FALSE(FindNameClash(entries.data(), int(entries.size()), "Demo").Found());
}

// The directory's count takes the whole of its 16 bits: 65534 files and the
// skin block. One file more is refused before anything is written.
TEST(PackageDirectory, HoldsWhatTheCountCanCount) {
  PackageLayout layout = SampleLayout();
  layout.files.clear();
  layout.associations.clear();
  for (int i = 0; i < 65534; ++i) {
    std::string name = "ordner" + std::to_string(i % 300) + "\\datei" + std::to_string(i) + ".txt";
    // Every seventh file carries a stream and belongs to the data folder, the others are
    // data-only. That keeps the image small and lets the checks below tell neighbouring entries
    // apart by their kind.
    layout.files.push_back(i % 7 == 0 ? CarriedFile(name.c_str(), FolderKind::Data) : DataOnlyFile(name.c_str()));
  }
  ASSERT_FALSE(CheckPackageLayout(layout, Stub.size()).Found());
  Bytes image = BuildPackageImage(Stub, layout);
  CaptureLog log;
  PackageDirectory directory;
  ASSERT_TRUE(Read(directory, image));
  ASSERT_EQ(directory.entryCount, 65535);
  // Entry 65534 is file 65533, one further because of the skin block; 65533 % 300 is 133, which
  // gives the folder.
  EXPECT_STREQ(directory.entries[65534]->name.c_str(), "ordner133\\datei65533.txt");
  EXPECT_EQ(directory.entries[65534]->folderKind, FolderKind::DataOnly);
  // Entry 8 is file 7, the second one that is divisible by 7.
  EXPECT_EQ(directory.entries[8]->folderKind, FolderKind::Data);
  // An index this large does not fit a signed 16-bit number, so a search that kept its result in
  // one would fail here.
  EXPECT_EQ(FindEntry(directory, "ORDNER133\\DATEI65533.TXT"), 65534);

  layout.files.push_back(DataOnlyFile("eins-zu-viel.txt"));
  LayoutProblem problem = CheckPackageLayout(layout, Stub.size());
  EXPECT_NE(problem.text.find("at most 65534 files"), std::string::npos) << problem.text;
  // The index of the file that is one too many, counted from 0 within layout.files and not as a
  // directory entry.
  EXPECT_EQ(problem.file, 65534);
}

// The pinned bytes of a directory of 19 files and of its integrity record:
// packages that setups limited to 20 entry records read stay byte for byte
// what those setups were built for.
PackageLayout NineteenFileLayout(IntegrityRecord& integrity) {
  // Fills the layout and, through the reference, an integrity record to match. The values vary
  // with i so that a field written in the wrong place changes the pinned checksums; changing any
  // of them means the pinned numbers no longer apply.
  PackageLayout layout;
  layout.language = 1;
  layout.versionMajor = 3;
  layout.versionMinor = 141;
  layout.name = "Neunzehn";
  layout.displayIcon = "Tool.exe,0";
  layout.skin = Bytes(333, 0x5A);
  // Slot 0 belongs to the skin block, so the CRC of file i goes into slot i + 1.
  integrity.entryCrc[0] = 0x11111111u;
  for (int i = 0; i < 19; ++i) {
    PackageFile file;
    file.name = (i % 3 == 0 ? "bin\\" : i % 3 == 1 ? "docs\\sub\\" : "") + std::string("datei") +
                std::to_string(i) + (i == 7 ? "\xC4rger.txt" : ".txt");
    if (i == 0) file.name = "Tool.exe";
    // Files 4, 9 and 14 are data-only, files 3, 7, 11 and 15 go into the data folder and the other
    // twelve into the program folder.
    file.folderKind = i % 5 == 4 ? FolderKind::DataOnly : i % 4 == 3 ? FolderKind::Data : FolderKind::Program;
    file.shortcutKind = ShortcutKind(i % 3);
    file.iconIndex = std::uint8_t(i);
    // File 6 is one of the twelve in the program folder, as a service in the data folder would be
    // refused.
    file.service = i == 6 ? 1 : 0;
    file.fileTime = 0x01D9000012345678ull + std::uint64_t(i) * 977;
    if (file.folderKind != FolderKind::DataOnly) {
      file.unpackedSize = std::uint32_t(1000 + i);
      // Streams of 5 to 23 bytes make the distance between two data offsets different for each
      // pair of carried files.
      file.data.assign(std::size_t(5 + i), std::uint8_t(i));
    }
    integrity.entryCrc[std::size_t(i + 1)] = 0x01020304u * std::uint32_t(i + 1);
    layout.files.push_back(file);
  }
  // Four associations are the most a package may have; a fifth is refused.
  layout.associations = {{"abc", "Tool.exe", "Demo-Datei", 1}, {"Xyz", "Tool.exe", "", 0},
                         {"q1", "bin\\datei3.txt", "drei", 2}, {"z", "Tool.exe", "", 9}};
  integrity.filled = true;
  // Nineteen files and the skin block.
  integrity.entryCount = 20;
  integrity.directoryOffset = 4096;
  integrity.directoryCrc = 0xCAFEBABEu;
  return layout;
}

TEST(PackageDirectory, NineteenFilesKeepTheirBytes) {
  IntegrityRecord integrity;
  PackageLayout layout = NineteenFileLayout(integrity);
  ASSERT_FALSE(CheckPackageLayout(layout, 4096).Found());
  // With 20 entries the CRCs fit into the integrity record's slots, so the directory must come out
  // the same with or without the record. The casts give both list elements one type, which the
  // loop's braced list needs.
  for (const IntegrityRecord* with : {static_cast<const IntegrityRecord*>(nullptr),
                                      static_cast<const IntegrityRecord*>(&integrity)}) {
    Bytes directory = EncodeDirectory(layout, 4096, with);
    EXPECT_EQ(directory.size(), 907u);
    EXPECT_EQ(Crc32Of(directory.data(), directory.size()), 0x2249300Du);
  }
  Bytes record(IntegrityRecordSize);
  EncodeIntegrityRecord(integrity, record.data());
  // 104 bytes is the fixed size of the record, and the CRC below pins its contents.
  EXPECT_EQ(record.size(), 104u);
  EXPECT_EQ(Crc32Of(record.data(), record.size()), 0xF0E24D81u);
}

// A package of more records than the stub's integrity record has slots keeps
// their CRCs after the association list, where the reader of the list stops.
TEST(PackageDirectory, LargePackagesCarryTheirCrcsInTheDirectory) {
  IntegrityRecord integrity;
  PackageLayout layout = NineteenFileLayout(integrity);
  layout.files.push_back(CarriedFile("zwanzig.txt"));
  // NineteenFileLayout fills slots 0 to 19; the file added here is entry 20 and needs a slot more.
  integrity.entryCrc.push_back(0xA5A5A5A5u);
  integrity.entryCount = 21;
  Bytes plain = EncodeDirectory(layout, 4096);
  Bytes checked = EncodeDirectory(layout, 4096, &integrity);
  // The CRC table as it should appear in the directory: one value of 4 bytes for each entry, skin
  // block first, low byte first.
  Bytes table;
  for (std::uint32_t crc : integrity.entryCrc)
    for (int i = 0; i < 4; ++i) table.push_back(std::uint8_t(crc >> (8 * i)));
  auto at = std::search(checked.begin(), checked.end(), table.begin(), table.end());
  ASSERT_NE(at, checked.end());
  std::size_t tableAt = std::size_t(at - checked.begin());
  // Before it everything is as without the table, the list's closing zero last.
  ASSERT_GE(plain.size(), tableAt);
  EXPECT_TRUE(std::equal(checked.begin(), at, plain.begin()));
  // These two zero bytes are the end mark of the association list. A reader that knows nothing of
  // the table stops there and does not take the CRCs for another association.
  EXPECT_EQ(checked[tableAt - 1], 0);
  EXPECT_EQ(checked[tableAt - 2], 0);
  // Fewer than 8 bytes of padding may lie between the table and the 4-byte offset at the end. Were
  // the table to reach into that offset, the unsigned difference would wrap to a huge number and
  // fail as well.
  EXPECT_LT(checked.size() - 4 - (tableAt + table.size()), 8u);
  Bytes record(IntegrityRecordSize);
  EncodeIntegrityRecord(integrity, record.data());
  // The slots in the record stay zero when the CRCs are in the directory, so they exist in one
  // place only.
  EXPECT_TRUE(std::all_of(record.begin() + IntegrityHeaderSize, record.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(PackageDirectory, VersionLines) {
  // Both headers have zeros in their check bytes although their sums are not zero: VersionLine
  // formats the fields without testing the check.
  std::uint8_t german[8] = {1, 0, 0, 1, 2, 0, 0, 0};
  // Any patch byte but 0 marks a patch, here 7, and the minor version is the full 16-bit number
  // 65535.
  std::uint8_t englishPatch[8] = {0, 0, 7, 255, 0xFF, 0xFF, 0, 0};
  EXPECT_STREQ(VersionLine(german, "Version dieses Pakets: ").c_str(),
               "Version dieses Pakets: deutsch, 1.2");
  EXPECT_STREQ(VersionLine(englishPatch, "Installierte Version: ").c_str(),
               "Installierte Version: englisch, Patch, 255.65535");
}

// The copy differs from a patch package only in the patch byte and the check,
// reads back as a full package and keeps the source's last-write time.
TEST(SetupCopy, ClearsPatchKeepsEverythingElse) {
  PackageLayout layout = SampleLayout();
  layout.patch = 1;
  // A stub large enough that the copy takes several blocks before the header.
  Bytes stub(600000);
  // The values repeat every 256 bytes, so a block written twice, dropped or shifted by another
  // distance shows up in the comparison, which a constant fill would hide.
  for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = std::uint8_t(i * 7);
  Bytes image = BuildPackageImage(stub, layout);
  std::size_t directoryAt = DirectoryAt(image);

  ScratchFile source("package_setup_copy_source.exe");
  ScratchFile target("package_setup_copy_target.exe");
  const std::uint64_t time = 0x01DA123456789ABCull;
  {
    DiskFile file;
    file.SetName(source);
    file.Open(OpenMode::CreateForWrite);
    file.Write(image.data(), std::uint32_t(image.size()));
    // Set after the last write, because writing would change the time again. The block around it
    // ends the file's use before the copy starts.
    file.SetTime(time);
  }
  WriteFile(target, Bytes(50000, 1));  // an older, longer copy is replaced

  CaptureLog log;
  EXPECT_EQ(WriteSetupCopyFile(source, target), image.size());
  Bytes copy = ReadFile(target);
  ASSERT_EQ(copy.size(), image.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    // Besides the patch byte the two check bytes change, since the check includes it: 1 + 1 + 2 +
    // 17 = 21 becomes 20. Every other byte must be the source's.
    bool headerByte = i == directoryAt + 2 || i == directoryAt + 6 || i == directoryAt + 7;
    if (!headerByte) {
      ASSERT_EQ(copy[i], image[i]) << i;
    }
  }
  EXPECT_EQ(copy[directoryAt + 2], 0);
  EXPECT_EQ(FileTimeOf(target), time);

  PackageDirectory directory;
  // Reading the copy also proves that its new check value is right, because a wrong one is
  // refused.
  ASSERT_TRUE(ReadPackageDirectory(directory, target));
  EXPECT_FALSE(directory.IsPatch());
  EXPECT_EQ(directory.entryCount, 4);
}

// The setup copies from the reader it holds open for the run: the copy must
// not depend on where that reader's buffer stands.
TEST(SetupCopy, FromABufferedReaderInUse) {
  Bytes image = BuildPackageImage(Bytes(70000, 0x11), SampleLayout());
  ScratchFile source("package_setup_copy_reader.exe");
  ScratchFile target("package_setup_copy_reader_copy.exe");
  WriteFile(source, image);
  CaptureLog log;
  // Declared after the two scratch files and therefore destroyed before them; Windows normally
  // does not delete a file that is still open.
  BufferedReader reader;
  reader.OpenBufferedFile(source);
  std::uint8_t some[100];
  // Moves the buffer into the middle of the file, so a copy that began at the current position
  // would lack the first 40000 bytes.
  reader.Seek(40000);
  reader.ReadExact(some, sizeof some);
  DiskFile copy;
  copy.SetName(target);
  copy.Open(OpenMode::CreateForWrite);
  EXPECT_EQ(WriteSetupCopyStream(reader, copy), image.size());
  // Closed before ReadFile opens the same path, so the comparison sees the finished file.
  copy.Close();
  EXPECT_EQ(ReadFile(target), image);  // not a patch: nothing changes
  // The reader still reads correctly after a seek.
  reader.Seek(69990);
  // These are the last ten bytes of the 70000 in front of the package data.
  reader.ReadExact(some, 10);
  EXPECT_EQ(some[0], 0x11);
}

TEST(SetupCopy, RefusesAFileWithoutPackage) {
  ScratchFile source("package_setup_copy_nothing.exe");
  // The last four bytes give the offset 65535, far past the end of a file of 12 bytes.
  WriteFile(source, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0, 0});
  CaptureLog log;
  ScratchFile target("package_setup_copy_nothing_copy.exe");
  EXPECT_THROW(WriteSetupCopyFile(source, target), AbortException);
  EXPECT_EQ(log.errors, std::vector<std::string>{InvalidPackageText});
}

// ---------------------------------------------------------------------------
// Signed programs: the package ends where the certificate table begins.

constexpr std::size_t PeAt = 0x80;
// The optional header follows the 4-byte signature and the 20-byte file header. In a PE32+ image
// its data directories start at 112 with 8 bytes each, and the certificate table is the fifth, so
// its entry lies at 152 + 112 + 32 = 296.
constexpr std::size_t OptionalAt = PeAt + 4 + 20;
constexpr std::size_t SecurityEntryAt = OptionalAt + 112 + 4 * 8;
constexpr std::size_t ChecksumAt = OptionalAt + 64;

// The headers of a PE32+ image with one section, padded to size bytes.
Bytes PeStub(std::size_t size) {
  Bytes stub(size, 0xCC);
  // The first 0x400 bytes are cleared so that header fields not set here read as zero, among them
  // the security entry, which makes the image unsigned. size must be at least that large.
  std::fill(stub.begin(), stub.begin() + 0x400, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  // Offset 0x3C holds where the PE signature begins; 0x80 fits into its lowest byte and the others
  // are zero.
  stub[0x3C] = PeAt;
  stub[PeAt] = 'P';
  stub[PeAt + 1] = 'E';
  PutU16At(stub, PeAt + 4, 0x8664);
  PutU16At(stub, PeAt + 6, 1);       // one section
  // 0xF0 is 240, the 112 bytes before the directories plus 16 of 8 bytes.
  PutU16At(stub, PeAt + 20, 0xF0);   // optional header of PE32+ with 16 directories
  PutU16At(stub, OptionalAt, 0x20B);
  stub[OptionalAt + 108] = 16;
  return stub;
}

// Appends a certificate table of tableSize bytes and points the security
// entry at (offset, size) as given.
Bytes WithTable(Bytes image, std::size_t tableSize, std::uint32_t offset, std::uint32_t size) {
  image.resize(image.size() + tableSize, 0x3C);
  // For the certificate table this field is an offset in the file, not an address in memory as in
  // the other directories. Offset and size are written unchecked, so a case can contradict the
  // bytes really appended.
  PutU32At(image, SecurityEntryAt, offset);
  PutU32At(image, SecurityEntryAt + 4, size);
  return image;
}

TEST(SignedPackage, ReadsUpToTheCertificateTable) {
  Bytes image = BuildPackageImage(PeStub(2000), SampleLayout());
  // A certificate table has to start at a multiple of 8. As the package already ends at one, the
  // table can follow directly and the package's last four bytes stand right in front of it.
  ASSERT_EQ(image.size() % 8, 0u) << "the writer pads the file for signing tools";
  std::uint32_t end = std::uint32_t(image.size());
  Bytes signedImage = WithTable(image, 24, end, 24);
  ScratchFile path("package_signed.exe");
  WriteFile(path, signedImage);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "memory");
    CaptureLog log;
    PackageDirectory directory;
    ASSERT_TRUE(fromFile ? ReadPackageDirectory(directory, path) : Read(directory, signedImage));
    EXPECT_TRUE(log.lines.empty());
    // The offset is taken from the image without the table, because the last bytes of the signed
    // one are part of the certificate.
    EXPECT_EQ(directory.directoryOffset, DirectoryAt(image));
    EXPECT_EQ(directory.entryCount, 4);
    EXPECT_STREQ(directory.DisplayIconText.c_str(), "Tool.exe,1");
  }
}

TEST(SignedPackage, RefusesATableThatIsNotLastAlignedAndInside) {
  Bytes image = BuildPackageImage(PeStub(2000), SampleLayout());
  std::uint32_t end = std::uint32_t(image.size());
  struct Case {
    const char* what;
    Bytes image;
  };
  // Each row breaks one condition and keeps the rest where it can: the misaligned table, 4 bytes
  // later and 20 long, still ends exactly with the file. The offset 0xFFFFFFF8 plus 24 would be 16
  // in 32-bit arithmetic and look as if it lay inside the file.
  const Case cases[] = {
      {"bytes after the table", WithTable(image, 32, end, 24)},
      {"table not 8-byte aligned", WithTable(image, 24, end + 4, 20)},
      {"table beyond the file", WithTable(image, 24, end, 32)},
      {"table offset beyond 4 GiB arithmetic", WithTable(image, 24, 0xFFFFFFF8u, 24)},
      {"empty table", WithTable(image, 0, end, 0)},
      {"size without offset", WithTable(image, 24, 0, 24)},
  };
  ScratchFile path("package_signed_bad.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.image);
    for (bool fromFile : {false, true}) {
      CaptureLog log;
      PackageDirectory directory;
      EXPECT_FALSE(fromFile ? ReadPackageDirectory(directory, path) : Read(directory, c.image));
      EXPECT_EQ(log.errors, std::vector<std::string>{InvalidPackageText});
    }
  }
}

// A signature covers every byte but the checksum, the security entry and the
// table itself. The copy of a signed package keeps the table while its bytes
// stay the same; a patch's copy changes its header and goes unsigned.
TEST(SignedPackage, SetupCopyKeepsTheSignatureUnlessTheHeaderChanges) {
  ScratchFile source("package_signed_copy_source.exe");
  ScratchFile target("package_signed_copy_target.exe");
  for (bool patch : {false, true}) {
    SCOPED_TRACE(patch ? "patch" : "full package");
    PackageLayout layout = SampleLayout();
    layout.patch = patch;
    // Several copy blocks before the header: the checksum runs across them.
    Bytes image = BuildPackageImage(PeStub(600000), layout);
    std::uint32_t end = std::uint32_t(image.size());
    Bytes signedImage = WithTable(image, 48, end, 48);
    WriteFile(source, signedImage);
    CaptureLog log;
    // The result is the size of the source with its table, for the patch too, although its copy is
    // shorter by those 48 bytes.
    EXPECT_EQ(WriteSetupCopyFile(source, target), signedImage.size());
    Bytes copy = ReadFile(target);
    if (!patch) {
      // Byte for byte the same, table included, so the signature still fits the copy.
      EXPECT_EQ(copy, signedImage);
      continue;
    }
    ASSERT_EQ(copy.size(), image.size()) << "no table";
    std::size_t directoryAt = DirectoryAt(image);
    for (std::size_t i = 0; i < copy.size(); ++i) {
      // What may differ in a patch's copy: the security entry, which no longer points to a table,
      // the checksum over the changed file, and the patch byte with its check.
      bool changed = (i >= SecurityEntryAt && i < SecurityEntryAt + 8) ||
                     (i >= ChecksumAt && i < ChecksumAt + 4) || i == directoryAt + 2 ||
                     i == directoryAt + 6 || i == directoryAt + 7;
      if (!changed) ASSERT_EQ(copy[i], signedImage[i]) << i;
    }
    // Offset and size both have to be zero; an entry left behind would point past the end of the
    // copy, and such a file is refused.
    for (std::size_t i = SecurityEntryAt; i < SecurityEntryAt + 8; ++i) EXPECT_EQ(copy[i], 0) << i;
    EXPECT_EQ(copy[directoryAt + 2], 0);
    PackageDirectory directory;
    ASSERT_TRUE(ReadPackageDirectory(directory, target));
    EXPECT_FALSE(directory.IsPatch());
  }
}

}  // namespace
