// Extraction and reconciliation under Wine: packages written by the package
// writer, installed into scratch folders (start menu and desktop included, so
// the user's real shell folders are never touched), and every result read
// back through the platform: file bytes, last-write times, attributes,
// shortcuts through the shell, services through the service manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/log.h"
#include "package/entry_names.h"
#include "package/extraction.h"
#include "setup/entries.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "support/capture_log.h"
#include "support/awkward_names.h"
#include "support/packages.h"

namespace {

using fixtures::Content;
using fixtures::Exists;
using fixtures::FileSpec;
using fixtures::ReadLink;

// Fixture for the tests below: each Run writes an installer, reads its directory into
// context->package and reconciles it with context->installed. That second directory outlives the
// single run, so a second Run in the same test behaves as an update. Folders and link switches set
// on context->package between runs stay in force, because reading a new package leaves them as
// they are.
class ExtractionTest : public testing::Test {
 protected:
  // The second data, start menu and desktop folders are created for the tests that move things
  // there; at first the package points at the plain ones.
  void SetUp() override {
    for (const char* name : {"Programme", "Daten", "Daten2", "Start", "Start2", "Desktop", "Desktop2"})
      CreateDirectoryA((scratch / name).c_str(), nullptr);
    PackageDirectory& package = context->package;
    package.ProgramFolder.Set(prog().c_str());
    package.DataFolder.Set(data().c_str());
    package.StartMenuFolder.Set((scratch / "Start").c_str());
    package.DesktopFolder.Set((scratch / "Desktop").c_str());
    package.startMenuLinks = true;
    package.desktopLinks = true;
  }
  // Runs even when an ASSERT ended the test early, so a service registered by a failed test is
  // still deleted. For tests without a service OpenServiceA returns null and the deletion is
  // skipped.
  void TearDown() override {
    context->source.Close();
    ReleasePackageDirectory(context->package);
    ReleasePackageDirectory(context->installed);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, agent.c_str(), SERVICE_ALL_ACCESS);
    if (service) {
      DeleteService(service);
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }

  // Without a name this gives the folder itself, which SetUp needs; with one, the path of the file
  // inside it.
  std::string prog(const std::string& name = "") const {
    return name.empty() ? scratch / "Programme" : scratch / ("Programme\\" + name);
  }
  std::string data(const std::string& name = "") const {
    return name.empty() ? scratch / "Daten" : scratch / ("Daten\\" + name);
  }
  std::string start(const std::string& name) const { return scratch / ("Start\\" + name); }
  std::string desk(const std::string& name) const { return scratch / ("Desktop\\" + name); }

  // One installation run's per-entry part, and what the run then records
  // for the next one (the installed state takes the package's choices).
  void Run(const std::vector<FileSpec>& files) {
    // Counts from 1, so the first run of a test writes paket1.exe and the second paket2.exe. The
    // abort test relies on this name in the expected error text.
    std::string path = scratch / ("paket" + std::to_string(++runs) + ".exe");
    fixtures::WritePackageFile(path, files);
    // An ASSERT in this helper leaves only Run, not the calling test, which goes on with its own
    // checks.
    ASSERT_TRUE(Exists(path)) << path << " " << Exists(scratch.path);
    ReleasePackageDirectory(context->package);
    ASSERT_TRUE(ReadPackageDirectory(context->package, path.c_str()))
        << (log.lines.empty() ? "" : log.lines.back());
    context->source.OpenBufferedFile(path.c_str());
    // The context is reused from run to run, so this flag of the previous run must be reset before
    // entries are reconciled.
    context->startMenuFolderCreated = false;
    // Closes the installer on every way out, including the AbortException that several tests
    // provoke. Declared after the opening and before the reconciling, so it covers the whole time
    // in which entries are read.
    struct CloseSource {
      SetupContext& context;
      ~CloseSource() { context.source.Close(); }
    } close{*context};
    ReconcileEntries(*context);
    // Must come after ReconcileEntries: the differences between old and new choices are what make
    // it move files and shortcuts. When the run aborts, this line is skipped and the installed
    // state keeps its former choices, for example the old data folder.
    RecordChoices();
  }
  // Copies the choices only; the entry records themselves are kept up to date by ReconcileEntries
  // while it works.
  void RecordChoices() {
    PackageDirectory& p = context->package;
    PackageDirectory& i = context->installed;
    i.allUsers = p.allUsers;
    i.startMenuLinks = p.startMenuLinks;
    i.desktopLinks = p.desktopLinks;
    i.ProgramFolder = p.ProgramFolder;
    i.DataFolder = p.DataFolder;
    i.StartMenuFolder = p.StartMenuFolder;
    i.DesktopFolder = p.DesktopFolder;
  }
  // Records start at index 1, slot 0 stays null, and entryCount includes that slot, so a count of
  // 1 means nothing is installed. Names come in slot order, which the tests compare as well.
  std::vector<std::string> InstalledNames() const {
    std::vector<std::string> names;
    for (int i = 1; i < context->installed.entryCount; ++i)
      names.push_back(context->installed.entries[i]->name.c_str());
    return names;
  }

