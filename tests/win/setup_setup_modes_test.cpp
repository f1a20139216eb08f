// The start-up's mode decision on installers built by makesetup, with the
// installed state written into the registry by the test: the uninstall entry
// of the package "sysBModes", a setup copy in a folder of the test's own, and
// the file types .sbm1 to .sbm3. Each case starts from a fresh context, as a
// new start of the program does.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "files/working_folders.h"
#include "package/package_directory.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"
#include "system/uninstall_entry.h"

namespace {

// Checks DecideSetupMode against states that Prepare puts on the machine: an uninstall entry in
// the registry, a file where the setup copy would be, and a registered file type. Decide then
// reads the running package into a new context, sets ExePath and returns the decision. The tests
// compare that decision, the directory left in context->installed and the captured log lines with
// tables of expected values. Prepare has to come before Decide, because it lays down what the
// decision looks up. ExePath and PackageName are globals, so the fixture saves them before a test
// and puts them back afterwards.
constexpr char EntryKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\sysBModes";
// Clean deletes exactly these keys; a test that registers a further extension must add it here, or
// the key outlives the test.
const char* const Extensions[] = {"sbm1", "sbm2", "sbm3"};

std::string Package(const char* name) { return std::string(MODES_PACKAGES) + "\\" + name + ".exe"; }

// SHGFP_TYPE_CURRENT asks for the folder's present location, which a user may have redirected, not
// for its default one.
std::string ShellFolder(int id) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Makes the extension's default value name the type, as in .sbm1 with "sysBModes.sbm1". Writing
// under HKEY_CLASSES_ROOT needs the rights for it, hence the check on the key's creation.
void SetExtension(const char* extension, const char* type) {
  HKEY key;
  std::string name = std::string(".") + extension;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts the terminating null, hence the + 1.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(type),
                 DWORD(strlen(type) + 1));
  RegCloseKey(key);
}

// What the registry and the program folder hold before the start.
struct Installed {
  const char* copy = nullptr;  // package copied as the setup copy; nullptr: no entry at all
  bool copyPresent = true;     // false: the entry names a copy that is not there
  bool garbage = false;        // the copy is a file that is no package
  bool uninstallString = true;
  bool quoted = true;
  // Signed, so that -1 can stand for a missing value while 0 is still written as a real "Flags"
  // with no option set.
  int flags = -1;              // -1: no "Flags"
  const char* dataPath = nullptr;
  // Without the dot, as in "sbm1". Prepare looks at it only when copy is set.
  const char* registered = nullptr;  // extension pointing to our type
};

