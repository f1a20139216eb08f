// makesetup on bad input: one English error line naming what is wrong (and,
// for a manifest, its line), exit status 1 for a failure and 2 for a wrong
// command line, and no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "native/makesetup_run.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "support/pseudorandom.h"

namespace {

namespace fs = std::filesystem;

// Runs makesetup on deliberately broken input and checks the exit status, the error text and what
// is left on disk. SetUp gives each test its own scratch folder, whose path the helpers and tests
// share. Manifest cases go through FailedBuild, which writes m.toml, builds, makes sure no output
// remains and returns the error line for comparison with At and the expected wording. The
// installer tests build a good package first and change bytes at offsets read from its directory,
// or assemble an image in memory with BuildPackageImage. The last test is the counterpart, where
// each run must succeed and leave stderr empty.
class MakesetupErrors : public ::testing::Test {
 protected:
  // The cases refer to these files by name. Names that begin with "fehlt" are never written by any
  // test here, because those cases need a path that does not exist.
  void SetUp() override {
    folder = ScratchFolder("package_makesetup_errors");
    WriteBytes(folder / "stub.exe", TestStub("stub code"));
    WriteBytes(folder / "tool.exe", "tool");
    // A skin block opens with 500 records of 24 bytes, 12000 bytes in all, so 100 bytes cannot
    // even hold the records.
    WriteBytes(folder / "short.skin", std::string(100, '\0'));
    // Exactly the 500 records with nothing behind them: long enough to be a block, but without an
    // image.
    WriteBytes(folder / "empty.skin", std::string(12000, '\0'));
    // Exactly 4 GiB, one more than an entry's size can hold; sparse, so it costs no disk.
    WriteBytes(folder / "huge.bin", "");
    fs::resize_file(folder / "huge.bin", 0x100000000ull);
    // One record, the last, for 12000 bytes at 12000: beyond a block of 12010 bytes.
    std::string record = std::string("\xE0\x2E\0\0\xE0\x2E\0\0ab", 10);
    // 499 * 24 = 11976 bytes of unused records, then the 10 bytes of record and 14 of padding
    // complete record 500 at 12000. The ten digits follow as data, which gives 12010. The record
    // claims bytes 12000 to 24000, so it reaches past the end.
    WriteBytes(folder / "outside.skin", std::string(499 * 24, '\0') + record + std::string(14, '\0') + "0123456789");
    // Bytes 4 and 5 are the low bytes of the record's length, stored low byte first. Both must
    // change to turn 0x2EE0 (12000) into 10. The record now covers 12000 to 12010, exactly the
    // digits, so the range is valid and the refusal has to come from the content not being a PNG.
    record[4] = 10;
    record[5] = 0;
    WriteBytes(folder / "text.skin", std::string(499 * 24, '\0') + record + std::string(14, '\0') + "0123456789");
  }
  void TearDown() override { fs::remove_all(folder); }

  // The error line of a failed build, which must leave no output behind.
  std::string FailedBuild(const std::string& manifest, const std::string& options = "") {
    // Each call overwrites the same m.toml, so the expected path in At stays the same for all
    // cases.
    WriteBytes(folder / "m.toml", manifest);
    fs::path out = folder / "out.exe";
    // The options are appended directly after the quoted output path, so a caller has to start
    // them with a space.
    RunResult run = RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(out) + options);
    // The EXPECT forms are needed here: gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(out));
    // Searches for "out.exe" anywhere in the names, so a temporary file such as out.exe.part left
    // beside the output is caught too.
    for (auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find("out.exe"), std::string::npos) << entry.path();
    return OneLine(run.error);
  }

  // Checks the form shared by the tool's error messages, one line that starts with the program's
  // name, and hands the text back unchanged so that a caller can go on to check its wording.
  std::string OneLine(const std::string& error) {
    // On an empty string the newline check below would pass, since find gives npos and size() - 1
    // wraps round to the same value. This check reports the missing message plainly.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    // rfind with position 0 can match only at the very start, so this is a "begins with" test.
    EXPECT_EQ(error.rfind("makesetup: ", 0), 0u) << error;
    return error;
  }

