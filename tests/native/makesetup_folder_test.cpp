// makesetup packing whole folders: [[folder]] tables with include and exclude
// patterns, a target folder and a prefix, [[file]] tables that give packed
// files their options, the order of the names, and a package of thousands of
// files through the real stub, listed, extracted and checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;

class MakesetupFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = ScratchFolder("package_makesetup_folder");
    WriteBytes(folder / "stub.exe", TestStub("stub code"));
    MakeTree(folder / "dist", false);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The sample tree; reversed makes the same files in the opposite order.
  static void MakeTree(const fs::path& root, bool reversed) {
    std::vector<std::string> files = {"a.txt",         "b.pdb",          "docs/x.html",
                                      "docs/sub/y.html", "docs/sub/z.txt", "cache/c.bin",
                                      Utf8(u8"Ärger/über.txt"), "lib/tool.dll", "B.txt"};
    if (reversed) files = std::vector<std::string>(files.rbegin(), files.rend());
    for (const std::string& name : files) {
      fs::create_directories((root / name).parent_path());
      WriteBytes(root / name, "Inhalt von " + name);
      SetTime(root / name, 1700000000, 0);
    }
    fs::create_directories(root / "leer/auch-leer");
  }

  // Builds the manifest; the run's result.
  RunResult Build(const std::string& manifest, const std::string& output = "out.exe") {
    WriteBytes(folder / "m.toml", "name = \"Demo\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n" + manifest);
    return RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(folder / output));
  }

  // The names that makesetup list shows, in entry order, with their folder
  // and shortcut columns when asked.
  std::vector<std::string> Listed(bool withOptions = false, const std::string& output = "out.exe") {
    RunResult list = RunMakesetup("list " + Quote(folder / output));
    EXPECT_EQ(list.status, 0) << list.error;
    std::vector<std::string> names;
    std::istringstream lines(list.output);
    std::string line;
    bool inFiles = false;
    while (std::getline(lines, line)) {
      if (line.rfind("files ", 0) == 0) inFiles = true;
      else if (line.rfind("associations", 0) == 0) inFiles = false;
      else if (inFiles) {
        std::istringstream words(line);
        std::string index, kind, shortcut, icon, iconIndex;
        words >> index >> kind >> shortcut >> icon >> iconIndex;
        std::string name = line.substr(line.rfind("  ") + 2);
        names.push_back(withOptions ? kind + " " + shortcut + " " + iconIndex + " " + name : name);
      }
    }
    return names;
  }

  std::string At(int line) { return (folder / "m.toml").string() + ":" + std::to_string(line) + ": "; }

  fs::path folder;
};

using Names = std::vector<std::string>;

