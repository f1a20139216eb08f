// makesetup as a publisher runs it: build an installer from a manifest, list
// it, extract it, and compare what comes out with the sources, byte for byte
// and time for time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "package/package_directory.h"
#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string name;    // name in the package, with / for subfolders
  std::string folder;  // program, data or data-only
  std::string bytes;
  std::string manifestTime;  // empty: the source's own time
};

std::string Pseudorandom(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, 0);
  for (char& c : bytes) c = char(random());
  return bytes;
}

// Words from a small vocabulary: compressible like real text, not trivially.
std::string Text(std::size_t size, unsigned seed) {
  static const char* words[] = {"Setup ", "Datei ", "Paket ", "Version ", "Installation ",
                                "wurde ", "gestartet ", "beendet\r\n", "und ", "der "};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += words[random() % 10];
  text.resize(size);
  return text;
}

class MakesetupRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = ScratchFolder("package_makesetup");
    WriteBytes(folder / "stub.exe", TestStub(Pseudorandom(3000, 1)));
    // A skin block of our own, so that its extraction can be compared.
    // Its one record (the last) points to a PNG signature and random bytes.
    std::string skin(12000, '\0');
    skin.replace(499 * 24, 10, std::string("\xE0\x2E\0\0\x88\x13\0\0ab", 10));  // 12000, 5000
    WriteBytes(folder / "skin.bin", skin + "\x89PNG\r\n\x1A\n" + Pseudorandom(4992, 19));
  }
  void TearDown() override { fs::remove_all(folder); }

  // Writes the sources and a manifest naming them; returns the manifest path.
  fs::path WriteManifest(const std::vector<SourceFile>& files, int associations) {
    std::ostringstream manifest;
    manifest << "name = \"RundReise\"\nversion = \"3.14\"\nlanguage = \"de\"\n"
             << "stub = \"stub.exe\"\nskin = \"skin.bin\"\n";
    bool hasProgram = false;
    for (const SourceFile& file : files) hasProgram = hasProgram || file.folder == "program";
    if (hasProgram) manifest << "display_icon = \"" << ProgramName(files) << ",0\"\n";
    int index = 0;
    for (const SourceFile& file : files) {
      manifest << "\n[[file]]\nname = \"" << file.name << "\"\nfolder = \"" << file.folder << "\"\n";
      if (file.folder != "data-only") {
        fs::path source = folder / "src" / ("f" + std::to_string(index));
        fs::create_directories(source.parent_path());
        WriteBytes(source, file.bytes);
        // A time with 1-ns digits: the package keeps it to 100 ns.
        SetTime(source, 1600000000 + index * 1000, 123456789 + index);
        manifest << "source = \"src/f" << index << "\"\n";
      }
      if (!file.manifestTime.empty()) manifest << "time = " << file.manifestTime << "\n";
      manifest << "shortcut = \"" << (index % 3 == 0 ? "none" : index % 3 == 1 ? "start-menu" : "start-menu+desktop")
               << "\"\nicon = " << index % 256 << "\nservice = " << (index == 1 && file.folder == "program" ? "true" : "false") << "\n";
      ++index;
    }
    for (int i = 0; i < associations; ++i)
      manifest << "\n[[association]]\nextension = \"ex" << i << "\"\nprogram = \""
               << ProgramName(files) << "\"\nicon = " << i + 1 << "\ndescription = \"Typ " << i
               << "\"\n";
    fs::path path = folder / "manifest.toml";
    WriteBytes(path, manifest.str());
    return path;
  }

  static std::string ProgramName(const std::vector<SourceFile>& files) {
    for (const SourceFile& file : files)
      if (file.folder == "program") {
        std::string name = file.name;
        for (char& c : name)
          if (c == '/') c = '\\';
        return name;
      }
    return "";
  }

  // Builds, lists and extracts, then compares every file with its source.
  void RoundTrip(const std::vector<SourceFile>& files, int associations,
                 const std::string& level = "") {
    fs::path manifest = WriteManifest(files, associations);
    fs::path installer = folder / "RundReise.exe";
    RunResult build = RunMakesetup("build " + Quote(manifest) + " -o " + Quote(installer) + level);
    ASSERT_EQ(build.status, 0) << build.error;
    // Not on a terminal: no progress, however long the inputs take.
    EXPECT_TRUE(build.error.empty()) << build.error;

    RunResult list = RunMakesetup("list " + Quote(installer));
    ASSERT_EQ(list.status, 0) << list.error;
    EXPECT_NE(list.output.find("version       3.14, German\n"), std::string::npos);
    EXPECT_NE(list.output.find("files         " + std::to_string(files.size())), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("associations  " + std::to_string(associations)), std::string::npos);

    fs::path out = folder / "out";
    RunResult extract = RunMakesetup("extract " + Quote(installer) + " " + Quote(out));
    ASSERT_EQ(extract.status, 0) << extract.error;
    EXPECT_TRUE(ReadBytes(out / "skin.bin") == ReadBytes(folder / "skin.bin"));

    std::size_t carried = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const SourceFile& file = files[i];
      fs::path target = out / (file.folder == "program" ? "program" : "data") / file.name;
      if (file.folder == "data-only") {
        EXPECT_FALSE(fs::exists(target)) << file.name;
        continue;
      }
      ++carried;
      SCOPED_TRACE(file.name);
      ASSERT_TRUE(fs::exists(target));
      EXPECT_TRUE(ReadBytes(target) == file.bytes) << "contents differ";
      struct stat info;
      ASSERT_EQ(stat(target.c_str(), &info), 0);
      if (file.manifestTime.empty()) {
        EXPECT_EQ(info.st_mtim.tv_sec, 1600000000 + long(i) * 1000);
        EXPECT_EQ(info.st_mtim.tv_nsec, (123456789 + long(i)) / 100 * 100);
      } else {
        EXPECT_EQ(info.st_mtim.tv_sec, 1714564800);  // 2024-05-01T12:00:00Z
      }
    }
    std::size_t found = 0;
    for (auto& entry : fs::recursive_directory_iterator(out)) found += entry.is_regular_file();
    EXPECT_EQ(found, carried + 1);  // and skin.bin, nothing else
  }

  fs::path folder;
};