class SetupModes : public ::testing::Test {
 protected:
  void SetUp() override {
    savedExe = ExePath;
    savedName = PackageName;
    folder = UserTempFolder() + "\\" + UniqueName("sysB_modes");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    setupCopy = folder + "\\sysBModes_Setup.exe";
    // An entry left behind by an interrupted run would otherwise count as an installation.
    // setupCopy must be set by now, since Clean deletes that file.
    Clean();
  }
  void TearDown() override {
    // Comes before the folder's removal, because RemoveDirectoryA fails on a folder that still
    // holds the setup copy.
    Clean();
    RemoveDirectoryA(folder.c_str());
    ExePath = savedExe;
    PackageName = savedName;
    // Null when the test ended before its first Decide.
    if (context) {
      ReleasePackageDirectory(context->package);
      ReleasePackageDirectory(context->installed);
    }
  }
  // Results are ignored on purpose: most calls find nothing to delete, and a missing key or file
  // is the state wanted.
  void Clean() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, EntryKey);
    for (const char* extension : Extensions)
      RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(".") + extension).c_str());
    DeleteFileA(setupCopy.c_str());
  }

  void Prepare(const Installed& state) {
    // Makes the table rows independent of each other: nothing written for one row reaches the
    // next.
    Clean();
    if (!state.copy) return;
    if (state.copyPresent) {
      if (state.garbage)
        ASSERT_TRUE(WriteWholeFile(setupCopy, std::string(4000, 'M')));
      else
        ASSERT_TRUE(CopyFileA(Package(state.copy).c_str(), setupCopy.c_str(), FALSE));
    }
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, EntryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    auto text = [&](const char* name, const std::string& value) {
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD(value.size() + 1));
    };
    // Written even when copyPresent is false, so the entry then names a file that does not exist.
    // Quoted, the value is the path between two quote characters; unquoted, it is the bare path.
    if (state.uninstallString) text("UninstallString", state.quoted ? "\"" + setupCopy + "\"" : setupCopy);
    if (state.dataPath) text("DataPath", state.dataPath);
    if (state.flags >= 0) {
      DWORD flags = DWORD(state.flags);
      RegSetValueExA(key, "Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4);
    }
    RegCloseKey(key);
    if (state.registered)
      SetExtension(state.registered, (std::string("sysBModes.") + state.registered).c_str());
  }

  // Starts "the program" running: the package of runningFile, ExePath as
  // given (the file itself unless the test runs the setup copy).
  ModeDecision Decide(const std::string& runningFile, const std::string& exePath) {
    // A test calls Decide several times; the directories of the previous start are released before
    // their context is replaced.
    if (context) {
      ReleasePackageDirectory(context->package);
      ReleasePackageDirectory(context->installed);
    }
    context = std::make_unique<SetupContext>();
    log.Clear();
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning void.
    EXPECT_TRUE(ReadPackageDirectory(context->package, runningFile.c_str(), &PackageName));
    // Drops what reading the running package logged, so the log the tests look at holds only lines
    // from the decision.
    log.Clear();
    ExePath.Set(exePath.c_str());
    ModeDecision decision;
    DecideSetupMode(*context, decision);
    return decision;
  }
  ModeDecision Decide(const char* package) { return Decide(Package(package), Package(package)); }

  // Keeps the order of the log, so comparing the result also checks that the running package's
  // line comes before the installed one's.
  std::vector<std::string> VersionLines() {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines)
      if (line.find("Version") != std::string::npos) lines.push_back(line);
    return lines;
  }

  Text savedExe, savedName;
  std::string folder, setupCopy;
  std::unique_ptr<SetupContext> context;
  CaptureLog log;
};