// Names are the paths relative to the source with \ between folders, in
// byte order; empty folders carry nothing.
TEST_F(MakesetupFolder, PatternsChooseTheFiles) {
  struct Case {
    std::string table;  // the keys after source
    Names names;
  };
  const std::string umlauts = Utf8(u8"Ärger\\über.txt");
  const Case cases[] = {
      {"", {"B.txt", "a.txt", "b.pdb", "cache\\c.bin", "docs\\sub\\y.html", "docs\\sub\\z.txt",
            "docs\\x.html", "lib\\tool.dll", umlauts}},
      // Without / a pattern looks at the file's name in any folder.
      {"include = \"*.html\"\n", {"docs\\sub\\y.html", "docs\\x.html"}},
      {"include = \"?.txt\"\n", {"B.txt", "a.txt", "docs\\sub\\z.txt"}},
      // ** stands for any number of folders, none included.
      {"include = \"docs/**/*.html\"\n", {"docs\\sub\\y.html", "docs\\x.html"}},
      {"include = \"docs/*\"\n", {"docs\\x.html"}},
      {"include = [\"lib/**\", \"cache/**\"]\n", {"cache\\c.bin", "lib\\tool.dll"}},
      {"exclude = [\"*.pdb\", \"cache/**\", \"**/sub/**\"]\n",
       {"B.txt", "a.txt", "docs\\x.html", "lib\\tool.dll", umlauts}},
      {"include = \"docs/**\"\nexclude = \"*.txt\"\n", {"docs\\sub\\y.html", "docs\\x.html"}},
      {"include = \"*.bin\"\nprefix = \"app/daten\"\n", {"app\\daten\\cache\\c.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    RunResult build = Build("[[folder]]\nsource = \"dist\"\n" + c.table);
    ASSERT_EQ(build.status, 0) << build.error;
    EXPECT_EQ(Listed(), c.names);
  }
}

// The same files made in another order give the same installer, byte for
// byte; [[file]] tables come first, then the folders in their order.
TEST_F(MakesetupFolder, OrderIsDeterministic) {
  MakeTree(folder / "zweite", true);
  const std::string manifest =
      "[[folder]]\nsource = \"%\"\ninclude = \"docs/**\"\n"
      "[[folder]]\nsource = \"%\"\ninclude = \"lib/*\"\nfolder = \"data\"\n"
      "[[file]]\nsource = \"%/a.txt\"\nname = \"erst.txt\"\n";
  auto with = [&](const std::string& source) {
    std::string text = manifest;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%'))
      text.replace(at, 1, source);
    return text;
  };
  // The same output name: the installer's version information names its file.
  fs::create_directories(folder / "eins");
  fs::create_directories(folder / "zwei");
  for (const char* source : {"dist", "zweite"}) {
    RunResult build = Build(with(source), std::string(source == std::string("dist") ? "eins" : "zwei") + "/out.exe");
    ASSERT_EQ(build.status, 0) << build.error;
  }
  EXPECT_EQ(ReadBytes(folder / "eins/out.exe"), ReadBytes(folder / "zwei/out.exe"));
  EXPECT_EQ(Listed(true, "eins/out.exe"),
            (Names{"program none 0 erst.txt", "program none 0 docs\\sub\\y.html",
                   "program none 0 docs\\sub\\z.txt", "program none 0 docs\\x.html",
                   "data none 0 lib\\tool.dll"}));
}

// A [[file]] table without source that names a packed file gives it its
// options, wherever it stands in the manifest.
TEST_F(MakesetupFolder, FileTablesGivePackedFilesTheirOptions) {
  RunResult build = Build(
      "[[file]]\nname = \"app/lib/TOOL.dll\"\nshortcut = \"start-menu+desktop\"\nicon = 3\n"
      "[[folder]]\nsource = \"dist\"\ninclude = [\"lib/*\", \"a.txt\"]\nprefix = \"app\"\n"
      "[[file]]\nname = \"app\\\\a.txt\"\nfolder = \"program\"\nshortcut = \"start-menu\"\n");
  ASSERT_EQ(build.status, 0) << build.error;
  EXPECT_EQ(Listed(true), (Names{"program start-menu 0 app\\a.txt",
                                 "program start-menu+desktop 3 app\\lib\\tool.dll"}));
}

TEST_F(MakesetupFolder, ProblemsNameTheirLine) {
  struct Case {
    std::string manifest;
    int line;
    std::string says;
  };
  const std::string dist = "[[folder]]\nsource = \"dist\"\n";  // lines 4-5
  const Case cases[] = {
      {"[[folder]]\nsource = \"fehlt\"\n", 5, "no folder to pack"},
      {dist + "include = \"*.exe\"\n", 5, "holds no file that the patterns choose"},
      {dist + "folder = \"data-only\"\n", 6, "must be \"program\" or \"data\""},
      {dist + "include = \"/abs/*\"\n", 6, "starts with /"},
      {dist + "exclude = [\"docs\\\\x\"]\n", 6, "holds a \\"},
      {dist + "include = \"a/../b\"\n", 6, "\"..\" part"},
      {dist + "include = 3\n", 6, "must be a pattern or a list of patterns"},
      {dist + "prefix = \"con\"\n", 6, "device name"},
      {dist + "quelle = \"x\"\n", 6, "unknown key \"quelle\" in [[folder]]"},
      // A [[file]] table with a source of a packed file's name adds it twice.
      {dist + "[[file]]\nsource = \"dist/a.txt\"\n", 5, "names the same file as an earlier entry"},
      {dist + "[[file]]\nname = \"A.TXT\"\nfolder = \"data\"\n", 8, "is packed into the program folder"},
      {dist + "[[file]]\nname = \"a.txt\"\nicon = 1\n[[file]]\nname = \"a.txt\"\nicon = 2\n", 9,
       "already has its options from the [[file]] table at line 6"},
      {dist + "[[file]]\nname = \"a.txt\"\nsource = \"x\"\nsymbol = 1\n", 9, "unknown key"},
      {dist + "[[file]]\nname = \"nicht-gepackt.txt\"\n", 6, "missing key \"source\""},
      {dist + "[[file]]\nname = \"a.txt\"\nshortcut = \"overall\"\n", 8, "\"shortcut\" must be"},
      {dist + "[[file]]\nname = \"docs\"\nsource = \"dist/a.txt\"\n", 5, "is a folder of another entry's name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    RunResult build = Build(c.manifest);
    EXPECT_EQ(build.status, 1);
    EXPECT_EQ(build.error.rfind("makesetup: " + At(c.line), 0), 0u) << build.error;
    EXPECT_NE(build.error.find(c.says), std::string::npos) << build.error;
    EXPECT_FALSE(fs::exists(folder / "out.exe"));
  }
}

// A name that Windows-1252 cannot write is refused with the file it comes from.
TEST_F(MakesetupFolder, NamesOutsideTheCodePageAreRefused) {
  WriteBytes(folder / "dist" / std::string("\xE6\x97\xA5\xE6\x9C\xAC.txt"), "x");
  RunResult build = Build("[[folder]]\nsource = \"dist\"\n");
  EXPECT_EQ(build.status, 1);
  EXPECT_NE(build.error.find(At(5)), std::string::npos) << build.error;
  EXPECT_NE(build.error.find(std::string("\xE6\x97\xA5\xE6\x9C\xAC.txt")), std::string::npos) << build.error;
  EXPECT_NE(build.error.find("Windows-1252"), std::string::npos) << build.error;
}

// Thousands of files in hundreds of folders with the real stub: every CRC
// is recorded (in the directory, beyond the stub record's slots), the tree
// shows the totals of each folder, and extraction gives back every file.
TEST_F(MakesetupFolder, ThousandsOfFilesThroughTheRealStub) {
  ASSERT_TRUE(fs::is_regular_file(MAKESETUP_DEFAULT_STUB)) << "build the Windows tree first";
  fs::path tree = folder / "viele";
  std::uint64_t bytes = 0;
  int files = 0;
  for (int d = 0; d < 120; ++d) {
    fs::path sub = tree / ("ordner" + std::to_string(d % 12)) / ("teil" + std::to_string(d));
    fs::create_directories(sub);
    for (int f = 0; f < 25; ++f) {
      std::string content(std::size_t((d * 25 + f) % 97), char('a' + f));
      WriteBytes(sub / ("datei" + std::to_string(f) + ".txt"), content);
      bytes += content.size();
      ++files;
    }
  }
  WriteBytes(folder / "m.toml", "name = \"Viele\"\nversion = \"2.0\"\n[[folder]]\nsource = \"viele\"\nfolder = \"data\"\n");
  fs::path installer = folder / "Viele.exe";
  RunResult build = RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(installer) +
                                 " --stub " + Quote(MAKESETUP_DEFAULT_STUB));
  ASSERT_EQ(build.status, 0) << build.error;

  RunResult list = RunMakesetup("list --tree " + Quote(installer));
  ASSERT_EQ(list.status, 0) << list.error;
  EXPECT_NE(list.output.find("integrity     CRC-32 recorded for every file, all match"), std::string::npos);
  EXPECT_NE(list.output.find("files         3000\n"), std::string::npos);
  std::string total = std::to_string(files) + " files  " + std::string(12 - std::to_string(bytes).size(), ' ') +
                      std::to_string(bytes) + " bytes";
  EXPECT_NE(list.output.find("  data folder "), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(total), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("    ordner3\\"), std::string::npos);
  EXPECT_NE(list.output.find("      teil111\\"), std::string::npos);
  EXPECT_EQ(list.output.find("datei0.txt"), std::string::npos) << "the tree shows folders only";

  RunResult extract = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / "aus"));
  ASSERT_EQ(extract.status, 0) << extract.error;
  int found = 0;
  for (auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    ++found;
    EXPECT_EQ(ReadBytes(folder / "aus/data" / fs::relative(entry.path(), tree)), ReadBytes(entry.path()));
  }
  EXPECT_EQ(found, files);

  // A changed byte among the recorded CRCs makes the package invalid.
  std::string damaged = ReadBytes(installer);
  std::size_t trailer = damaged.size() - 4;
  std::size_t directory = std::size_t(std::uint8_t(damaged[trailer])) |
                          std::size_t(std::uint8_t(damaged[trailer + 1])) << 8 |
                          std::size_t(std::uint8_t(damaged[trailer + 2])) << 16 |
                          std::size_t(std::uint8_t(damaged[trailer + 3])) << 24;
  ASSERT_GT(trailer - directory, 3001u * 4);
  damaged[trailer - 8 - 3001 * 2] ^= 0x10;  // inside the table, which ends within 8 bytes of the trailer
  WriteBytes(folder / "kaputt.exe", damaged);
  RunResult broken = RunMakesetup("list " + Quote(folder / "kaputt.exe"));
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.error.find("Ung"), std::string::npos) << broken.error;
}

}  // namespace