TEST_F(MakesetupRoundTrip, NoFiles) { RoundTrip({}, 0); }

TEST_F(MakesetupRoundTrip, OneFile) { RoundTrip({{"Tool.exe", "program", Text(5000, 2), ""}}, 1); }

// The most a package held before its count took all 16 bits, and still the
// most its integrity record has slots for: 19 files (with empty files, sizes around the
// 8192-byte block sizes, data-only entries, subfolders) and four associations.
TEST_F(MakesetupRoundTrip, NineteenFilesAndFourAssociations) {
  std::vector<SourceFile> files = {
      {"Tool.exe", "program", Pseudorandom(3000, 3) + Text(40000, 3), ""},
      {"Dienst.exe", "program", Text(9000, 4), ""},
      {"leer.txt", "program", "", ""},
      {"daten/leer.dat", "data", "", ""},
      {"a8191.bin", "program", Pseudorandom(8191, 5), ""},
      {"a8192.bin", "program", Pseudorandom(8192, 6), ""},
      {"a8193.bin", "program", Pseudorandom(8193, 7), ""},
      {"t8191.txt", "data", Text(8191, 8), ""},
      {"t8192.txt", "data", Text(8192, 9), ""},
      {"t8193.txt", "data", Text(8193, 10), ""},
      {"nullen.bin", "program", std::string(100000, '\0'), ""},
      {"einbyte.bin", "program", "x", ""},
      {"docs/Liesmich.txt", "program", Text(1234, 11), "2024-05-01T12:00:00Z"},
      {"docs/sub/tief.txt", "data", Text(77, 12), ""},
      {Utf8(u8"Ärger über Größe.txt"), "data", Text(300, 13), ""},
      {"spielstand.dat", "data-only", "", ""},
      {"einstellungen.ini", "data-only", "", ""},
      {"zufall.bin", "data", Pseudorandom(70000, 14), ""},
      {"wiederholt.txt", "data", std::string(50000, 'a') + "b" + std::string(50000, 'a'), ""},
  };
  ASSERT_EQ(files.size(), 19u);
  RoundTrip(files, 4);
}

TEST_F(MakesetupRoundTrip, FiftyMegabytes) {
  std::string big = Text(30 << 20, 15) + Pseudorandom(20 << 20, 16);
  RoundTrip({{"gross.bin", "program", big, ""}, {"klein.txt", "data", "klein", ""}}, 0);
}