TEST_F(SetupModes, ModeTable) {
  struct Row {
    const char* name;
    Installed state;
    const char* running;  // package; "copy": the setup copy itself
    SetupMode mode;
    bool mainEnabled, removeEnabled;
    std::vector<std::string> versionLines;
    const char* readerLine;  // the reader's line about the installed copy
  };
  const std::string ours = "Version dieses Pakets: deutsch, 1.2";
  const std::string installed = "Installierte Version: deutsch, 1.2";
  // Fields left out of an Installed keep their defaults. A difference in language or version gives
  // Update in either direction: 1.3 over 1.2 and 1.2 over 1.3 alike. When the installed copy can't
  // be read, removal is disabled, and a patch can't be started either.
  const Row rows[] = {
      {"nothing installed", {}, "base", SetupMode::Install, true, false, {ours}, nullptr},
      {"patch, nothing installed", {}, "patch", SetupMode::Install, true, false,
       {"Version dieses Pakets: deutsch, Patch, 1.2"}, nullptr},
      {"running the setup copy", {.copy = "base"}, "copy", SetupMode::Repair, true, true, {ours},
       nullptr},
      {"same version", {.copy = "base"}, "base", SetupMode::Repair, true, true, {ours, installed},
       nullptr},
      {"unquoted entry", {.copy = "base", .quoted = false}, "base", SetupMode::Repair, true, true,
       {ours, installed}, nullptr},
      {"other language", {.copy = "base"}, "english", SetupMode::Update, true, true,
       {"Version dieses Pakets: englisch, 1.2", installed}, nullptr},
      {"newer version", {.copy = "base"}, "newer", SetupMode::Update, true, true,
       {"Version dieses Pakets: deutsch, 1.3", installed}, nullptr},
      {"older version", {.copy = "newer"}, "base", SetupMode::Update, true, true,
       {ours, "Installierte Version: deutsch, 1.3"}, nullptr},
      {"patch", {.copy = "base"}, "patch", SetupMode::Patch, true, true,
       {"Version dieses Pakets: deutsch, Patch, 1.2", installed}, nullptr},
      {"copy vanished", {.copy = "base", .copyPresent = false}, "base", SetupMode::Update, true,
       false, {ours}, "Fehler beim Öffnen der Datei: "},
      {"patch, copy vanished", {.copy = "base", .copyPresent = false}, "patch", SetupMode::Update,
       false, false, {"Version dieses Pakets: deutsch, Patch, 1.2"}, "Fehler beim Öffnen der Datei: "},
      {"copy is no package", {.copy = "base", .garbage = true}, "base", SetupMode::Update, true,
       false, {ours}, "Ungültiges Trelvik Software Paket."},
      {"entry without UninstallString", {.copy = "base", .uninstallString = false}, "base",
       SetupMode::Update, true, false, {ours}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Prepare(row.state);
    bool self = std::string(row.running) == "copy";
    std::string upperCopy = setupCopy;
    // Windows paths ignore case, so the running copy must be recognised although the entry spells
    // its path differently. If it were not, a second version line for the installed package would
    // be expected in the log.
    for (char& c : upperCopy) c = char(toupper(c));
    ModeDecision decision = self ? Decide(setupCopy, upperCopy) : Decide(row.running);
    EXPECT_EQ(decision.mode, row.mode);
    EXPECT_STREQ(MainButtonText(decision.mode), MainButtonText(row.mode));
    EXPECT_EQ(decision.mainButtonEnabled, row.mainEnabled);
    EXPECT_EQ(decision.removeEnabled, row.removeEnabled);
    EXPECT_EQ(VersionLines(), row.versionLines);
    if (row.readerLine) {
      // Stops here on an empty log, before errors[0] is read.
      ASSERT_EQ(log.errors.size(), 1u);
      // Only the beginning is compared, because the message about opening a file goes on after the
      // colon.
      EXPECT_EQ(log.errors[0].substr(0, strlen(row.readerLine)), row.readerLine);
    } else {
      // gtest evaluates the streamed part only on failure, so errors[0] is not touched when the
      // list is empty.
      EXPECT_TRUE(log.errors.empty()) << log.errors[0];
    }
    EXPECT_STREQ(PackageName.c_str(), "sysBModes");
    Text key;
    EXPECT_TRUE(RunningUninstallKey(key));
    EXPECT_STREQ(key.c_str(), EntryKey);
    // What the installed state knows afterwards.
    PackageDirectory& now = context->installed;
    if (!row.state.copy) {
      EXPECT_EQ(now.entryCount, 0);
    } else if (!row.removeEnabled) {
      EXPECT_EQ(now.entryCount, 0) << "no usable directory";
    } else {
      // Running as the copy, both directories describe the same package, so their counts must
      // agree. Otherwise the installed one is "base" or "newer", each with 3 entries here.
      EXPECT_EQ(now.entryCount, self ? context->package.entryCount : 3);
      EXPECT_TRUE(now.entries[1] && SameText(now.entries[1]->name.c_str(), "Tool.exe"));
    }
    // The folder comes from the path in UninstallString and not from the copy's contents, so it is
    // known even when the copy is missing or is no package.
    if (row.state.copy && row.state.uninstallString) {
      EXPECT_STREQ(now.ProgramFolder.c_str(), folder.c_str());
    }
  }
}

TEST_F(SetupModes, FoldersAndOptions) {
  const std::string programDefault = [] {
    char expanded[MAX_PATH];
    ExpandEnvironmentStringsA("%ProgramFiles%\\Trelvik", expanded, sizeof expanded);
    return std::string(expanded);
  }();
  // The default data folder follows the all-users option: flags 9 without a DataPath expects the
  // common folder, while the rows without that option expect the user's.
  const std::string userData = ShellFolder(CSIDL_APPDATA) + "\\Trelvik";
  const std::string commonData = ShellFolder(CSIDL_COMMON_APPDATA) + "\\Trelvik";
  struct Row {
    const char* name;
    Installed state;
    const char* running;
    bool startMenu, desktop, allUsers, path;
    std::string programFolder;
    std::string dataFolder;
    DataFolderView view;
  };
  // The rows fix the bits of "Flags": 1 start menu, 2 desktop, 4 PATH, 8 all users. So 6 = 2 + 4
  // gives desktop and PATH, and 9 = 1 + 8 gives start menu and all users. A DataPath in the entry
  // wins over the default folder. With the "plain" package, the field is locked if the entry names
  // a data folder and hidden if there is none.
  const Row rows[] = {
      {"nothing installed", {}, "base", true, true, false, false, programDefault, userData,
       DataFolderView::Editable},
      {"nothing installed, no data", {}, "plain", true, true, false, false, programDefault, "",
       DataFolderView::Hidden},
      {"installed options and data folder",
       {.copy = "base", .flags = 6, .dataPath = "D:\\Daten\\Demo"}, "base", false, true, false,
       true, folder, "D:\\Daten\\Demo", DataFolderView::Editable},
      {"all users, no data folder yet", {.copy = "base", .flags = 9}, "newer", true, false, true,
       false, folder, commonData, DataFolderView::Editable},
      {"data folder no longer needed", {.copy = "base", .flags = 3, .dataPath = "D:\\Alt"},
       "plain", true, true, false, false, folder, "D:\\Alt", DataFolderView::Locked},
      {"no data folder at all", {.copy = "plain", .flags = 0}, "plain", false, false, false,
       false, folder, "", DataFolderView::Hidden},
      {"entry without UninstallString", {.copy = "base", .uninstallString = false, .flags = 1},
       "base", true, false, false, false, programDefault, userData, DataFolderView::Editable},
      // Without "Flags" the options stay off; the copy being unreadable does
      // not lose the registry's folders.
      {"no Flags, copy vanished", {.copy = "base", .copyPresent = false, .dataPath = "D:\\D"},
       "base", false, false, false, false, folder, "D:\\D", DataFolderView::Editable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Prepare(row.state);
    ModeDecision decision = Decide(row.running);
    EXPECT_EQ(decision.startMenuLinks, row.startMenu);
    EXPECT_EQ(decision.desktopLinks, row.desktop);
    EXPECT_EQ(decision.allUsers, row.allUsers);
    EXPECT_EQ(decision.addToPath, row.path);
    // The same for all rows: keeping the data is not taken over from the installed state.
    EXPECT_FALSE(decision.keepData);
    EXPECT_STREQ(decision.programFolder.c_str(), row.programFolder.c_str());
    EXPECT_STREQ(decision.dataFolder.c_str(), row.dataFolder.c_str());
    EXPECT_EQ(decision.dataFolderView, row.view);
  }
}

TEST_F(SetupModes, AssociationChoices) {
  // Nothing installed: every declared type starts checked.
  Prepare({});
  ModeDecision decision = Decide("newer");
  ASSERT_EQ(decision.associationCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(decision.associationChecked[i]);

  // Installed with .sbm1 registered for the package, .sbm2 pointing
  // elsewhere; the newer package adds .sbm3, which starts unchecked.
  Prepare({.copy = "base", .flags = 3, .registered = "sbm1"});
  // Has to follow Prepare, whose Clean would delete the key. The type differs from ours only in
  // case, which shows that the comparison is case-sensitive.
  SetExtension("sbm2", "sysBModes.SBM2");  // not exactly our type name
  decision = Decide("newer");
  ASSERT_EQ(decision.associationCount, 3);
  EXPECT_TRUE(decision.associationChecked[0]);
  EXPECT_FALSE(decision.associationChecked[1]);
  EXPECT_FALSE(decision.associationChecked[2]);
  // The choice is also marked in the package's own association list, in step with
  // associationChecked.
  EXPECT_TRUE(context->package.associations[0].selected);
  EXPECT_FALSE(context->package.associations[2].selected);
  // "base" declares two types, so .sbm3 has no counterpart in the installed directory.
  ASSERT_EQ(context->installed.associationCount, 2);
  EXPECT_TRUE(context->installed.associations[0].selected);
  EXPECT_FALSE(context->installed.associations[1].selected);

  // The setup copy itself: its own types, marked from the registry.
  Prepare({.copy = "base", .flags = 3, .registered = "sbm2"});
  std::string copyPath = setupCopy;
  decision = Decide(copyPath, copyPath);
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  ASSERT_EQ(context->installed.associationCount, 2);
  // Confirms that index 1 is .sbm2 before the marks are checked. The registered type is the other
  // one than before, so a result that merely favoured the first type would fail.
  EXPECT_STREQ(context->installed.associations[1].Extension(), "sbm2");
  EXPECT_FALSE(context->installed.associations[0].selected);
  EXPECT_TRUE(context->installed.associations[1].selected);
  EXPECT_FALSE(decision.associationChecked[0]);
  EXPECT_TRUE(decision.associationChecked[1]);
}

}  // namespace