  // Declared first and therefore destroyed last, after the log, the scratch folder and the COM
  // scope.
  std::unique_ptr<SetupContext> context = std::make_unique<SetupContext>();
  // Shortcuts are read through the shell's COM interfaces, so this has to live through the whole
  // test.
  fixtures::ComScope com;
  fixtures::ScratchFolder scratch{"extract"};
  CaptureLog log;
  // Service names are shared by the whole system; the process id keeps test processes running side
  // by side apart.
  std::string agent = "sysA_Agent_" + std::to_string(GetCurrentProcessId());
  int runs = 0;
};

using Names = std::vector<std::string>;

TEST_F(ExtractionTest, FreshInstallPlacesFilesTimesAndShortcuts) {
  std::string big(200000, 0);
  // The i / 251 term makes chunks differ: 8192 * 7 is a multiple of 256, so without it every
  // 8192-byte chunk would hold the same bytes. With it byte 0 is 0 and byte 8192 is 32, and a
  // repeated or swapped neighbouring chunk shows up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  // After name and content come the place (0 program folder, 1 data folder, 2 data file that is
  // never unpacked), the shortcuts (0 none, 1 start menu, 2 desktop too), the icon index, the
  // service flag and the file time. An entry without a time of its own gets the 0x01D8C0DE12345600
  // checked below.
  Run({
      {"Main.exe", "MZ main", 0, 2, 0, 0, 0x01D8000000000010ull},
      {"tools\\Viewer.exe", big, 0, 2},
      {"readme.txt", "lies mich", 0, 1, 3},
      {"My.Tool.exe", "MZ tool", 0, 1},
      {"daten.ini", "[a]", 1},
      {"extra.dat", "", 2},
  });
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(prog("Main.exe")), "MZ main");
  EXPECT_EQ(fixtures::LastWriteTime(prog("Main.exe")), 0x01D8000000000010ull);
  EXPECT_EQ(Content(prog("tools\\Viewer.exe")), big);  // many 8192-byte chunks
  EXPECT_EQ(fixtures::LastWriteTime(prog("tools\\Viewer.exe")), 0x01D8C0DE12345600ull);
  EXPECT_EQ(GetFileAttributesA(prog("readme.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Content(data("daten.ini")), "[a]");
  EXPECT_FALSE(Exists(data("extra.dat")));  // never extracted

  // A program shortcut shows the program's own icon; another file the icon
  // of the package's main program.
  for (const std::string& link : {start("Viewer.lnk"), desk("Viewer.lnk")}) {
    fixtures::LinkContents read = ReadLink(link);
    ASSERT_TRUE(read.loaded) << link;
    EXPECT_EQ(read.target, prog("tools\\Viewer.exe"));
    EXPECT_EQ(read.workingFolder, prog("tools"));
    EXPECT_EQ(read.iconFile, "");
  }
  fixtures::LinkContents readme = ReadLink(start("readme.lnk"));
  EXPECT_EQ(readme.target, prog("readme.txt"));
  // The icon path is stored in its short form, so the expected path is shortened before comparing.
  EXPECT_EQ(readme.iconFile, fixtures::ShortPath(prog("Main.exe")));
  EXPECT_EQ(readme.iconIndex, 3);
  EXPECT_FALSE(Exists(desk("readme.lnk")));
  // The link name ends at the first dot, not the last: My.Tool.exe becomes My.lnk. A subfolder is
  // dropped from it too, as tools\Viewer.exe gave Viewer.lnk.
  EXPECT_EQ(ReadLink(start("My.lnk")).target, prog("My.Tool.exe"));

  // Records follow the package order. extra.dat is among them although no file was placed, so that
  // a later move or removal can find what the program writes there.
  EXPECT_EQ(InstalledNames(),
            (Names{"Main.exe", "tools\\Viewer.exe", "readme.txt", "My.Tool.exe", "daten.ini",
                   "extra.dat"}));
  EXPECT_EQ(context->installed.entries[0], nullptr);

  // Removing everything: shortcuts, files and the subfolder they made go;
  // the data the user keeps stays.
  RemoveAllEntries(context->installed, true);
  EXPECT_EQ(context->installed.entryCount, 1);
  for (const std::string& gone : {prog("Main.exe"), prog("tools"), prog("readme.txt"),
                                  start("Viewer.lnk"), desk("Viewer.lnk"), start("readme.lnk"),
                                  start("My.lnk")})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(Content(data("daten.ini")), "[a]");
  EXPECT_TRUE(log.errors.empty());
}

// Names that the package rule accepts however odd they look are installed as
// written, read back through the platform, and removed again.
TEST_F(ExtractionTest, AwkwardButValidNamesInstallAsWritten) {
  std::vector<FileSpec> files;
  for (const char* name : AwkwardValidNames) files.push_back({name, std::string("Inhalt ") + name});
  Run(files);
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors[0]);
  for (const char* name : AwkwardValidNames) {
    std::string path = name;
    EXPECT_EQ(Content(prog(path)), std::string("Inhalt ") + name) << name;
    WIN32_FIND_DATAA found;
    // The search returns the name as the file system holds it, so a changed spelling is noticed
    // that opening the file by path could hide.
    HANDLE search = FindFirstFileA(prog(path).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << name;
    FindClose(search);
    // For a name without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole name
    // is compared; otherwise only the part after the last backslash.
    EXPECT_STREQ(found.cFileName, path.substr(path.rfind('\\') + 1).c_str()) << name;
  }
  RemoveAllEntries(context->installed, true);
  for (const char* name : AwkwardValidNames) EXPECT_FALSE(Exists(prog(name))) << name;
  EXPECT_TRUE(log.errors.empty());
}

// The longest shortcut name the package rule accepts is saved in a start-menu
// folder as long as the longest default one, and points at its file.
TEST_F(ExtractionTest, TheLongestShortcutNameFitsTheLongestStartMenuFolder) {
  std::string folder = scratch / "Start\\";
  ASSERT_LT(folder.size(), LongestDefaultStartMenuFolder);
  folder += std::string(LongestDefaultStartMenuFolder - folder.size(), 'm');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  context->package.StartMenuFolder.Set(folder.c_str());
  std::string base(MaxShortcutNameLength - 4, 'k');
  ASSERT_EQ(ShortcutNameProblem((base + ".exe").c_str(), true, false), nullptr);
  Run({{base + ".exe", "MZ", 0, 1}});
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors[0]);
  std::string link = folder + "\\" + base + ".lnk";
  EXPECT_EQ(link.size(), MaxTargetPath);
  EXPECT_EQ(ReadLink(link).target, prog(base + ".exe"));
}

TEST_F(ExtractionTest, UpdateKeepsDataOverwritesProgramsAndDropsVanishedEntries) {
  Run({{"Main.exe", "MZ v1", 0, 1},
       {"readme.txt", "alt", 0, 2},
       {"kunde.ini", "v1", 1},
       {"fehlt.ini", "v1", 1}});
  // The user's changes: a data file edited, another deleted, a program file
  // made read-only.
  fixtures::WriteFile(data("kunde.ini"), "meine Daten");
  // Taken after the edit, so that equality later proves the file was not rewritten, not even with
  // the same bytes.
  std::uint64_t userTime = fixtures::LastWriteTime(data("kunde.ini"));
  DeleteFileA(data("fehlt.ini").c_str());
  SetFileAttributesA(prog("Main.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  context->keepData = true;
  // Slots 1 to 4 hold Main.exe, readme.txt, kunde.ini and fehlt.ini. Dropping readme.txt moves
  // fehlt.ini from slot 4 to slot 2, hence the order expected at the end.
  Run({{"Main.exe", "MZ v2", 0, 1}, {"kunde.ini", "v2", 1}, {"fehlt.ini", "v2", 1}});
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(prog("Main.exe")), "MZ v2");
  // Windows refuses to open a read-only file for writing, so the new content could only arrive
  // once the attribute was cleared.
  EXPECT_EQ(GetFileAttributesA(prog("Main.exe").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Content(data("kunde.ini")), "meine Daten");
  EXPECT_EQ(fixtures::LastWriteTime(data("kunde.ini")), userTime);
  EXPECT_EQ(Content(data("fehlt.ini")), "v2");
  // readme.txt is no longer in the package: the file and both its shortcuts
  // go, although everything else stayed the same.
  EXPECT_FALSE(Exists(prog("readme.txt")));
  EXPECT_FALSE(Exists(start("readme.lnk")));
  EXPECT_FALSE(Exists(desk("readme.lnk")));
  EXPECT_TRUE(Exists(start("Main.lnk")));
  // The vanished record's slot took the last record.
  EXPECT_EQ(InstalledNames(), (Names{"Main.exe", "fehlt.ini", "kunde.ini"}));
}

TEST_F(ExtractionTest, NamesDifferingInCaseAreOneEntry) {
  Run({{"Main.exe", "MZ"}, {"tool.exe", "klein", 0, 1}});
  // If the names counted as different, the old record would look vanished, and deleting tool.exe
  // would take the new TOOL.EXE with it, since both name the same file on disk. The record and the
  // shortcut take the new spelling.
  Run({{"Main.exe", "MZ"}, {"TOOL.EXE", "GROSS", 0, 1}});
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(prog("tool.exe")), "GROSS");
  EXPECT_EQ(ReadLink(start("TOOL.lnk")).target, prog("TOOL.EXE"));
  EXPECT_EQ(InstalledNames(), (Names{"Main.exe", "TOOL.EXE"}));
}

// A moved data folder gets copies of the data files that stay data files
// (their bytes, time and attributes) while the old files stay; once the
// entry names the new folder, RemoveReplacedDataFiles takes the old files
// that the new folder holds too, and with kept data only those that are the
// same there. Without kept data a data file is written anew instead.
TEST_F(ExtractionTest, MovedDataFolderTakesDataFilesAlong) {
  std::vector<FileSpec> files = {
      {"Main.exe", "MZ"}, {"kunde.ini", "v1", 1}, {"sub\\log.dat", "", 2}, {"werte.ini", "v1", 1}};
  CreateDirectoryA(data("sub").c_str(), nullptr);
  Run(files);
  fixtures::WriteFile(data("sub\\log.dat"), "vom Programm");  // written by the program, not the setup
  fixtures::WriteFile(data("kunde.ini"), "meine Daten");
  SetFileAttributesA(data("kunde.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::uint64_t userTime = fixtures::LastWriteTime(data("kunde.ini"));
  const std::string moved = scratch / "Daten2";
  context->keepData = true;
  context->package.DataFolder.Set(moved.c_str());
  Run(files);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(moved + "\\kunde.ini"), "meine Daten");
  EXPECT_EQ(fixtures::LastWriteTime(moved + "\\kunde.ini"), userTime);
  EXPECT_NE(GetFileAttributesA((moved + "\\kunde.ini").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Content(moved + "\\sub\\log.dat"), "vom Programm");
  EXPECT_EQ(Content(moved + "\\werte.ini"), "v1");
  EXPECT_FALSE(Exists(moved + "\\kunde.ini.part"));
  for (const char* name : {"kunde.ini", "sub\\log.dat", "werte.ini"})
    EXPECT_TRUE(Exists(data(name))) << name << ": the old file stays until the entry names the new folder";

  // The user changes an old file meanwhile: with kept data it is not the
  // copy any more and stays.
  fixtures::WriteFile(data("werte.ini"), "geändert");
  Text old;
  old.Set(data().c_str());
  RemoveReplacedDataFiles(context->installed, old, moved.c_str(), true);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_FALSE(Exists(data("kunde.ini")));
  EXPECT_FALSE(Exists(data("sub")));
  EXPECT_EQ(Content(data("werte.ini")), "geändert");
  DeleteFileA(data("werte.ini").c_str());

  // A file in the way at the new place: the copy fails, says so, and both
  // files stay as they were.
  fixtures::WriteFile(data("kunde.ini"), "im Weg");
  context->package.DataFolder.Set(data().c_str());
  EXPECT_THROW(Run(files), AbortException);
  EXPECT_EQ(log.errors, (Names{"Datei " + (moved + "\\kunde.ini") + " NICHT nach " +
                               data("kunde.ini") + " verschoben"}));
  EXPECT_EQ(Content(moved + "\\kunde.ini"), "meine Daten");
  EXPECT_EQ(Content(data("kunde.ini")), "im Weg");
  DeleteFileA(data("kunde.ini").c_str());
  log.Clear();

  // Without kept data the data files are written anew and the old ones go,
  // whatever they hold; the data-only file is copied.
  const std::string third = scratch / "Daten3";
  CreateDirectoryA(third.c_str(), nullptr);
  context->keepData = false;
  context->package.DataFolder.Set(third.c_str());
  Run(files);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(third + "\\kunde.ini"), "v1");
  EXPECT_EQ(Content(third + "\\sub\\log.dat"), "vom Programm");
  old.Set(moved.c_str());
  RemoveReplacedDataFiles(context->installed, old, third.c_str(), false);
  EXPECT_FALSE(Exists(moved + "\\kunde.ini"));
  EXPECT_FALSE(Exists(moved + "\\sub"));
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(ExtractionTest, RemovalTakesDataFilesUnlessTheyAreKept) {
  Run({{"Main.exe", "MZ"}, {"kunde.ini", "v1", 1}, {"log.dat", "", 2}});
  fixtures::WriteFile(data("log.dat"), "vom Programm");
  RemoveAllEntries(context->installed, false);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_FALSE(Exists(prog("Main.exe")));
  EXPECT_FALSE(Exists(data("kunde.ini")));
  EXPECT_FALSE(Exists(data("log.dat")));  // never extracted, still ours
  EXPECT_TRUE(Exists(data()));            // the folder is the run's to remove
}

TEST_F(ExtractionTest, SwitchingAllUsersMovesTheShortcuts) {
  std::vector<FileSpec> files = {{"Main.exe", "MZ", 0, 2}, {"hilfe.txt", "?", 0, 1, 2}};
  Run(files);
  ASSERT_TRUE(Exists(start("Main.lnk")));
  // The shortcut folders the other choice gives.
  PackageDirectory& package = context->package;
  package.allUsers = true;
  package.StartMenuFolder.Set((scratch / "Start2").c_str());
  package.DesktopFolder.Set((scratch / "Desktop2").c_str());
  // The old shortcuts are found through the folders in the installed state, the new ones are made
  // in the package's folders.
  Run(files);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_FALSE(Exists(start("Main.lnk")));
  EXPECT_FALSE(Exists(start("hilfe.lnk")));
  EXPECT_FALSE(Exists(desk("Main.lnk")));
  EXPECT_EQ(ReadLink(scratch / "Start2\\Main.lnk").target, prog("Main.exe"));
  EXPECT_EQ(ReadLink(scratch / "Desktop2\\Main.lnk").target, prog("Main.exe"));
  EXPECT_EQ(ReadLink(scratch / "Start2\\hilfe.lnk").iconIndex, 2);

  // Back again, with shortcuts no longer wanted on the desktop.
  package.allUsers = false;
  package.desktopLinks = false;
  package.StartMenuFolder.Set((scratch / "Start").c_str());
  package.DesktopFolder.Set((scratch / "Desktop").c_str());
  // Main.exe still asks for a desktop shortcut, but the package-wide switch overrides it: the one
  // in Desktop2 goes and none appears in Desktop.
  Run(files);
  EXPECT_TRUE(Exists(start("Main.lnk")));
  EXPECT_FALSE(Exists(scratch / "Start2\\Main.lnk"));
  EXPECT_FALSE(Exists(scratch / "Desktop2\\Main.lnk"));
  EXPECT_FALSE(Exists(desk("Main.lnk")));
}

TEST_F(ExtractionTest, ServiceEntryIsRegisteredWithItsShortcutsAndRemovedWhenItVanishes) {
  std::string program;
  ASSERT_TRUE(fixtures::ReadFile(SERVICE_PROGRAM_DIR "\\service_program_stops.exe", &program));
  // The service is registered under the file name without its extension, so this name makes it the
  // one TearDown looks for.
  std::string name = agent + ".exe";
  Run({{"Main.exe", "MZ"}, {name, program, 0, 0, 0, 1}});
  EXPECT_TRUE(log.errors.empty());
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenServiceA(manager, agent.c_str(), SERVICE_QUERY_CONFIG);
  ASSERT_NE(service, nullptr);
  // 8 KB is the most QueryServiceConfigA ever needs. The strings that config points to lie in this
  // same buffer.
  char buffer[8192];
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceConfigA(service, config, sizeof buffer, &needed));
  // The quotes keep a path with spaces from being split into program and arguments when the
  // service starts.
  EXPECT_EQ(std::string(config->lpBinaryPathName), "\"" + prog(name) + "\"");
  // Must be closed before the next run: a deleted service disappears only when its last handle is
  // closed, and the later OpenServiceA would still find it.
  CloseServiceHandle(service);

  // The entry asks for no ordinary shortcuts, yet a service gets two in the start menu, both
  // calling the program itself with a different argument and icon.
  for (auto [file, arguments, icon] : {std::tuple{"Start " + agent + " Dienst.lnk", "start", 1},
                                       std::tuple{"Stop " + agent + " Dienst.lnk", "stop", 2}}) {
    fixtures::LinkContents read = ReadLink(start(file));
    ASSERT_TRUE(read.loaded) << file;
    EXPECT_EQ(read.target, prog(name));
    EXPECT_EQ(read.arguments, arguments);
    EXPECT_EQ(read.iconFile, fixtures::ShortPath(prog(name)));
    EXPECT_EQ(read.iconIndex, icon);
  }

  Run({{"Main.exe", "MZ"}});
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(OpenServiceA(manager, agent.c_str(), SERVICE_QUERY_STATUS), nullptr);
  EXPECT_FALSE(Exists(prog(name)));
  EXPECT_FALSE(Exists(start("Start " + agent + " Dienst.lnk")));
  EXPECT_FALSE(Exists(start("Stop " + agent + " Dienst.lnk")));
  CloseServiceHandle(manager);
}

TEST_F(ExtractionTest, AbortedExtractionLeavesTheInstalledStateAsPlaced) {
  std::string package = scratch / "paket1.exe";
  // Block type 3 does not exist; the second stream ends after 4 of 10 bytes.
  for (auto [stream, expected] : {std::pair{std::vector<std::uint8_t>{0x07, 0, 0}, "b.txt"},
                                  std::pair{fixtures::Stored("halb"), "b.txt"}}) {
    log.Clear();
    // Forgets the records of the previous pass, so that both broken streams meet an empty
    // installed state.
    ReleasePackageDirectory(context->installed);
    ClearPackageDirectory(context->installed);
    // Makes Run write paket1.exe again, the path that the expected message contains.
    runs = 0;
    // In 0x07 the lowest bit marks the last block and the next two bits give type 3. The other
    // stream is well formed but yields only "halb" where the content announces ten bytes. Both end
    // in the same read error, and c.txt is never reached.
    EXPECT_THROW(Run({{"a.txt", "ganz"}, {"b.txt", "zehn bytes", 0, 1, 0, 0, 0, stream},
                      {"c.txt", "nie"}}),
                 AbortException);
    EXPECT_EQ(log.errors, (Names{"Lesefehler in der Datei: " + package}));
    EXPECT_EQ(Content(prog("a.txt")), "ganz");
    EXPECT_FALSE(Exists(prog("b.txt")));  // its cut bytes are gone ...
    EXPECT_TRUE(Exists(prog("a.txt")));
    EXPECT_FALSE(Exists(prog("c.txt")));
    EXPECT_EQ(InstalledNames(), (Names{"a.txt", expected}));  // ... but it was begun, so recorded for removal
  }
}

TEST_F(ExtractionTest, FailedDeletionAbortsTheRemoval) {
  Run({{"Main.exe", "MZ"}, {"offen.txt", "x"}});
  // Shares reading but not deletion, so DeleteFile fails for as long as this handle is open.
  HANDLE held = CreateFileA(prog("offen.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(log.messages, (Names{"Datei geschrieben: " + prog("Main.exe"),
                                 "Datei geschrieben: " + prog("offen.txt")}));
  log.Clear();
  // Removal goes from the last record to the first, so offen.txt is tried before Main.exe and the
  // abort leaves both records in place.
  EXPECT_THROW(RemoveAllEntries(context->installed, false), AbortException);
  CloseHandle(held);
  // A failed deletion is reported as an ordinary message, unlike a failed move, which counts as an
  // error.
  EXPECT_EQ(log.errors.size(), 0u);
  EXPECT_EQ(log.messages, (Names{"Datei NICHT gelöscht: " + prog("offen.txt")}));
  // The entry that could not be removed is still recorded; the next press
  // removes both, one line each.
  EXPECT_EQ(InstalledNames(), (Names{"Main.exe", "offen.txt"}));
  log.Clear();
  RemoveAllEntries(context->installed, false);
  EXPECT_EQ(log.messages, (Names{"Datei gelöscht: " + prog("offen.txt"),
                                 "Datei gelöscht: " + prog("Main.exe")}));
  EXPECT_FALSE(Exists(prog("Main.exe")));
}

// Nested folders: made for their files, removed once empty, deepest first;
// a folder that holds another program's file stays, with the folders above
// it. A removal that stops half-way still takes the folders it emptied.
TEST_F(ExtractionTest, SubfoldersAreMadeAndRemovedAroundForeignFiles) {
  Run({{"Main.exe", "MZ"},
       {"a\\b\\c.txt", "c"},
       {"a\\d.txt", "d"},
       {"x\\y\\z.txt", "z"},
       {"tief\\1\\2\\3.txt", "3", 1}});
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(Content(prog("a\\b\\c.txt")), "c");
  EXPECT_EQ(Content(data("tief\\1\\2\\3.txt")), "3");
  fixtures::WriteFile(prog("a\\b\\fremd.txt"), "nicht von uns");

  // The folder x becomes a file of the same name; a\d.txt moves into a new
  // folder.
  Run({{"Main.exe", "MZ"}, {"a\\b\\c.txt", "c2"}, {"x", "jetzt eine Datei"},
       {"neu\\d.txt", "d"}, {"tief\\1\\2\\3.txt", "3", 1}});
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  EXPECT_EQ(Content(prog("x")), "jetzt eine Datei");
  EXPECT_FALSE(Exists(prog("a\\d.txt")));
  EXPECT_EQ(Content(prog("neu\\d.txt")), "d");

  // Removed from the last entry down (neu\d.txt, x, tief\..., a\b\c.txt):
  // the held file stops the run after the folders above it were emptied.
  ASSERT_EQ(InstalledNames(), (Names{"Main.exe", "a\\b\\c.txt", "tief\\1\\2\\3.txt", "x", "neu\\d.txt"}));
  HANDLE held = CreateFileA(prog("a\\b\\c.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(RemoveAllEntries(context->installed, false), AbortException);
  CloseHandle(held);
  EXPECT_FALSE(Exists(data("tief")));
  EXPECT_TRUE(Exists(data()));
  EXPECT_FALSE(Exists(prog("neu")));
  EXPECT_FALSE(Exists(prog("x")));
  EXPECT_TRUE(Exists(prog("a\\b\\c.txt")));
  RemoveAllEntries(context->installed, false);
  EXPECT_FALSE(Exists(prog("a\\b\\c.txt")));
  EXPECT_EQ(Content(prog("a\\b\\fremd.txt")), "nicht von uns");
  EXPECT_FALSE(Exists(prog("Main.exe")));
  EXPECT_TRUE(Exists(prog()));
}

// A folder on an entry's way that is a link (the fixture's install\docs leads
// to a protected folder) is neither written nor deleted through; the file
// there keeps its bytes, and a plain entry beside it installs.
TEST_F(ExtractionTest, ALinkedFolderOnAnEntrysWayIsRefused) {
  const std::string root = "C:\\entry_links";
  const std::string docs = root + "\\install\\docs";
  const std::string guarded = root + "\\protected\\Beispiel.txt";
  ASSERT_EQ(Content(guarded), "geschuetzt") << "the fixture's link";
  context->package.ProgramFolder.Set((root + "\\install").c_str());
  EXPECT_THROW(Run({{"Main.exe", "MZ"}, {"docs\\Beispiel.txt", "vom Paket"}}), AbortException);
  EXPECT_EQ(log.lines, (Names{"Datei geschrieben: " + root + "\\install\\Main.exe",
                              "Verzeichnis ist ein Verweis auf ein anderes Verzeichnis: " + docs,
                              "Fehler beim Öffnen der Datei: " + docs + "\\Beispiel.txt"}));
  EXPECT_EQ(Content(guarded), "geschuetzt");
  EXPECT_EQ(InstalledNames(), (Names{"Main.exe"}));

  // An installed data file whose folder became a link: the removal stops
  // there with its lines and deletes nothing behind the link; with its folder
  // back, the next press removes everything.
  RecordChoices();
  log.Clear();
  Run({{"Main.exe", "MZ"}, {"docs\\Beispiel.txt", "meine Daten", 1}});
  ASSERT_TRUE(log.errors.empty());
  ASSERT_EQ(Content(data("docs\\Beispiel.txt")), "meine Daten");
  context->installed.DataFolder.Set((root + "\\install").c_str());
  log.Clear();
  EXPECT_THROW(RemoveAllEntries(context->installed, false), AbortException);
  EXPECT_EQ(log.messages, (Names{"Verzeichnis ist ein Verweis auf ein anderes Verzeichnis: " + docs,
                                 "Datei NICHT gelöscht: " + docs + "\\Beispiel.txt"}));
  EXPECT_EQ(Content(guarded), "geschuetzt");
  context->installed.DataFolder.Set(data().c_str());
  RemoveAllEntries(context->installed, false);
  EXPECT_FALSE(Exists(data("docs\\Beispiel.txt")));
  EXPECT_FALSE(Exists(root + "\\install\\Main.exe"));
  EXPECT_EQ(Content(guarded), "geschuetzt");
}

}  // namespace