// Files are compressed in pieces on several threads, small files in groups;
// the pieces and groups, and so the bytes, do not depend on the number of
// threads. Sizes around the piece size, files of many pieces and runs of
// small files longer than a group between them, extracted with the setup's
// own decoder.
TEST_F(MakesetupRoundTrip, AnyNumberOfThreadsGivesTheSameBytes) {
  const std::size_t piece = 1 << 20;
  std::vector<SourceFile> files = {
      {"Tool.exe", "program", Pseudorandom(100000, 30) + Text(3 * piece, 31), ""},
      {"genau.bin", "program", Text(piece, 32), ""},
      {"eins-mehr.bin", "data", Text(piece + 1, 33), ""},
      {"leer.txt", "program", "", ""},
      {"zufall.bin", "data", Pseudorandom(2 * piece + 17, 34), ""},
      {"nullen.bin", "program", std::string(5 * piece / 2, '\0'), ""},
  };
  for (int i = 0; i < 700; ++i) {
    SourceFile small = {"klein" + std::to_string(i) + ".txt", "data", Text(std::size_t(i * 37 % 3000), 40 + i), ""};
    files.insert(files.begin() + (i < 300 ? 2 : std::ptrdiff_t(files.size()) - 1), small);
  }
  fs::path manifest = WriteManifest(files, 0);
  std::string one;
  for (const char* threads : {" -j 1", " -j 3", " -j 16", ""}) {
    SCOPED_TRACE(threads);
    RoundTrip(files, 0, threads);
    std::string bytes = ReadBytes(folder / "RundReise.exe");
    if (one.empty()) one = bytes;
    EXPECT_TRUE(bytes == one);
  }
}