  std::string At(int line) { return (folder / "m.toml").string() + ":" + std::to_string(line) + ": "; }

  fs::path folder;
};

const std::string Head = "name = \"Demo\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n";  // lines 1-3
const std::string Tool = "[[file]]\nsource = \"tool.exe\"\n";                       // lines 4-5

TEST_F(MakesetupErrors, ManifestProblemsNameTheirLine) {
  struct Case {
    std::string manifest;
    int line;
    const char* says;
  };
  // One file more than the directory's 16-bit count holds with the skin block.
  std::string many;
  for (int i = 0; i < 65535; ++i)
    many += "[[file]]\nsource = \"tool.exe\"\nname = \"t" + std::to_string(i) + "\"\n";
  std::string associations;
  // Sources opened on several threads: of two that are missing, the first is
  // named, with its line (the source key of entry i is on line 5 + 3i).
  std::string twoMissing = Head;
  for (int i = 0; i < 600; ++i)
    twoMissing += "[[file]]\nsource = \"" + std::string(i == 300 || i == 550 ? "fehlt" : "tool") +
                  std::to_string(i) + ".exe\"\nname = \"t" + std::to_string(i) + "\"\n";
  for (int i = 0; i < 600; ++i) WriteBytes(folder / ("tool" + std::to_string(i) + ".exe"), "tool");
  for (int i = 0; i < 5; ++i)
    associations += "[[association]]\nextension = \"e" + std::to_string(i) + "\"\nprogram = \"tool.exe\"\n";
  const Case cases[] = {
      {"name = \"Demo\"\nversion = 1.0 x\n", 2, ""},  // TOML syntax
      // A letter outside a string reached an unreachable branch of toml++;
      // it is reported as written.
      {"name = \"x\"\xc3\x84\nversion = \"1.0\"\n", 1, "saw '\xc3\x84'"},
      {"name = \"B\xc3\xbcro\"\nversion = \"1.0\"\n\xc3\x84\xc3\x9f = 1\n", 3, "'\xc3\x84'"},
      {"version = \"1.0\"\n", 1, "missing key \"name\""},
      {"name = \"Demo\"\nversion = \"1\"\n", 2, "\"version\" must be \"major.minor\""},
      {"name = \"Demo\"\nversion = \"256.0\"\n", 2, "\"version\""},
      {"name = \"Demo\"\nversion = \"1.65536\"\n", 2, "\"version\""},
      {Head + "langauge = \"de\"\n", 4, "unknown key \"langauge\""},
      {Head + "language = \"fr\"\n", 4, "\"language\" must be \"de\" or \"en\""},
      {Head + "patch = \"yes\"\n", 4, "\"patch\" must be true or false"},
      {"name = \"..\\\\Demo\"\nversion = \"1.0\"\n", 1, "holds a \\ or /"},
      {"name = \"Demo\\u4e2d\"\nversion = \"1.0\"\n", 1, "Windows-1252"},
      {"name = \"" + std::string(513, 'n') + "\"\nversion = \"1.0\"\n", 1, "longer than 512 bytes"},
      {Head + Tool + "folder = \"daten\"\n", 6, "\"folder\" must be"},
      {Head + Tool + "shortcut = \"desktop\"\n", 6, "\"shortcut\" must be"},
      {Head + Tool + "icon = 256\n", 6, "\"icon\" must be a whole number from 0 to 255"},
      {Head + Tool + "name = \"..\\\\..\\\\x.exe\"\n", 6, "\"..\" component"},
      {Head + Tool + "name = \"C:/x.exe\"\n", 6, "character that Windows does not allow"},
      {Head + Tool + "time = \"gestern\"\n", 6, "\"time\" must be a date and time"},
      {Head + Tool + "sorce = \"x\"\n", 6, "unknown key \"sorce\""},
      {Head + "[[file]]\nname = \"x.exe\"\n", 4, "missing key \"source\""},
      {Head + "[[file]]\nsource = \"fehlt.exe\"\n", 5, "fehlt.exe"},
      {twoMissing, 5 + 3 * 300, "fehlt300.exe"},
      {Head + "[[file]]\nfolder = \"data-only\"\nname = \"x\"\nsource = \"tool.exe\"\n", 7,
       "remove \"source\""},
      {Head + Tool + "folder = \"data\"\nservice = true\n", 7, "needs folder = \"program\""},
      {Head + "[[file]]\nfolder = \"data-only\"\nname = \"Spooler.dat\"\nservice = true\n", 7,
       "a service runs from the program folder"},
      {Head + Tool + Tool, 6, "\"tool.exe\" names the same file as an earlier entry (Windows ignores case) (\"tool.exe\")"},
      {Head + Tool + "[[file]]\nsource = \"tool.exe\"\nname = \"TOOL.EXE\"\n", 8, "same file"},
      {Head + many, 196606, "at most 65534 files"},
      {Head + Tool + associations, 18, "at most 4 associations"},
      {Head + Tool + "[[association]]\nextension = \"demo\"\nprogram = \"andere.exe\"\n", 8,
       "not a program-folder file"},
      {Head + Tool + "[[association]]\nextension = \"\"\nprogram = \"tool.exe\"\n", 7, "\"extension\""},
      {Head + Tool + "[[association]]\nextension = \"a\"\nprogram = \"tool.exe\"\nicon = -1\n", 9,
       "\"icon\""},
      {Head + Tool + "[[association]]\nprogram = \"tool.exe\"\n", 6, "missing key \"extension\""},
      {Head + Tool + "[[association]]\nextension = \"a b\"\nprogram = \"tool.exe\"\n", 7,
       "other than letters, digits, _ and -"},
      {Head + Tool + "[[association]]\nextension = \"*\"\nprogram = \"tool.exe\"\n", 7,
       "letters, digits"},
      {Head + "display_icon = \"tool.exe,abc\"\n" + Tool, 4, "icon index after the comma must be a number"},
      {Head + "display_icon = \"tool.exe,\"\n" + Tool, 4, "must be a number"},
      {"name = \"Demo\"\nversion = \"1.05\"\n", 2, "would be listed as 1.5"},
      {"name = \"Demo\"\nversion = \"01.5\"\n", 2, "would be listed as 1.5"},
      {Head + "display_icon = \"fehlt.exe,0\"\n" + Tool, 4, "not a program-folder file"},
      {Head + "skin = \"short.skin\"\n", 4, "no skin block"},
      {Head + "skin = \"empty.skin\"\n", 4, "no skin block: it holds no image"},
      {Head + "[[file]]\nsource = \"huge.bin\"\n", 5, "huge.bin: 4 GiB or larger"},
      {Head + "skin = \"outside.skin\"\n", 4, "record 500 (\"ab\") lies outside the block"},
      {Head + "skin = \"text.skin\"\n", 4, "record 500 (\"ab\") is no PNG image"},
      {Head + "skin = \"fehlt.skin\"\n", 4, "fehlt.skin"},
      // German, patch, 255.65535: the header sum exceeds 16 bits.
      {"name = \"Demo\"\nversion = \"255.65535\"\npatch = true\nstub = \"stub.exe\"\n", 2,
       "header check"},
  };
  for (const Case& c : cases) {
    // Cut to 200 characters because the manifest with 65535 files is nearly three million bytes
    // long and would swamp a failure report.
    SCOPED_TRACE(c.manifest.substr(0, 200));
    std::string error = FailedBuild(c.manifest);
    // Position and wording are looked for separately, so the text around them may change without
    // breaking the case.
    EXPECT_NE(error.find(At(c.line)), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A table header that fails one of toml++'s own checks is refused as such,
  // without a line (the check does not know one).
  EXPECT_EQ(FailedBuild("[[&x]]\n"),
            "makesetup: " + (folder / "m.toml").string() + ": the manifest is not valid TOML\n");
}

// Names that Windows cannot create, would change or would open as something
// else, each refused with its line and the rule it breaks.
TEST_F(MakesetupErrors, NamesWindowsCannotInstall) {
  struct Case {
    std::string manifest;
    int line;
    const char* says;
  };
  auto named = [](const std::string& name) { return Head + Tool + "name = \"" + name + "\"\n"; };
  auto package = [](const std::string& name) {
    return "name = \"" + name + "\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n" + Tool;
  };
  // Several lengths sit right at a limit. 206 is one over 205, and 158 one over 157. A name of 164
  // characters is within its own limit, but with ".lnk" it makes 168, over the 167 for shortcuts.
  // A package name of 150 and an extension of 105 already fill 255, so whatever is joined to them
  // goes over.
  const Case cases[] = {
      {named("ab:c.txt"), 6, "character that Windows does not allow"},
      {named("a*?<>|.txt"), 6, "character"},
      {named("tab\\there"), 6, "character"},
      {named("x\\u0001"), 6, "character"},
      {named("CON"), 6, "device name"},
      {named("NUL.txt"), 6, "device name"},
      {named("docs/COM1"), 6, "device name"},
      {named("a.txt. "), 6, "ends in a dot or space"},
      {named("sub/"), 6, "empty folder name"},
      {named("sub//x.txt"), 6, "empty folder name"},
      {named("."), 6, "\".\""},
      {named(std::string(206, 'n')), 6, "at most 205 characters"},
      {Head + Tool + "[[file]]\nsource = \"tool.exe\"\nname = \"tool.exe/x\"\n", 8,
       "is a folder of another entry's name"},
      {Head + Tool + "[[file]]\nsource = \"tool.exe\"\nname = \"demo_setup.EXE\"\n", 8,
       "setup copy"},
      {Head + Tool + "[[file]]\nsource = \"tool.exe\"\nname = \"\\u00c4.txt\"\n" +
           "[[file]]\nsource = \"tool.exe\"\nname = \"\\u00e4.TXT\"\n", 11, "same file"},
      {package("De*mo?"), 1, "character"},
      {package("De\\tmo"), 1, "character"},
      {package("Demo."), 1, "ends in a dot or space"},
      {package(std::string(300, 'n')), 1, "at most 157 characters"},
      {package(std::string(158, 'n')), 1, "at most 157 characters"},
      {named(std::string(164, 'n')) + "shortcut = \"start-menu\"\n", 6,
       "shortcut name \"<name>.lnk\" longer than the start menu allows (at most 167 characters)"},
      {Head + Tool + "name = \"" + std::string(151, 's') + ".exe\"\nservice = true\n", 6,
       "service shortcut name"},
      {"name = \"" + std::string(150, 'n') + "\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n" + Tool +
           "[[association]]\nextension = \"" + std::string(105, 'e') + "\"\nprogram = \"tool.exe\"\n",
       7, "at most 255 characters"},
      {package("AUX"), 1, "device name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest.substr(0, 200));
    std::string error = FailedBuild(c.manifest);
    EXPECT_NE(error.find(At(c.line)), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Mistakes in the command line itself must give status 2, while a well-formed command that fails
// on its files gives 1. The table holds both kinds, so each case carries its own status.
TEST_F(MakesetupErrors, CommandLineAndStubProblems) {
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  };
  // The build cases below share this valid manifest, so what fails is the command line, the stub
  // or the output path. It must stay as it is until the loop has run.
  WriteBytes(folder / "m.toml", Head + Tool);
  std::string manifest = Quote(folder / "m.toml");
  std::string out = " -o " + Quote(folder / "out.exe");
  // These are only strings. The files they name are written after the table and must all be there
  // before the loop starts, or the cases would fail for a missing file instead of the intended
  // reason.
  const Case cases[] = {
      {"", 2, "usage"},
      {"bauen", 2, "unknown command \"bauen\""},
      {"build", 2, "no manifest given"},
      {"build " + manifest, 2, "no output given"},
      {"build " + manifest + out + " --level 13", 2, "--level must be"},
      {"build " + manifest + out + " --level", 2, "--level needs a value"},
      {"build " + manifest + out + " --fast", 2, "unknown option --fast"},
      {"build " + manifest + " " + manifest + out, 2, "more than one manifest"},
      {"help bauen", 2, "unknown command \"bauen\""},
      {"list", 2, "no installer given"},
      {"extract " + Quote(folder / "stub.exe"), 2, "usage: makesetup extract SETUP.exe DIR"},
      {"skin " + Quote(folder), 2, "usage: makesetup skin DIR -o SKIN.bin"},
      {"skin-dump " + Quote(folder / "short.skin"), 2, "usage: makesetup skin-dump"},
      {"build " + manifest + out + " --stub " + Quote(folder / "fehlt.exe"), 1,
       "fehlt.exe (--stub) does not exist"},
      {"build " + Quote(folder / "fehlt.toml") + out, 1, "fehlt.toml: the manifest cannot be opened"},
      // A missing output folder is named by the output, never a temporary name.
      {"build " + manifest + " -o " + Quote(folder / "fehlt" / "out.exe"), 1,
       "cannot open " + (folder / "fehlt" / "out.exe").string() + ": No such file"},
      {"build " + manifest + out + " --stub " + Quote(folder / "text.exe"), 1, "is not a Windows program"},
      {"build " + manifest + out + " --stub " + Quote(folder / "short.exe"), 1, "is not a Windows program"},
      {"build " + manifest + out + " --stub " + Quote(folder / "other.exe"), 1,
       "not the Trelvik setup program (it lacks the .trelvik section)"},
      {"build " + manifest + out + " --stub " + Quote(folder / "installer.exe"), 1,
       "is an installer already"},
      {"build " + manifest + out + " --stub " + Quote(folder / "appended.exe"), 1,
       "has 5 bytes appended after its program image"},
      {"build " + manifest + out + " --stub " + Quote(folder / "cut.exe"), 1, "is cut short"},
      // Files far larger than the setup program are judged without reading them whole.
      {"build " + manifest + out + " --stub " + Quote(folder / "big.exe"), 1,
       "is 68157440 bytes, far more than the setup program"},
      {"build " + manifest + out + " --stub " + Quote(folder / "big-installer.exe"), 1, "is an installer already"},
      {"skin " + Quote(folder / "leer") + " -o " + Quote(folder / "out.exe"), 1, "no .png file"},
  };
  WriteBytes(folder / "text.exe", "nur ein Text\n");
  fs::create_directory(folder / "leer");
  // Only the two letters that open a Windows program, with no header behind them, so checking the
  // signature alone would not be enough.
  WriteBytes(folder / "short.exe", "MZ");
  // Passes the words "Trelvik setup program" but the section name .rsrc; the refusal must rest on
  // the missing .trelvik section.
  WriteBytes(folder / "other.exe", TestStub("code", ".rsrc", "Trelvik setup program"));
  // These five characters are the "5 bytes appended" of the expected message.
  WriteBytes(folder / "appended.exe", TestStub("code") + "12345");
  std::string whole = TestStub("code");
  // One byte less than the complete image is the smallest cut, so an exact comparison of lengths
  // is needed to notice it.
  WriteBytes(folder / "cut.exe", whole.substr(0, whole.size() - 1));
  // An ASSERT, since without this file the "installer already" case would meet a missing stub. The
  // output is not called out.exe, because the loop checks that no file of that name exists.
  ASSERT_EQ(RunMakesetup("build " + manifest + " -o " + Quote(folder / "installer.exe")).status, 0);
  WriteBytes(folder / "big.exe", "MZ");
  // 65 MiB is 65 * 1048576 = 68157440 bytes, the number in the expected message. Growing the file
  // leaves the part after "MZ" as zeros.
  fs::resize_file(folder / "big.exe", 65u << 20);
  // Pseudorandom bytes hardly compress, so the installer built from them stays about as large as
  // its input.
  WriteBytes(folder / "random.bin", PseudorandomBytes(65u << 20, 3));
  // A manifest of its own, so that m.toml keeps the content the cases rely on.
  WriteBytes(folder / "big.toml", Head + "[[file]]\nsource = \"random.bin\"\n");
  ASSERT_EQ(RunMakesetup("build " + Quote(folder / "big.toml") + " --level 1 -o " + Quote(folder / "big-installer.exe")).status, 0);
  // Makes sure that the file really is large. Unlike big.exe, it must be recognised as an
  // installer and not refused for its size.
  ASSERT_GT(fs::file_size(folder / "big-installer.exe"), 64u << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunResult run = RunMakesetup(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.error.find(c.says), std::string::npos) << run.error;
    // Temporary names contain ".part"; the user should read only the path that was given on the
    // command line.
    EXPECT_EQ(run.error.find(".part"), std::string::npos) << run.error;
    EXPECT_TRUE(run.output.empty()) << run.output;
    EXPECT_FALSE(fs::exists(folder / "out.exe"));
  }
  // Without stub in the manifest or --stub, the message says where the default would be.
  WriteBytes(folder / "m.toml", "name = \"Demo\"\nversion = \"1.0\"\n");
  fs::path defaultStub = MAKESETUP_DEFAULT_STUB;
  // If the default stub has been built, the same command would find it and there would be no error
  // to check, so this part runs only without it.
  if (!fs::exists(defaultStub)) {
    RunResult run = RunMakesetup("build " + manifest + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(OneLine(run.error).find("--stub"), std::string::npos) << run.error;
  }
}

// list and extract of files that are no installer, or damaged ones.
TEST_F(MakesetupErrors, BadInstallers) {
  WriteBytes(folder / "m.toml", Head + Tool + "[[file]]\nsource = \"big.txt\"\n");
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "Zeile " + std::to_string(i) + "\n";
  WriteBytes(folder / "big.txt", text);
  fs::path good = folder / "good.exe";
  // The other inputs are damaged copies of this installer, so nothing below makes sense unless the
  // build succeeds.
  ASSERT_EQ(RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(good)).status, 0);
  std::string bytes = ReadBytes(good);

  PackageDirectory directory;
  // Supplies the positions to damage. They count from the start of the file, so they can index the
  // bytes directly.
  ASSERT_TRUE(ReadPackageDirectory(directory, good.c_str()));

  struct Case {
    const char* what;
    std::string bytes;
    std::string says;         // by list and extract
    std::string extractSays;  // when only extract finds it
  };
  // big.txt's stream starts with a block of the reserved type 3.
  std::string damagedData = bytes;
  // Entry 0 is the skin block and entry 1 tool.exe, which makes big.txt entry 2. In DEFLATE the
  // lowest bit marks the last block and the next two give its type, so 0x07 is a last block of
  // type 3.
  damagedData[directory.entries[2]->dataOffset] = char(0x07);
  std::string header = bytes;
  // A single flipped bit in the directory must be enough to have the whole installer refused.
  header[directory.directoryOffset + 3] ^= 1;
  // The setup's own reason, quoted in the tool's English line.
  const std::string invalid =
      "the setup would refuse this installer: " + Utf8(u8"Ungültiges Trelvik Software Paket.");
  // The damaged data is the one case that list accepts with status 0, as its directory is intact;
  // the fault shows only when extract unpacks the stream.
  const Case cases[] = {
      {"empty", "", invalid, ""},
      {"text", "nur ein Text, kein Installer\n", invalid, ""},
      {"stub only", "MZ stub", invalid, ""},
      {"truncated", bytes.substr(0, bytes.size() - 10), invalid, ""},
      {"header", header, invalid, ""},
      {"damaged data", damagedData, "", "big.txt): cannot be unpacked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path installer = folder / "bad.exe";
    WriteBytes(installer, c.bytes);
    RunResult list = RunMakesetup("list " + Quote(installer));
    RunResult extract = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / "x"));
    if (!c.says.empty()) {
      EXPECT_EQ(list.status, 1);
      // Compared as a whole, so list and extract must give the same message for the same file,
      // with nothing added.
      EXPECT_EQ(OneLine(list.error), "makesetup: " + installer.string() + ": " + c.says + "\n");
      EXPECT_EQ(OneLine(extract.error), "makesetup: " + installer.string() + ": " + c.says + "\n");
      EXPECT_FALSE(fs::exists(folder / "x"));
    } else {
      EXPECT_EQ(list.status, 0);
      EXPECT_NE(OneLine(extract.error).find(c.extractSays), std::string::npos) << extract.error;
    }
    EXPECT_EQ(extract.status, 1);
  }
  RunResult missing = RunMakesetup("list " + Quote(folder / "fehlt.exe"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(OneLine(missing.error), "makesetup: cannot open " + (folder / "fehlt.exe").string() +
                                        ": No such file or directory\n");
  RunResult directoryGiven = RunMakesetup("list " + Quote(folder));
  EXPECT_EQ(directoryGiven.status, 1);
  // Called for its checks on the form alone; the wording for a folder given as an installer is
  // left open.
  OneLine(directoryGiven.error);
}

// Every file is written under a part name and renamed when all are complete:
// a failure leaves nothing of the run, not even an older file it would have
// replaced, and folders it made are gone again.
TEST_F(MakesetupErrors, FailedExtractionLeavesNothing) {
  WriteBytes(folder / "m.toml", Head + Tool + "[[file]]\nsource = \"big.txt\"\nfolder = \"data\"\n");
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "Zeile " + std::to_string(i) + "\n";
  WriteBytes(folder / "big.txt", text);
  fs::path good = folder / "good.exe";
  ASSERT_EQ(RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(good)).status, 0);
  PackageDirectory directory;
  ASSERT_TRUE(ReadPackageDirectory(directory, good.c_str()));
  std::string damaged = ReadBytes(good);
  // The damaged entry is the last one. The skin block and tool.exe before it are intact, so a run
  // can have written them before it fails.
  damaged[directory.entries[2]->dataOffset] = char(0x07);  // a block of the reserved type
  fs::path bad = folder / "bad.exe";
  WriteBytes(bad, damaged);

  // Lists folders as well as files, so an empty folder left behind shows up too. Sorted, because
  // directory iteration has no fixed order.
  auto filesIn = [](const fs::path& root) {
    std::vector<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(root))
      names.push_back(fs::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Neither "neu" nor "x" exists yet, so the failed run has to remove the parent folder it made as
  // well as the target.
  fs::path fresh = folder / "neu" / "x";
  EXPECT_EQ(RunMakesetup("extract " + Quote(bad) + " " + Quote(fresh)).status, 1);
  EXPECT_FALSE(fs::exists(folder / "neu"));

  fs::path old = folder / "alt";
  fs::create_directories(old / "program");
  // An older file at a path the package also contains. Its different content shows whether the
  // failed run touched it.
  WriteBytes(old / "program" / "tool.exe", "alt");
  EXPECT_EQ(RunMakesetup("extract " + Quote(bad) + " " + Quote(old)).status, 1);
  EXPECT_EQ(filesIn(old), (std::vector<std::string>{"program", "program/tool.exe"}));
  EXPECT_EQ(ReadBytes(old / "program" / "tool.exe"), "alt");

  // The same target with the undamaged installer: the old file is now replaced and the rest added,
  // so the failure before was due to the damage and not to the folder.
  RunResult done = RunMakesetup("extract " + Quote(good) + " " + Quote(old));
  ASSERT_EQ(done.status, 0) << done.error;
  EXPECT_EQ(filesIn(old), (std::vector<std::string>{"data", "data/big.txt", "program",
                                                     "program/tool.exe", "skin.bin"}));
  EXPECT_EQ(ReadBytes(old / "program" / "tool.exe"), "tool");
  EXPECT_EQ(ReadBytes(old / "data" / "big.txt"), text);
}

// Bytes without a character in Windows-1252 would all become U+FFFD, so that
// one file would overwrite another: such a name is refused before anything is
// written.
TEST_F(MakesetupErrors, ExtractRefusesNamesWithoutCharacters) {
  // Assembled with the package writer instead of a manifest, so that raw bytes can be put into the
  // names.
  PackageLayout layout;
  layout.name = "Demo";
  layout.versionMajor = 1;
  layout.skin.assign(12000, 0);
  for (const char* name : {"a\x81.txt", "a\x8D.txt"}) {
    PackageFile file;
    file.name = name;
    // Matches the three bytes of "abc", so the entry is sound apart from its name.
    file.unpackedSize = 3;
    file.data = {0x4B, 0x4C, 0x4A, 0x06, 0x00};  // "abc"
    layout.files.push_back(file);
  }
  std::vector<std::uint8_t> image = BuildPackageImage({'M', 'Z'}, layout);
  fs::path installer = folder / "namen.exe";
  WriteBytes(installer, std::string(image.begin(), image.end()));
  RunResult run = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / "x"));
  EXPECT_EQ(run.status, 1);
  // The first file is entry 1, after the skin block. The three bytes in the expected text are
  // U+FFFD in UTF-8, which stands in for the byte that cannot be shown.
  EXPECT_NE(OneLine(run.error).find("entry 1 (a\xEF\xBF\xBD.txt): the name holds a byte"),
            std::string::npos)
      << run.error;
  EXPECT_FALSE(fs::exists(folder / "x"));
}

// A stream that goes on past its entry's size is damaged, as one that ends
// before it.
TEST_F(MakesetupErrors, StreamLongerThanItsEntry) {
  PackageLayout layout;
  layout.name = "Demo";
  layout.versionMajor = 1;
  layout.skin.assign(12000, 0);
  PackageFile file;
  file.name = "kurz.txt";
  // The stream unpacks to three bytes, one more than stated here. Stopping at two would give "ab"
  // and hide the damage, so the unpacker must also check that the stream has ended.
  file.unpackedSize = 2;
  file.data = {0x4B, 0x4C, 0x4A, 0x06, 0x00};  // "abc"
  layout.files.push_back(file);
  std::vector<std::uint8_t> image = BuildPackageImage({'M', 'Z'}, layout);
  fs::path installer = folder / "lang.exe";
  WriteBytes(installer, std::string(image.begin(), image.end()));
  RunResult run = RunMakesetup("extract " + Quote(installer) + " " + Quote(folder / "x"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(OneLine(run.error).find("the compressed data goes on past the file's size"), std::string::npos)
      << run.error;
  EXPECT_FALSE(fs::exists(folder / "x"));
}

// What asks for help or the version answers on stdout with status 0.
TEST_F(MakesetupErrors, HelpAndVersion) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  // Help takes precedence over missing arguments: "extract x.exe -h" lacks its folder and x.exe
  // does not exist, yet it must answer with the usage. The version rows join string literals, so
  // MAKESETUP_VERSION has to be a literal itself.
  const Case cases[] = {
      {"--version", "makesetup " MAKESETUP_VERSION "\n"},
      {"-V", "makesetup " MAKESETUP_VERSION "\n"},
      {"--help", "usage:\n  makesetup build"},
      {"help", "  makesetup skin-dump SKIN.bin DIR\n"},
      {"help build", "usage: makesetup build MANIFEST.toml -o OUT.exe"},
      {"build --help", "--level N"},
      {"list --help", "usage: makesetup list [--tree] SETUP.exe\n"},
      {"extract x.exe -h", "usage: makesetup extract SETUP.exe DIR\n"},
      {"skin-dump --help", "usage: makesetup skin-dump SKIN.bin DIR\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    RunResult run = RunMakesetup(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_TRUE(run.error.empty()) << run.error;
  }
}

}  // namespace