// With SOURCE_DATE_EPOCH set, no file time is later than it: the same sources
// with other times in another folder give the same installer.
TEST_F(MakesetupRoundTrip, SourceDateEpochClampsLaterTimes) {
  std::vector<SourceFile> files = {{"Tool.exe", "program", Text(5000, 20), ""},
                                   {"daten.txt", "data", Text(300, 21), ""}};
  fs::path manifest = WriteManifest(files, 1);
  fs::path other = ScratchFolder("package_makesetup_other");
  fs::copy(folder, other, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetTime(folder / "src" / "f0", 1650000000, 1);
  SetTime(folder / "src" / "f1", 1660000000, 2);
  SetTime(other / "src" / "f0", 1700000000, 3);
  SetTime(other / "src" / "f1", 1600000501, 4);
  setenv("SOURCE_DATE_EPOCH", "1600000500", 1);
  RunResult first = RunMakesetup("build " + Quote(manifest) + " -o " + Quote(folder / "a.exe"));
  RunResult second = RunMakesetup("build " + Quote(other / "manifest.toml") + " -o " + Quote(other / "b.exe"));
  ASSERT_EQ(first.status, 0) << first.error;
  ASSERT_EQ(second.status, 0) << second.error;
  EXPECT_TRUE(ReadBytes(folder / "a.exe") == ReadBytes(other / "b.exe"));

  // An earlier time stays; a later one becomes the epoch.
  SetTime(folder / "src" / "f1", 1500000000, 700);
  ASSERT_EQ(RunMakesetup("build " + Quote(manifest) + " -o " + Quote(folder / "a.exe")).status, 0);
  setenv("SOURCE_DATE_EPOCH", "gestern", 1);
  RunResult bad = RunMakesetup("build " + Quote(manifest) + " -o " + Quote(folder / "c.exe"));
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.error.find("SOURCE_DATE_EPOCH must be a number"), std::string::npos) << bad.error;
  EXPECT_FALSE(fs::exists(folder / "c.exe"));
  ASSERT_EQ(RunMakesetup("extract " + Quote(folder / "a.exe") + " " + Quote(folder / "x")).status, 0);
  struct stat info;
  ASSERT_EQ(stat((folder / "x" / "program" / "Tool.exe").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1600000500);
  EXPECT_EQ(info.st_mtim.tv_nsec, 0);
  ASSERT_EQ(stat((folder / "x" / "data" / "daten.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 700);
  fs::remove_all(other);
}

TEST_F(MakesetupRoundTrip, SameInputsGiveSameBytesAtEveryLevel) {
  fs::path manifest = WriteManifest({{"Tool.exe", "program", Text(100000, 17), ""},
                                     {"x.bin", "data", Pseudorandom(20000, 18), ""}},
                                    1);
  std::string previous;
  for (const char* level : {"", " --level 12", " --level 1", " --level 6"}) {
    fs::path a = folder / "a.exe";
    fs::path b = folder / "b.exe";
    ASSERT_EQ(RunMakesetup("build " + Quote(manifest) + " -o " + Quote(a) + level).status, 0);
    ASSERT_EQ(RunMakesetup("build " + Quote(manifest) + " -o " + Quote(b) + level).status, 0);
    std::string bytes = ReadBytes(a);
    EXPECT_TRUE(bytes == ReadBytes(b)) << level;
    // The default is level 12.
    if (std::string(level) == " --level 12") {
      EXPECT_TRUE(bytes == previous);
    }
    previous = bytes;
    ASSERT_EQ(RunMakesetup("extract " + Quote(a) + " " + Quote(folder / "x")).status, 0) << level;
    EXPECT_TRUE(ReadBytes(folder / "x" / "program" / "Tool.exe") == Text(100000, 17));
  }
}

// The most files a package holds are more than a process may map at once
// (65530 by default): a build maps each source only while it reads it, and
// every file comes back.
TEST_F(MakesetupRoundTrip, AsManyFilesAsAPackageHolds) {
  const int count = 65534;
  fs::path tree = folder / "viele";
  for (int d = 0; d < 64; ++d) fs::create_directories(tree / ("d" + std::to_string(d)));
  auto name = [](int i) { return "d" + std::to_string(i % 64) + "/f" + std::to_string(i) + ".txt"; };
  auto content = [](int i) { return std::string(std::size_t(1 + i % 37), char('a' + i % 26)); };
  for (int i = 0; i < count; ++i) WriteBytes(tree / name(i), content(i));
  // One big file among them is mapped, the small ones are read.
  WriteBytes(tree / "d0" / "gross.bin", Pseudorandom(3 << 20, 40));
  std::remove((tree / name(count - 1)).c_str());
  WriteBytes(folder / "m.toml", "name = \"Viele\"\nversion = \"1.0\"\n"
                                "[[folder]]\nsource = \"viele\"\nfolder = \"data\"\n");
  // The real stub, which carries the check values of every file.
  ASSERT_TRUE(fs::is_regular_file(MAKESETUP_DEFAULT_STUB)) << "build the Windows tree first";
  fs::path installer = folder / "Viele.exe";
  RunResult build = RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(installer) +
                                 " --level 1 --stub " + Quote(MAKESETUP_DEFAULT_STUB));
  ASSERT_EQ(build.status, 0) << build.error;
  RunResult list = RunMakesetup("list " + Quote(installer));
  ASSERT_EQ(list.status, 0) << list.error;
  EXPECT_NE(list.output.find("files         65534\n"), std::string::npos);
  EXPECT_NE(list.output.find("CRC-32 recorded for every file, all match"), std::string::npos);
  RunResult extract = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / "aus"));
  ASSERT_EQ(extract.status, 0) << extract.error;
  for (int i = 0; i < count - 1; i += 97) EXPECT_EQ(ReadBytes(folder / "aus/data" / name(i)), content(i)) << i;
  EXPECT_TRUE(ReadBytes(folder / "aus/data/d0/gross.bin") == Pseudorandom(3 << 20, 40));
  std::size_t found = 0;
  for (auto& entry : fs::recursive_directory_iterator(folder / "aus/data")) found += entry.is_regular_file();
  EXPECT_EQ(found, std::size_t(count));
}

// The installer is the stub byte for byte (but for the PE checksum, which
// covers the whole installer), then the package; the setup's own
// reader finds the directory with the entries in manifest order.
TEST_F(MakesetupRoundTrip, InstallerIsStubThenPackage) {
  fs::path manifest = WriteManifest({{"Tool.exe", "program", "abc", ""},
                                     {"save.dat", "data-only", "", ""}}, 0);
  fs::path installer = folder / "i.exe";
  ASSERT_EQ(RunMakesetup("build " + Quote(manifest) + " -o " + Quote(installer)).status, 0);
  std::string bytes = ReadBytes(installer);
  std::string stub = ReadBytes(folder / "stub.exe");
  ASSERT_GT(bytes.size(), stub.size());
  constexpr std::size_t checksumAt = 0x58 + 64;  // in the optional header of TestStub's image
  EXPECT_TRUE(bytes.compare(0, checksumAt, stub, 0, checksumAt) == 0);
  EXPECT_TRUE(bytes.compare(checksumAt + 4, stub.size() - checksumAt - 4, stub, checksumAt + 4) == 0);

  PackageDirectory directory;
  ::Text name;
  ASSERT_TRUE(ReadPackageDirectory(directory, installer.c_str(), &name));
  EXPECT_STREQ(name.c_str(), "RundReise");
  EXPECT_EQ(directory.entryCount, 3);
  EXPECT_EQ(directory.entries[0]->dataOffset, stub.size());
  EXPECT_EQ(directory.entries[0]->unpackedSize, 17000u);
  EXPECT_EQ(directory.entries[1]->dataOffset, stub.size() + 17000);
  EXPECT_STREQ(directory.entries[2]->name.c_str(), "save.dat");
  EXPECT_TRUE(directory.needsDataFolder);
  EXPECT_FALSE(directory.IsPatch());
  EXPECT_STREQ(directory.DisplayIconText.c_str(), "Tool.exe,0");
}

}  // namespace
