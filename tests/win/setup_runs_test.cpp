// Installation and uninstallation runs under Wine with installers built by
// makesetup: whole scenarios checked on disk, in the registry and in the
// service manager after each step, and every abort path followed by the same
// run again, which then finishes the job.
//
// Each "start" of the program is a fresh context read from an installer file,
// as a new process would read its own file; the user's choices are what the
// window would take from its controls.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "base/windows_api.h"
#include "files/disk_file.h"
#include "files/working_folders.h"
#include "package/inflater.h"
#include "package/package_directory.h"
#include "setup/run_choices.h"
#include "package/package_writer.h"
#include "package/run_progress.h"
#include "setup/entries.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "support/capture_log.h"
#include "support/registry_values.h"
#include "support/win_helpers.h"
#include "system/removal_batch.h"
#include "system/services.h"
#include "system/uninstall_entry.h"
#include "support/packages.h"
#include "support/scratch_files.h"

namespace {

using fixtures::Content;
using fixtures::Exists;

const std::string Packages = RUNS_PACKAGES;
const std::string UninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RunsDemo";

std::string Installer(const char* name) { return Packages + "\\" + name + ".exe"; }

std::uint64_t WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// A string value as stored (not expanded); "<none>" for a missing one or one
// of another type.
std::string RegText(HKEY root, const std::string& key, const char* value) {
  RegistryValue read = ReadRegistryValue(root, key, value);
  if (!read.present || (read.type != REG_SZ && read.type != REG_EXPAND_SZ)) return "<none>";
  return RegistryText(read);
}

bool KeyExists(HKEY root, const std::string& key) { return RegistryKeyExists(root, key); }

const std::string MachineEnvironment = "System\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The service's start type and program, or -1 when there is no such service.
int ServiceStartType(const char* name, std::string* program = nullptr) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return -1;
  SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_CONFIG);
  int type = -1;
  if (service) {
    union {
      QUERY_SERVICE_CONFIGA config;
      char bytes[8192];
    } buffer;
    DWORD needed = 0;
    if (QueryServiceConfigA(service, &buffer.config, sizeof buffer, &needed)) {
      type = int(buffer.config.dwStartType);
      if (program) *program = buffer.config.lpBinaryPathName;
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return type;
}

// Opens a file as another program would that shares it with no one: while
// the handle is open, the file cannot be replaced or deleted.
HANDLE HoldShut(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A service of another program, as its own setup would register it.
SC_HANDLE CreateForeignService(SC_HANDLE manager, const char* name, const std::string& command,
                               DWORD start) {
  // Display names are unique as well.
  const std::string display = std::string("Fremder Dienst ") + name;
  return CreateServiceA(manager, name, display.c_str(), SERVICE_ALL_ACCESS,
                        SERVICE_WIN32_OWN_PROCESS, start, SERVICE_ERROR_NORMAL, command.c_str(),
                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The service's state and the process that runs it (0 when none).
struct ServiceNow {
  DWORD state = 0;
  DWORD process = 0;
};
ServiceNow ServiceState(const char* name) {
  ServiceNow now;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name, SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (service && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                      reinterpret_cast<BYTE*>(&status), sizeof status, &needed)) {
    now.state = status.dwCurrentState;
    now.process = status.dwProcessId;
  }
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return now;
}

// What the user does: starts the service and waits until it runs.
bool StartAndWait(const char* name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name, SERVICE_START) : nullptr;
  bool started = service && StartServiceA(service, 0, nullptr);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  for (int i = 0; started && i < 100 && ServiceState(name).state != SERVICE_RUNNING; ++i) Sleep(100);
  return started && ServiceState(name).state == SERVICE_RUNNING;
}

std::string ShellFolder(int id) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = "C:\\" + UniqueName("runs");
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    // A file of its own keeps the test's root when the runs remove empty parents.
    ASSERT_TRUE(WriteWholeFile(root + "\\bleibt.txt", "x"));
    programFolder = root + "\\Programme\\RunsDemo";
    dataFolder = root + "\\Daten\\RunsDemo";
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, UninstallKey.c_str());
    savedExePath = ExePath;
  }

  void TearDown() override {
    // Whatever a failed step left behind goes, so the next test starts clean.
    ReleasePackageDirectory(Context.package);
    ClearPackageDirectory(Context.package);
    bool pending = false;
    CaptureLog quiet;
    if (!Context.installed.ProgramFolder.empty()) UninstallRun(Context.installed, false, pending);
    ReleasePackageDirectory(Context.installed);
    ClearPackageDirectory(Context.installed);
    Context.removalPending = false;
    Context.heldReplacedCopy.clear();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, UninstallKey.c_str());
    ExePath = savedExePath;
    SHFileOperationRemove(root);
  }

  static void SHFileOperationRemove(const std::string& folder) {
    std::string from = folder + std::string(1, '\0');
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationA(&operation);
  }

  // A new start of the program from file: read its package, decide the mode.
  ModeDecision Start(const std::string& file) {
    ExePath.Set(file.c_str());
    ReleasePackageDirectory(Context.package);
    ClearPackageDirectory(Context.package);
    ReleasePackageDirectory(Context.installed);
    ClearPackageDirectory(Context.installed);
    Context.removalPending = false;
    Context.keepData = false;
    ModeDecision decision;
    EXPECT_TRUE(ReadPackageDirectory(Context.package, file.c_str(), &PackageName));
    DecideSetupMode(Context, decision);
    return decision;
  }

  // What the window hands the run: the folders and options the user chose.
  void Choose(const ModeDecision& decision, const std::string& program, const std::string& data,
              bool allUsers = true, bool links = true, bool path = true) {
    RunChoices choices;
    choices.programFolderChosen = choices.programFolder.Set(program.c_str());
    choices.dataFolderChosen = choices.dataFolder.Set(data.c_str());
    choices.allUsers = allUsers;
    choices.startMenuLinks = links;
    choices.desktopLinks = links;
    choices.addToPath = path;
    for (int i = 0; i < decision.associationCount; ++i)
      choices.associationSelected[i] = decision.associationChecked[i];
    ApplyChoices(Context, choices);
  }

  bool Install(const std::string& source) {
    log.Clear();
    return InstallRun(Context, source.c_str());
  }

  bool Uninstall(bool keepData = false) {
    log.Clear();
    return UninstallRun(Context.installed, keepData, Context.removalPending);
  }

  // A foreign subkey keeps the uninstall key from being deleted.
  bool BlockUninstallKey() {
    HKEY sub;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (UninstallKey + "\\Sperre").c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &sub, nullptr) != ERROR_SUCCESS)
      return false;
    RegCloseKey(sub);
    return true;
  }

  // The program ends: the batch for copy starts while copy is still held open
  // (running, closed here), waits for the file, removes it and the folders up
  // to gone, and then itself.
  void RunBatchAtEnd(const std::string& copy, HANDLE running, const std::string& gone) {
    Text batch;
    ASSERT_TRUE(WriteRemovalBatch(copy.c_str(), &batch));
    Sleep(500);
    CloseHandle(running);
    Context.removalPending = false;
    for (int i = 0; i < 300 && Exists(gone); ++i) Sleep(100);
    std::string batchFolder = batch.c_str();
    batchFolder.resize(batchFolder.rfind('\\'));
    for (int i = 0; i < 50 && Exists(batchFolder); ++i) Sleep(100);
    EXPECT_FALSE(Exists(batch.c_str())) << "the batch deletes itself";
    EXPECT_FALSE(Exists(batchFolder)) << "and its folder";
    RemoveDirectoryA(batchFolder.c_str());
  }

  // The setup copy that the uninstall entry names, read as the next start
  // would read it; empty when there is no entry.
  std::string RegisteredCopy() {
    std::string command = RegText(HKEY_LOCAL_MACHINE, UninstallKey, "UninstallString");
    if (command == "<none>") return "";
    return command.size() > 1 && command.front() == '"' ? command.substr(1, command.size() - 2) : command;
  }
  bool RegisteredCopyIsWhole() {
    std::string copy = RegisteredCopy();
    PackageDirectory directory;
    Text runningName = PackageName;
    bool read = !copy.empty() && ReadPackageDirectory(directory, copy.c_str());
    PackageName = runningName;
    ReleasePackageDirectory(directory);
    return read;
  }

  std::string Copy() const { return Context.installed.ProgramFolder.c_str() + std::string("\\RunsDemo_Setup.exe"); }

  std::string StartMenu(bool allUsers = true) {
    return ShellFolder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + "\\Trelvik";
  }
  std::string Desktop(bool allUsers = true) {
    return ShellFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
  }

  // Everything a complete installation of version 1 puts on the machine.
  void ExpectInstalled(const std::string& program, bool withReadme) {
    EXPECT_EQ(Content(program + "\\RunsMain.exe"), Content(Packages + "\\sources\\main.txt"));
    EXPECT_EQ(Exists(program + "\\liesmich.txt"), withReadme);
    EXPECT_EQ(Content(dataFolder + "\\daten.dat"), "Daten 1\r\n");
    EXPECT_TRUE(Exists(program + "\\RunsDemo_Setup.exe"));
    std::string service;
    EXPECT_EQ(ServiceStartType("RunsAgent", &service), int(SERVICE_DEMAND_START));
    EXPECT_EQ(service, "\"" + program + "\\RunsAgent.exe\"");
    fixtures::LinkContents main = fixtures::ReadLink(StartMenu() + "\\RunsMain.lnk");
    EXPECT_TRUE(main.loaded);
    EXPECT_EQ(main.target, program + "\\RunsMain.exe");
    EXPECT_EQ(main.workingFolder, program);
    EXPECT_EQ(fixtures::ReadLink(Desktop() + "\\RunsMain.lnk").target, program + "\\RunsMain.exe");
    EXPECT_EQ(fixtures::ReadLink(StartMenu() + "\\RunsDemo_Setup.lnk").target,
              program + "\\RunsDemo_Setup.exe");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "UninstallString"),
              "\"" + program + "\\RunsDemo_Setup.exe\"");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), dataFolder);
    EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, ".rnd1", nullptr), "RunsDemo.rnd1");
    EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path").find(program), std::string::npos);
  }

  void ExpectNothingInstalled(const std::string& program) {
    EXPECT_FALSE(Exists(program));
    EXPECT_FALSE(Exists(root + "\\Programme")) << "empty parents go";
    EXPECT_TRUE(Exists(root + "\\bleibt.txt")) << "a parent that is not empty stays";
    EXPECT_EQ(ServiceStartType("RunsAgent"), -1);
    EXPECT_FALSE(Exists(StartMenu() + "\\RunsMain.lnk"));
    EXPECT_FALSE(Exists(Desktop() + "\\RunsMain.lnk"));
    EXPECT_FALSE(Exists(StartMenu() + "\\RunsDemo_Setup.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "RunsDemo.rnd1"));
    EXPECT_EQ(RegText(HKEY_CLASSES_ROOT, ".rnd1", nullptr), "<none>");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path").find(program), std::string::npos);
  }

  std::string root, programFolder, dataFolder;
  Text savedExePath;
  CaptureLog log;
  fixtures::ComScope com;
};

TEST_F(Runs, InstallRepairUpdatePatchRemove) {
  // First installation with every option.
  ModeDecision decision = Start(Installer("v1"));
  EXPECT_EQ(decision.mode, SetupMode::Install);
  Choose(decision, programFolder, dataFolder);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde erfolgreich beendet."});
  ExpectInstalled(programFolder, true);
  // Files carry the package's time stamps; the copy keeps the installer's.
  EXPECT_EQ(WriteTime(programFolder + "\\RunsMain.exe"), Context.package.entries[1]->fileTime);
  EXPECT_EQ(WriteTime(Copy()), WriteTime(Installer("v1")));
  EXPECT_EQ(Context.installed.entryCount, Context.package.entryCount);

  // A second run in the same process meets everything installed: a repair.
  DeleteFileA((programFolder + "\\liesmich.txt").c_str());
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  ExpectInstalled(programFolder, true);

  // The update drops the readme, adds a file and moves the program folder.
  std::string moved = root + "\\Neu\\RunsDemo";
  decision = Start(Installer("v2"));
  EXPECT_EQ(decision.mode, SetupMode::Update);
  EXPECT_EQ(std::string(decision.programFolder.c_str()), programFolder);
  Choose(decision, moved, dataFolder);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(programFolder)) << "old files, old copy and the emptied folder go";
  EXPECT_FALSE(Exists(root + "\\Programme"));
  EXPECT_EQ(Content(moved + "\\neu.txt"), "Neu in 1.1\r\n");
  EXPECT_FALSE(Exists(moved + "\\liesmich.txt"));
  EXPECT_FALSE(Exists(StartMenu() + "\\liesmich.lnk"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path").find(programFolder + ";"),
            std::string::npos);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "UninstallString"),
            "\"" + moved + "\\RunsDemo_Setup.exe\"");
  // The service moved with its program.
  std::string agent;
  EXPECT_EQ(ServiceStartType("RunsAgent", &agent), int(SERVICE_DEMAND_START));
  EXPECT_EQ(agent, "\"" + moved + "\\RunsAgent.exe\"");

  // A patch over it: its setup copy is a full package, not a patch.
  decision = Start(Installer("patch"));
  EXPECT_EQ(decision.mode, SetupMode::Patch);
  Choose(decision, moved, dataFolder);
  ASSERT_TRUE(Install(Installer("patch"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(moved + "\\RunsMain.exe"), "RunsMain Version 2 (Patch)\r\n");
  PackageDirectory copy;
  ASSERT_TRUE(ReadPackageDirectory(copy, Copy().c_str()));
  EXPECT_FALSE(copy.IsPatch());
  ReleasePackageDirectory(copy);

  // Repair from the installed copy re-extracts from the copy itself and does
  // not rewrite it: a handle that denies writing would make a rewrite fail.
  decision = Start(Copy());
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  Choose(decision, moved, dataFolder);
  DeleteFileA((moved + "\\RunsMain.exe").c_str());
  // What a run killed while it wrote the copy left goes, though the copy is
  // not written now.
  ASSERT_TRUE(WriteWholeFile(Copy() + ".part", "MZ abgebrochen"));
  HANDLE guard = CreateFileA(Copy().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(guard, INVALID_HANDLE_VALUE);
  bool repaired = Install(Copy());
  CloseHandle(guard);
  ASSERT_TRUE(repaired) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(moved + "\\RunsMain.exe"), "RunsMain Version 2 (Patch)\r\n");
  EXPECT_FALSE(Exists(Copy() + ".part"));

  // Removal from another copy: the setup copy goes directly, and the folders.
  decision = Start(Installer("v2"));
  ASSERT_TRUE(decision.removeEnabled);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde erfolgreich beendet."});
  EXPECT_FALSE(Context.removalPending);
  ExpectNothingInstalled(moved);
  EXPECT_FALSE(Exists(dataFolder));
  EXPECT_EQ(Context.installed.entryCount, 1);
}

// Installers signed by osslsigncode: the package ends where the certificate
// table begins. The copy of a full package is the signed file itself; the
// copy of a patch goes without the table, since its header changes.
TEST_F(Runs, SignedInstallersInstallRepairAndRemoveThroughTheirCopy) {
  std::string v1 = Installer("v1-signed");
  ModeDecision decision = Start(v1);
  EXPECT_EQ(decision.mode, SetupMode::Install);
  Choose(decision, programFolder, dataFolder);
  ASSERT_TRUE(Install(v1)) << ::testing::PrintToString(log.lines);
  ExpectInstalled(programFolder, true);
  EXPECT_EQ(Content(Copy()), Content(v1));

  decision = Start(Copy());
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  Choose(decision, programFolder, dataFolder);
  DeleteFileA((programFolder + "\\RunsMain.exe").c_str());
  ASSERT_TRUE(Install(Copy())) << ::testing::PrintToString(log.lines);
  ExpectInstalled(programFolder, true);

  std::string update = Installer("v2-signed");
  std::string moved = root + "\\Neu\\RunsDemo";
  decision = Start(update);
  EXPECT_EQ(decision.mode, SetupMode::Update);
  Choose(decision, moved, dataFolder);
  ASSERT_TRUE(Install(update)) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(Copy()), Content(update));
  std::string patch = Installer("patch-signed");
  decision = Start(patch);
  EXPECT_EQ(decision.mode, SetupMode::Patch);
  Choose(decision, moved, dataFolder);
  ASSERT_TRUE(Install(patch)) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(moved + "\\RunsMain.exe"), "RunsMain Version 2 (Patch)\r\n");
  // The unsigned copy is the patch without its table.
  EXPECT_EQ(Content(Copy()).size(), Content(Installer("patch")).size());

  decision = Start(Copy());
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  ASSERT_TRUE(decision.removeEnabled);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(moved);
}

// The first byte from the middle of the entry's data on whose change the
// decoder does not notice anything: the stream still unpacks to the entry's
// size, with other bytes. Only the recorded CRC can tell.
std::size_t UnnoticedChange(std::string& bytes, const PackageEntry& entry, std::uint32_t dataEnd) {
  std::string original;
  auto unpack = [&](std::string& out) {
    BufferedReader reader;
    reader.OpenMemory("damaged", bytes.data(), std::uint32_t(bytes.size()));
    Inflater inflater(&reader);
    reader.Seek(entry.dataOffset);
    inflater.RestartInflater();
    out.assign(entry.unpackedSize, 0);
    std::uint32_t done = 0;
    try {
      while (done < entry.unpackedSize) {
        std::uint32_t got = inflater.Inflate(reinterpret_cast<std::uint8_t*>(out.data()) + done,
                                             std::min<std::uint32_t>(8192, entry.unpackedSize - done));
        if (got == 0) return false;
        done += got;
      }
    } catch (const AbortException&) {
      return false;
    }
    return true;
  };
  if (!unpack(original)) return std::string::npos;
  for (std::size_t at = (entry.dataOffset + dataEnd) / 2; at < dataEnd; ++at) {
    bytes[at] ^= 0x04;
    std::string changed;
    bool unnoticed = unpack(changed) && changed != original;
    bytes[at] ^= 0x04;
    if (unnoticed) return at;
  }
  return std::string::npos;
}

// One byte changed in a text's Huffman codes and in a stored block, signed or
// not: the run stops at that file with its line and leaves nothing of it;
// the good installer then completes.
TEST_F(Runs, DamagedFilesAreRefusedAndTheGoodInstallerCompletes) {
  std::string damaged = root + "\\damaged.exe";
  for (const char* name : {"checked", "checked-signed"}) {
    SCOPED_TRACE(name);
    std::string good = Installer(name);
    ModeDecision decision = Start(good);
    std::string bytes = ReadWholeFile(good);
    for (int index : {1, 2}) {
      const PackageEntry& entry = *Context.package.entries[index];
      std::string file = entry.name.c_str();
      SCOPED_TRACE(file);
      std::uint32_t dataEnd = index + 1 < Context.package.entryCount
                                  ? Context.package.entries[index + 1]->dataOffset
                                  : Context.package.directoryOffset;
      std::string changed = bytes;
      std::size_t at = UnnoticedChange(changed, entry, dataEnd);
      ASSERT_NE(at, std::string::npos);
      changed[at] ^= 0x04;
      ASSERT_TRUE(WriteWholeFile(damaged, changed));
      decision = Start(damaged);
      Choose(decision, programFolder, dataFolder, false, false, false);
      EXPECT_FALSE(Install(damaged));
      EXPECT_EQ(log.errors, std::vector<std::string>{"Prüfsummenfehler in der Datei: " + file});
      EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
      EXPECT_FALSE(Exists(programFolder + "\\" + file));
    }
    decision = Start(good);
    Choose(decision, programFolder, dataFolder, false, false, false);
    ASSERT_TRUE(Install(good)) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(Content(programFolder + "\\RunsMain.exe"), Content(Packages + "\\sources\\main.txt"));
    EXPECT_EQ(Content(programFolder + "\\zufall.bin"), Content(Packages + "\\sources\\zufall.bin"));
    ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
    EXPECT_FALSE(Exists(programFolder));
  }
}

TEST_F(Runs, RemovalFromTheInstalledCopyLeavesTheBatchToFinish) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, true, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);

  decision = Start(Copy());
  std::string copy = Copy();
  // The running program: its file cannot be deleted while it runs.
  HANDLE running = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  // A removal that aborts at the uninstall entry (a foreign subkey keeps it)
  // leaves the copy that the entry names: no batch may delete it.
  ASSERT_TRUE(BlockUninstallKey());
  EXPECT_FALSE(Uninstall());
  EXPECT_TRUE(UninstallEntryNames(copy.c_str()));
  EXPECT_TRUE(Exists(copy));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (UninstallKey + "\\Sperre").c_str());

  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Context.removalPending);
  EXPECT_FALSE(UninstallEntryNames(copy.c_str()));
  EXPECT_TRUE(Exists(copy));
  EXPECT_FALSE(Exists(programFolder + "\\RunsMain.exe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));

  // The program ends: the batch waits for the file, then removes the copy,
  // the folder and its empty parents.
  RunBatchAtEnd(copy, running, programFolder);
  ExpectNothingInstalled(programFolder);
}

// Another program holds the installed copy while a downloaded installer
// removes the installation: the removal stops at the copy with the uninstall
// entry still naming it, and no batch is left to delete the running program;
// the next press finishes, and the running program is untouched.
TEST_F(Runs, RemovalWithTheCopyHeldOpenStopsAndTheNextPressFinishes) {
  const std::string installer = Installer("v1");
  ModeDecision decision = Start(installer);
  Choose(decision, programFolder, dataFolder, false, true, false);
  ASSERT_TRUE(Install(installer)) << ::testing::PrintToString(log.lines);
  const std::string running = Content(installer);

  decision = Start(installer);
  ASSERT_TRUE(decision.removeEnabled);
  std::string copy = Copy();
  HANDLE held = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Uninstall());
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde abgebrochen."});
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), "Datei NICHT gelöscht: " + copy);
  EXPECT_FALSE(Context.removalPending) << "the running program is not the copy";
  EXPECT_TRUE(UninstallEntryNames(copy.c_str()));
  EXPECT_TRUE(RegisteredCopyIsWhole());
  CloseHandle(held);

  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Context.removalPending);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Setup Kopie gelöscht: " + copy), log.lines.end());
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Verzeichnis gelöscht: " + programFolder),
            log.lines.end());
  ExpectNothingInstalled(programFolder);
  EXPECT_EQ(Content(installer), running);
}

// A move whose last step fails (the old setup shortcut held open): the new
// copy and the entry naming it exist already, so the next start finds a
// whole installation; the next press removes what is left of the old one.
TEST_F(Runs, AMoveThatStopsLeavesTheEntryNamingTheNewCopy) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, true, true, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  std::string oldCopy = Copy();

  std::string moved = root + "\\Neu\\RunsDemo";
  decision = Start(Installer("v2"));
  Choose(decision, moved, dataFolder, false, true, false);
  std::string oldShortcut = StartMenu(true) + "\\RunsDemo_Setup.lnk";
  HANDLE held = CreateFileA(oldShortcut.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Install(Installer("v2")));
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  EXPECT_EQ(RegisteredCopy(), moved + "\\RunsDemo_Setup.exe");
  EXPECT_TRUE(RegisteredCopyIsWhole());
  EXPECT_EQ(Content(RegisteredCopy()), Content(Installer("v2")));
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Setup Kopie geschrieben: " + RegisteredCopy()),
            log.lines.end());
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Der Software Eintrag RunsDemo wurde geschrieben"),
            log.lines.end());
  CloseHandle(held);

  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(oldCopy));
  EXPECT_FALSE(Exists(oldShortcut));
  EXPECT_FALSE(Exists(programFolder));
  EXPECT_FALSE(Exists(moved + "\\RunsDemo_Setup.exe.part"));
  EXPECT_EQ(fixtures::ReadLink(StartMenu(false) + "\\RunsDemo_Setup.lnk").target, moved + "\\RunsDemo_Setup.exe");
  decision = Start(Installer("v2"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(moved));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
}

// A move leaves everything at the old place until the entry names the new
// copy, and the entry keeps the old copy's name ("ReplacedSetupCopy") until
// that place is empty. Here the old place's last steps fail twice through
// the platform: an old file held open stops the press after the entry (the
// old copy, the list of what is left, stays whole); the next press deletes
// the rest but finds the old copy held, which a later start finishes. A
// foreign file in the old folder keeps its bytes and time throughout.
TEST_F(Runs, AMoveRemovesTheOldPlaceOnlyAfterTheNewEntryAndALaterRunFinishesIt) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  const std::string oldCopy = Copy(), moved = root + "\\Neu\\RunsDemo";
  const std::string movedCopy = moved + "\\RunsDemo_Setup.exe";
  const std::string foreign = programFolder + "\\Fremd.txt";
  ASSERT_TRUE(WriteWholeFile(foreign, "gehört einem anderen Programm"));
  const std::uint64_t foreignTime = WriteTime(foreign);
  auto expectForeignUntouched = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(Content(foreign), "gehört einem anderen Programm");
    EXPECT_EQ(WriteTime(foreign), foreignTime);
  };

  decision = Start(Installer("v2"));
  Choose(decision, moved, dataFolder, false, false, false);
  const std::string readme = programFolder + "\\liesmich.txt";
  HANDLE held = CreateFileA(readme.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Install(Installer("v2")));
  CloseHandle(held);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), "Datei NICHT gelöscht: " + readme);
  EXPECT_EQ(RegisteredCopy(), movedCopy);
  EXPECT_EQ(Content(movedCopy), Content(Installer("v2")));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedSetupCopy"), oldCopy);
  EXPECT_EQ(Content(oldCopy), Content(Installer("v1"))) << "the old copy stays whole";
  EXPECT_EQ(Content(moved + "\\RunsMain.exe"), Content(Packages + "\\sources\\main.txt"));
  std::string agent;
  EXPECT_EQ(ServiceStartType("RunsAgent", &agent), int(SERVICE_DEMAND_START));
  EXPECT_EQ(agent, "\"" + moved + "\\RunsAgent.exe\"");
  expectForeignUntouched("after the held file");

  // The same process presses again with the old copy held: the files go,
  // the copy waits for the end, and the entry still names it for later.
  held = CreateFileA(oldCopy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  CloseHandle(held);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Setup Kopie wird später gelöscht: " + oldCopy),
            log.lines.end());
  EXPECT_EQ(Context.heldReplacedCopy.c_str(), oldCopy);
  EXPECT_FALSE(Context.removalPending);
  EXPECT_FALSE(Exists(readme));
  EXPECT_FALSE(Exists(programFolder + "\\RunsMain.exe"));
  EXPECT_EQ(RegisteredCopy(), movedCopy);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedSetupCopy"), oldCopy);
  expectForeignUntouched("after the held copy");

  // A later start finishes the old place from what the entry says.
  decision = Start(Installer("v2"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  EXPECT_EQ(Context.installed.ReplacedCopy.c_str(), oldCopy);
  Choose(decision, moved, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(oldCopy));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedSetupCopy"), "<none>");
  EXPECT_TRUE(Context.installed.ReplacedCopy.empty());
  expectForeignUntouched("after the later run");
  EXPECT_TRUE(RemoveDirectoryA(programFolder.c_str()) == FALSE) << "the foreign file keeps its folder";

  decision = Start(Installer("v2"));
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(moved));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
  expectForeignUntouched("after the removal");
}

// A move started from the installed copy itself: the copy cannot go while
// it runs, so it is left to the batch at the end, which starts only because
// the entry names the new copy by then; the batch takes the old copy and the
// old folder, and the new installation stays whole.
TEST_F(Runs, AMoveFromTheRunningCopyLeavesTheOldCopyToTheBatch) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  const std::string oldCopy = Copy();
  const std::string moved = root + "\\Neu\\RunsDemo";

  decision = Start(oldCopy);
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  HANDLE running = CreateFileA(oldCopy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  Choose(decision, moved, dataFolder, false, false, false);
  ASSERT_TRUE(Install(oldCopy)) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Context.removalPending);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Setup Kopie wird nach dem Ende gelöscht: " + oldCopy),
            log.lines.end());
  EXPECT_EQ(RegisteredCopy(), moved + "\\RunsDemo_Setup.exe");
  EXPECT_EQ(Content(RegisteredCopy()), Content(Installer("v1")));
  EXPECT_FALSE(UninstallEntryNames(oldCopy.c_str()));

  RunBatchAtEnd(oldCopy, running, programFolder);
  EXPECT_FALSE(Exists(programFolder));
  EXPECT_FALSE(Exists(root + "\\Programme"));
  EXPECT_EQ(Content(moved + "\\RunsMain.exe"), Content(Packages + "\\sources\\main.txt"));
  decision = Start(Installer("v1"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  EXPECT_TRUE(decision.removeEnabled);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(moved));
}

// A package named "Büro" installed into C:\Apps\Büro: the batch that the
// copy leaves at its end removes the copy, the folder and C:\Apps, whatever
// code page the command interpreter reads it in.
TEST_F(Runs, RemovalOfAPackageWithUmlautsInFolderAndName) {
  const std::string apps = "C:\\Apps", folder = apps + "\\B\xFCro";
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B\xFC" "ro";
  ASSERT_FALSE(Exists(apps)) << "the test needs C:\\Apps for itself";
  ModeDecision decision = Start(Installer("buero"));
  Choose(decision, folder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("buero"))) << ::testing::PrintToString(log.lines);
  std::string copy = folder + "\\B\xFC" "ro_Setup.exe";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, key, "UninstallString"), "\"" + copy + "\"");

  Start(copy);
  HANDLE running = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Context.removalPending);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
  RunBatchAtEnd(copy, running, apps);
  EXPECT_FALSE(Exists(copy));
  EXPECT_FALSE(Exists(folder));
  EXPECT_FALSE(Exists(apps));
  SHFileOperationRemove(apps);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

// A package name with letters of code page 1252 and punctuation names the
// setup copy and the uninstall key as written; odd but valid file names are
// placed as written; removal takes all of it.
TEST_F(Runs, OddButValidNamesInstallAndRemoveAsWritten) {
  const std::string name = "Grüße & Co. (Ä)";
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  ModeDecision decision = Start(Installer("umlaut"));
  std::string program = root + "\\Programme\\" + name;
  Choose(decision, program, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("umlaut"))) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Exists(program + "\\" + name + "_Setup.exe"));
  EXPECT_EQ(Content(program + "\\Änderung ü.exe"), Content(Packages + "\\sources\\main.txt"));
  EXPECT_EQ(Content(program + "\\docs\\sub dir\\été #1.txt"), Content(Packages + "\\sources\\readme.txt"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, key, "DisplayIcon"), program + "\\Änderung ü.exe,0");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key));
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
  EXPECT_FALSE(Exists(program));
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

// What cannot be installed whole is refused before anything is written: the
// volume has less room than the entries declare, or a name joined with the
// chosen folder is longer than the platform allows. The good installer then
// completes in the same folders.
TEST_F(Runs, RefusedBeforeTheFirstWrite) {
  std::string bytes = ReadWholeFile(SETUP_EXE_PATH);
  ASSERT_FALSE(bytes.empty());
  std::vector<std::uint8_t> stub(bytes.begin(), bytes.end());
  auto packageWith = [&](const std::vector<PackageFile>& files) {
    PackageLayout layout;
    layout.name = "RunsDemo";
    layout.versionMajor = 1;
    layout.skin.assign(12000, 0);
    layout.files = files;
    std::vector<std::uint8_t> image = BuildPackageImage(stub, layout);
    std::string path = root + "\\" + UniqueName("refused") + ".exe";
    EXPECT_TRUE(WriteWholeFile(path, std::string(image.begin(), image.end())));
    return path;
  };
  auto file = [](const std::string& name, std::uint32_t declared) {
    PackageFile entry;
    entry.name = name;
    entry.unpackedSize = declared;
    entry.data = {0x4B, 0x4C, 0x4A, 0x06, 0x00};  // "abc": far less than declared
    return entry;
  };
  auto expectNothingWritten = [&] {
    EXPECT_FALSE(Exists(programFolder));
    EXPECT_FALSE(Exists(dataFolder));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
    EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  };

  // 19 entries of almost 4 GiB each.
  std::vector<PackageFile> huge;
  for (int i = 0; i < 19; ++i) huge.push_back(file("gross" + std::to_string(i) + ".bin", 0xFFFFFFFFu));
  std::uint64_t declared = 19ull * 0xFFFFFFFFull;
  ULARGE_INTEGER available;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, nullptr, nullptr));
  if (available.QuadPart >= declared) {
    std::printf("drive C: has room even for 19 files of 4 GiB: the free-space case is left out\n");
  } else {
    std::string installer = packageWith(huge);
    ModeDecision decision = Start(installer);
    Choose(decision, programFolder, dataFolder, false, false, false);
    EXPECT_FALSE(Install(installer));
    ASSERT_EQ(log.errors.size(), 1u) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(log.errors[0].rfind("Zu wenig freier Speicherplatz auf C:\\: ben\xF6tigt werden ", 0), 0u)
        << log.errors[0];
    EXPECT_NE(log.errors[0].find(" Bytes, frei sind "), std::string::npos) << log.errors[0];
    expectNothingWritten();
  }

  // 150 characters below a folder of more than 110.
  std::string longFolder = programFolder + "\\" + std::string(110, 'f');
  std::string installer = packageWith({file("ok.txt", 3), file(std::string(150, 'n') + ".txt", 3)});
  ModeDecision decision = Start(installer);
  Choose(decision, longFolder, dataFolder, false, false, false);
  EXPECT_FALSE(Install(installer));
  EXPECT_EQ(log.errors, std::vector<std::string>{"Der Pfad " + longFolder + "\\" + std::string(150, 'n') +
                                                 ".txt ist zu lang"});
  expectNothingWritten();

  // A stream that gives more than its entry declares is damaged.
  installer = packageWith({file("lang.txt", 2)});
  decision = Start(installer);
  Choose(decision, programFolder, dataFolder, false, false, false);
  EXPECT_FALSE(Install(installer));
  EXPECT_EQ(log.errors, std::vector<std::string>{"Lesefehler in der Datei: " + installer});

  decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  ExpectInstalled(programFolder, true);
}

TEST_F(Runs, KeepDataOnRemoval) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  ASSERT_TRUE(WriteWholeFile(dataFolder + "\\notizen.txt", "meine Notizen"));
  ASSERT_TRUE(Uninstall(true)) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(programFolder));
  EXPECT_EQ(Content(dataFolder + "\\daten.dat"), "Daten 1\r\n");
  EXPECT_EQ(Content(dataFolder + "\\notizen.txt"), "meine Notizen");
}

// Runs the installer in a process of its own (run_until_killed, beside this
// program), which stops when the file named at starts for the count-th
// time, and kills it there. False when the run ended before that point.
bool KillRunAt(const std::string& installer, const std::string& program, const std::string& data,
               bool keepData, const char* at, int count) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string helper = self;
  helper = helper.substr(0, helper.rfind('\\')) + "\\run_until_killed.exe";
  const std::string event = UniqueName("run_until_killed");
  HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
  std::string command = "\"" + helper + "\" \"" + installer + "\" \"" + program + "\" \"" + data +
                        "\" " + (keepData ? "1" : "0") + " \"" + at + "\" " + std::to_string(count) +
                        " " + event;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  bool started = CreateProcessA(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process);
  bool stopped = false;
  if (started) {
    HANDLE both[2] = {reached, process.hProcess};
    stopped = WaitForMultipleObjects(2, both, FALSE, 120000) == WAIT_OBJECT_0;
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(reached);
  return stopped;
}

// A data folder move killed at each of its steps: while the data files are
// copied, while the package is unpacked, while the new setup copy is written
// (the entry names the new data folder by then), and while the old data
// files go. After each kill every data file is whole in a folder that the
// entry names ("DataPath", or "ReplacedDataPath" for the folder left), the
// entry names a whole copy, and the next press finishes the move: the data
// in the new folder only, the old folder forgotten, and a foreign file in
// each folder with its bytes and time.
TEST_F(Runs, ADataFolderMoveKilledAtEachStepKeepsTheDataWhereTheEntrySays) {
  const std::string moved = root + "\\Daten2\\RunsDemo";
  const std::map<std::string, std::string> userData = {{"daten.dat", "meine Daten"},
                                                       {"notizen.txt", "meine Notizen"}};
  const std::string foreignOld = dataFolder + "\\Fremd.txt", foreignNew = moved + "\\Fremd.txt";
  ASSERT_TRUE(CreateDirectoryA((root + "\\Daten").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(dataFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((root + "\\Daten2").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(moved.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(foreignOld, "gehört einem anderen Programm"));
  ASSERT_TRUE(WriteWholeFile(foreignNew, "gehört auch einem anderen"));
  const std::uint64_t oldTime = WriteTime(foreignOld), newTime = WriteTime(foreignNew);
  auto expectForeignUntouched = [&] {
    EXPECT_EQ(Content(foreignOld), "gehört einem anderen Programm");
    EXPECT_EQ(WriteTime(foreignOld), oldTime);
    EXPECT_EQ(Content(foreignNew), "gehört auch einem anderen");
    EXPECT_EQ(WriteTime(foreignNew), newTime);
  };

  struct KillPoint {
    const char* file;
    int count;
    bool switched;  // whether the entry names the new data folder by then
  } const points[] = {
      {"notizen.txt", 1, false},         // daten.dat copied, notizen.txt not yet
      {"RunsMain.exe", 1, false},        // every copy made, the package unpacked
      {"RunsDemo_Setup.exe", 1, true},   // the new copy written
      {"daten.dat", 2, true},            // the new entry written, the old files go
      {"notizen.txt", 2, true},          // daten.dat gone from the old folder
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(std::string(point.file) + " #" + std::to_string(point.count));
    ModeDecision decision = Start(Installer("v1"));
    Choose(decision, programFolder, dataFolder, false, false, false);
    ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
    for (const auto& [name, bytes] : userData) ASSERT_TRUE(WriteWholeFile(dataFolder + "\\" + name, bytes));

    ASSERT_TRUE(KillRunAt(Installer("v2"), programFolder, moved, true, point.file, point.count));
    EXPECT_TRUE(RegisteredCopyIsWhole());
    const std::string named = RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath");
    const std::string left = RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedDataPath");
    EXPECT_EQ(named, point.switched ? moved : dataFolder);
    EXPECT_EQ(left, point.switched ? dataFolder : "<none>");
    for (const auto& [name, bytes] : userData)
      EXPECT_TRUE(Content(named + "\\" + name) == bytes || (left != "<none>" && Content(left + "\\" + name) == bytes))
          << name << " is whole in no folder that the entry names";
    expectForeignUntouched();

    decision = Start(Installer("v2"));
    Choose(decision, programFolder, moved, false, false, false);
    Context.keepData = true;
    ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), moved);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedDataPath"), "<none>");
    for (const auto& [name, bytes] : userData) {
      EXPECT_EQ(Content(moved + "\\" + name), bytes);
      EXPECT_FALSE(Exists(dataFolder + "\\" + name));
      EXPECT_FALSE(Exists(moved + "\\" + name + ".part"));
    }
    expectForeignUntouched();
    decision = Start(Installer("v2"));
    ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
    for (const auto& [name, bytes] : userData) EXPECT_FALSE(Exists(moved + "\\" + name));
    expectForeignUntouched();
  }
}

// The data folder move through a held data file: held so that it cannot be
// read, the copy stops the run before the entry changes; held so that it
// cannot be deleted, the run stops once the entry names the new folder and
// keeps the old one for later. The next press in the same process finishes
// each time, and a removal after a stop takes the files of both folders.
TEST_F(Runs, ADataFolderMoveStoppedByAHeldFileFinishesOnTheNextPress) {
  const std::string moved = root + "\\Daten2\\RunsDemo";
  const std::string held = dataFolder + "\\notizen.txt";
  struct Case {
    DWORD sharing;
    bool switched;
    const char* line;
  } const cases[] = {
      {0, false, "Datei %s NICHT nach %s verschoben"},
      {FILE_SHARE_READ, true, "Datei NICHT gelöscht: %s"},
  };
  for (const Case& held_as : cases) {
    for (bool removeAfter : {false, true}) {
      SCOPED_TRACE(std::to_string(held_as.sharing) + (removeAfter ? " then removed" : " then pressed"));
      ModeDecision decision = Start(Installer("v1"));
      Choose(decision, programFolder, dataFolder, false, false, false);
      ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
      ASSERT_TRUE(WriteWholeFile(held, "meine Notizen"));

      decision = Start(Installer("v2"));
      Choose(decision, programFolder, moved, false, false, false);
      Context.keepData = true;
      HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, held_as.sharing, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      EXPECT_FALSE(Install(Installer("v2")));
      CloseHandle(holder);
      ASSERT_FALSE(log.lines.empty());
      char expected[1024];
      std::snprintf(expected, sizeof expected, held_as.line, held.c_str(), (moved + "\\notizen.txt").c_str());
      EXPECT_EQ(log.lines.back(), expected);
      EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), held_as.switched ? moved : dataFolder);
      EXPECT_EQ(Content(held), "meine Notizen");

      if (removeAfter) {
        decision = Start(Installer("v2"));
        ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
        EXPECT_FALSE(Exists(dataFolder));
        // Before the switch the entry never named the new folder: a copy
        // made there before the stop stays.
        EXPECT_EQ(Exists(moved), !held_as.switched);
        SHFileOperationRemove(root + "\\Daten2");
        continue;
      }
      ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
      EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), moved);
      EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedDataPath"), "<none>");
      EXPECT_EQ(Content(moved + "\\notizen.txt"), "meine Notizen");
      EXPECT_EQ(Content(moved + "\\daten.dat"), "Daten 1\r\n");
      EXPECT_FALSE(Exists(dataFolder));
      decision = Start(Installer("v2"));
      ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
      EXPECT_FALSE(Exists(moved));
    }
  }
}

// The entry remembers one earlier place of each kind. A second move while
// the first one's old place cannot be finished (its old copy, or an old data
// file, held by another program) stops before its first file, the entry
// still naming both earlier places; once the holder lets go, the same press
// finishes the first move and makes the second.
TEST_F(Runs, ASecondMoveWaitsUntilTheFirstIsFinished) {
  const std::string second = root + "\\Zwei\\RunsDemo", third = root + "\\Drei\\RunsDemo";
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  const std::string firstCopy = Copy();

  // The program folder: the first move's old copy stays held.
  decision = Start(Installer("v2"));
  Choose(decision, second, dataFolder, false, false, false);
  HANDLE held = HoldShut(firstCopy);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  decision = Start(Installer("v2"));
  EXPECT_EQ(Context.installed.ReplacedCopy.c_str(), firstCopy);
  Choose(decision, third, dataFolder, false, false, false);
  EXPECT_FALSE(Install(Installer("v2")));
  ASSERT_FALSE(log.errors.empty());
  EXPECT_EQ(log.errors.back(), "Eine frühere Verschiebung ist noch nicht beendet: " + firstCopy);
  EXPECT_FALSE(Exists(third)) << "nothing written for the second move";
  EXPECT_EQ(RegisteredCopy(), second + "\\RunsDemo_Setup.exe");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedSetupCopy"), firstCopy);
  CloseHandle(held);
  Context.heldReplacedCopy.clear();
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(programFolder));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(RegisteredCopy(), third + "\\RunsDemo_Setup.exe");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedSetupCopy"), "<none>");

  // The data folder: an old data file of the first move stays held.
  const std::string data2 = root + "\\Daten2\\RunsDemo", data3 = root + "\\Daten3\\RunsDemo";
  const std::string notes = dataFolder + "\\notizen.txt";
  ASSERT_TRUE(WriteWholeFile(notes, "meine Notizen"));
  decision = Start(Installer("v2"));
  Choose(decision, third, data2, false, false, false);
  Context.keepData = true;
  held = CreateFileA(notes.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Install(Installer("v2")));
  decision = Start(Installer("v2"));
  EXPECT_EQ(Context.installed.ReplacedDataFolder.c_str(), dataFolder);
  Choose(decision, third, data3, false, false, false);
  Context.keepData = true;
  EXPECT_FALSE(Install(Installer("v2")));
  EXPECT_FALSE(Exists(data3)) << "nothing written for the second move";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), data2);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedDataPath"), dataFolder);
  CloseHandle(held);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(dataFolder));
  EXPECT_FALSE(Exists(data2));
  EXPECT_EQ(Content(data3 + "\\notizen.txt"), "meine Notizen");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), data3);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "ReplacedDataPath"), "<none>");
  decision = Start(Installer("v2"));
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(third));
  EXPECT_FALSE(Exists(data3));
}

TEST_F(Runs, AbortsReportTheirReasonAndTheSameRunFinishesLater) {
  ModeDecision decision = Start(Installer("v1"));

  // An empty program folder: nothing is created.
  Choose(decision, "", dataFolder, false, false, false);
  EXPECT_FALSE(Install(Installer("v1")));
  EXPECT_EQ(log.errors, std::vector<std::string>{"Leeres Programm-Verzeichnis"});
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  EXPECT_FALSE(Exists(dataFolder));

  // A folder that cannot be created: a file stands where a parent should be.
  ASSERT_TRUE(WriteWholeFile(root + "\\Datei", "x"));
  Choose(decision, root + "\\Datei\\RunsDemo", dataFolder, false, false, false);
  EXPECT_FALSE(Install(Installer("v1")));
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), "Verzeichnis NICHT kreiert: " + root + "\\Datei\\RunsDemo");

  // A corrupt stream: the run stops at the damaged file; what was placed
  // before it is recorded in the installed state.
  std::string corrupt = root + "\\corrupt.exe";
  {
    std::string bytes = ReadWholeFile(Installer("v1"));
    std::uint32_t offset = Context.package.entries[1]->dataOffset;
    for (int i = 0; i < 16; ++i) bytes[offset + i] = char(0xFF);
    ASSERT_TRUE(WriteWholeFile(corrupt, bytes));
  }
  Choose(decision, programFolder, dataFolder, false, false, false);
  EXPECT_FALSE(Install(corrupt));
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  EXPECT_FALSE(log.errors.empty());
  EXPECT_FALSE(Exists(programFolder + "\\RunsDemo_Setup.exe"));

  // The same run from the good package finishes the job.
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);

  // A file held open cannot be replaced: the update aborts, then succeeds.
  decision = Start(Installer("v2"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  HANDLE held = HoldShut(programFolder + "\\RunsMain.exe");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Install(Installer("v2")));
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  CloseHandle(held);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(programFolder + "\\neu.txt"), "Neu in 1.1\r\n");

  // A file held open cannot be deleted: the removal aborts, then succeeds.
  held = HoldShut(programFolder + "\\neu.txt");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Uninstall());
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde abgebrochen."});
  CloseHandle(held);

  // An uninstall key with a subkey cannot be deleted: the removal aborts
  // although the files are gone; without the subkey it finishes.
  ASSERT_TRUE(BlockUninstallKey());
  EXPECT_FALSE(Uninstall());
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde abgebrochen."});
  ASSERT_FALSE(log.errors.empty());
  EXPECT_EQ(log.errors.back(), "Der Software Eintrag RunsDemo konnte nicht gelöscht werden");
  EXPECT_FALSE(Exists(programFolder + "\\neu.txt"));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (UninstallKey + "\\Sperre").c_str());
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(programFolder);
}

// The package's service through a machine's life: deleted by the removal
// before its file could go, deleted by someone else, or a service of that
// name that belongs to another program.
TEST_F(Runs, ServicesThatAreGoneOrForeignNeverBlockTheNextPress) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Der Dienst RunsAgent wurde registriert"),
            log.lines.end());

  // The removal deletes the service, then cannot delete its file (held open):
  // it aborts. The next press finds the service gone and finishes.
  std::string agentFile = programFolder + "\\RunsAgent.exe";
  HANDLE held = HoldShut(agentFile);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Uninstall());
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Deinstallation wurde abgebrochen."});
  EXPECT_EQ(ServiceStartType("RunsAgent"), -1);
  CloseHandle(held);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(programFolder);

  // Installed again, the service deleted by someone else: removal finishes.
  decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  SC_HANDLE service = OpenServiceA(manager, "RunsAgent", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(DeleteService(service));
  CloseServiceHandle(service);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(programFolder);

  // A service of that name that runs another program: the installation
  // refuses it and leaves it as it was; once it is gone the same run finishes.
  std::string foreignProgram = root + "\\Fremd\\RunsAgent.exe";
  SC_HANDLE foreign = CreateForeignService(manager, "RunsAgent", foreignProgram, SERVICE_AUTO_START);
  ASSERT_NE(foreign, nullptr);
  // Whatever fails below, the foreign service does not outlive the test.
  struct Deleter {
    SC_HANDLE service;
    ~Deleter() {
      if (service) DeleteService(service), CloseServiceHandle(service);
    }
  } deleter{foreign};
  decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  EXPECT_FALSE(Install(Installer("v1")));
  EXPECT_EQ(log.errors, std::vector<std::string>{"Ein anderes Programm hat schon einen Dienst RunsAgent"});
  std::string path;
  EXPECT_EQ(ServiceStartType("RunsAgent", &path), int(SERVICE_AUTO_START));
  EXPECT_EQ(path, foreignProgram);
  // The removal of what the aborted run placed leaves the foreign service.
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(ServiceStartType("RunsAgent", &path), int(SERVICE_AUTO_START));
  EXPECT_EQ(path, foreignProgram);
  ASSERT_TRUE(DeleteService(foreign));
  CloseServiceHandle(foreign);
  deleter.service = nullptr;
  decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(programFolder);
  CloseServiceHandle(manager);
}

// A running service of the package is stopped before its files are
// replaced and runs again afterwards, with the start type the user gave it:
// after an update that stops at a file held open, after the next press that
// completes it, and after an update that moves the program folder. A foreign
// service running the same program from a folder of its own keeps running
// untouched throughout.
TEST_F(Runs, ARunningServiceIsStoppedForItsFilesAndRunsAgainAfterwards) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  const std::string foreignProgram = root + "\\Fremd\\FremdAgent.exe";
  ASSERT_TRUE(CreateDirectoryA((root + "\\Fremd").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA((Packages + "\\sources\\service_program_stops.exe").c_str(),
                        foreignProgram.c_str(), TRUE));
  const std::string foreignCommand = "\"" + foreignProgram + "\"";
  SC_HANDLE foreign = CreateForeignService(manager, "RunsFremd", foreignCommand, SERVICE_DEMAND_START);
  ASSERT_NE(foreign, nullptr);
  struct Deleter {
    SC_HANDLE service;
    ~Deleter() {
      SERVICE_STATUS status = {};
      ControlService(service, SERVICE_CONTROL_STOP, &status);
      for (int i = 0; i < 100 && ServiceState("RunsFremd").state != SERVICE_STOPPED; ++i) Sleep(100);
      DeleteService(service);
      CloseServiceHandle(service);
    }
  } deleter{foreign};
  ASSERT_TRUE(StartAndWait("RunsFremd"));
  const ServiceNow foreignBefore = ServiceState("RunsFremd");
  auto expectForeignUntouched = [&](const char* when) {
    std::string program;
    EXPECT_EQ(ServiceStartType("RunsFremd", &program), int(SERVICE_DEMAND_START)) << when;
    EXPECT_EQ(program, foreignCommand) << when;
    ServiceNow now = ServiceState("RunsFremd");
    EXPECT_EQ(now.state, DWORD(SERVICE_RUNNING)) << when;
    EXPECT_EQ(now.process, foreignBefore.process) << when;
  };
  auto has = [&](const std::string& line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
  };

  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  // Given back while the user stops the run: both services are started all
  // the same, and the stop ends the run afterwards.
  {
    struct StopAsked : RunProgress {
      int waits = 0;
      void FileStarted(const char*) override {}
      void Advanced(std::uint64_t) override {}
      void Waiting() override {
        ++waits;
        LogError("Die Installation wurde vom Benutzer abgebrochen");
      }
      void During(void (*call)(void*), void* context) override { call(context); }
    } stopAsked;
    SC_HANDLE second = CreateForeignService(manager, "RunsZweit", foreignCommand, SERVICE_DEMAND_START);
    ASSERT_NE(second, nullptr);
    std::vector<StoppedService> stopped(2);
    stopped[0].name.Set("RunsAgent");
    stopped[0].program.Set((programFolder + "\\RunsAgent.exe").c_str());
    stopped[1].name.Set("RunsZweit");
    stopped[1].program.Set(foreignProgram.c_str());
    EXPECT_THROW(StartStoppedServices(Context.package, stopped, &stopAsked), AbortException);
    EXPECT_GT(stopAsked.waits, 0);
    EXPECT_EQ(ServiceState("RunsAgent").state, DWORD(SERVICE_RUNNING));
    EXPECT_EQ(ServiceState("RunsZweit").state, DWORD(SERVICE_RUNNING));
    EXPECT_EQ(StopService("RunsAgent"), StopResult::Stopped);
    EXPECT_EQ(StopService("RunsZweit"), StopResult::Stopped);
    DeleteService(second);
    CloseServiceHandle(second);
  }
  // The user lets it start with the machine and starts it now.
  SC_HANDLE agent = OpenServiceA(manager, "RunsAgent", SERVICE_CHANGE_CONFIG);
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(ChangeServiceConfigA(agent, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  CloseServiceHandle(agent);
  ASSERT_TRUE(StartAndWait("RunsAgent"));
  const DWORD firstProcess = ServiceState("RunsAgent").process;

  // The update stops at the main program, held open: the service was stopped
  // and runs again, still from its old file.
  decision = Start(Installer("v2"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  HANDLE held = HoldShut(programFolder + "\\RunsMain.exe");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Install(Installer("v2")));
  CloseHandle(held);
  EXPECT_EQ(log.shown, std::vector<std::string>{"Die Installation wurde abgebrochen."});
  EXPECT_TRUE(has("Der Dienst RunsAgent wurde gestoppt")) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(has("Der Dienst RunsAgent wurde gestartet")) << ::testing::PrintToString(log.lines);
  ServiceNow now = ServiceState("RunsAgent");
  EXPECT_EQ(now.state, DWORD(SERVICE_RUNNING));
  EXPECT_NE(now.process, firstProcess);
  expectForeignUntouched("after the aborted update");

  // The next press completes the update with the service's file replaced.
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(has("Datei geschrieben: " + programFolder + "\\RunsAgent.exe"))
      << ::testing::PrintToString(log.lines);
  EXPECT_EQ(Content(programFolder + "\\RunsAgent.exe"),
            Content(Packages + "\\sources\\service_program_stops.exe"));
  EXPECT_EQ(Content(programFolder + "\\neu.txt"), "Neu in 1.1\r\n");
  EXPECT_EQ(ServiceState("RunsAgent").state, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(ServiceStartType("RunsAgent"), int(SERVICE_AUTO_START));
  expectForeignUntouched("after the update");

  // An update into another folder: the old file goes (its process has
  // ended), the service runs the new one.
  const std::string moved = root + "\\Anders\\RunsDemo";
  decision = Start(Installer("v2"));
  Choose(decision, moved, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("v2"))) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(programFolder));
  std::string program;
  EXPECT_EQ(ServiceStartType("RunsAgent", &program), int(SERVICE_AUTO_START));
  EXPECT_EQ(program, "\"" + moved + "\\RunsAgent.exe\"");
  EXPECT_EQ(ServiceState("RunsAgent").state, DWORD(SERVICE_RUNNING));
  expectForeignUntouched("after the move");

  // The removal stops and deletes it.
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(ServiceStartType("RunsAgent"), -1);
  EXPECT_FALSE(Exists(moved));
  expectForeignUntouched("after the removal");
  CloseServiceHandle(manager);
}

// Whose PATH element it is: one that stood in PATH before the installation
// (someone else's, here spelt with a trailing separator) stays through the
// installation, a repair started anew, a removal that fails once and the one
// that completes; an element the package added itself goes with it.
TEST_F(Runs, AForeignPathElementOfOurFolderStaysAndOurOwnGoes) {
  const std::string original = RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path");
  ASSERT_NE(original, "<none>");
  auto setPath = [](const std::string& value) {
    return RegSetKeyValueA(HKEY_LOCAL_MACHINE, MachineEnvironment.c_str(), "Path", REG_EXPAND_SZ,
                           value.c_str(), DWORD(value.size() + 1)) == ERROR_SUCCESS;
  };
  struct Restore {
    std::function<bool(const std::string&)> set;
    std::string value;
    ~Restore() { set(value); }
  } restore{setPath, original};
  auto flags = [] {
    DWORD value = 0, size = sizeof value;
    RegGetValueA(HKEY_LOCAL_MACHINE, UninstallKey.c_str(), "Flags", RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
    return value;
  };
  auto path = [] { return RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path"); };
  const std::string foreign = original + ";" + programFolder + "\\";
  ASSERT_TRUE(setPath(foreign));

  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, true, false, true);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), foreign);
  EXPECT_EQ(flags(), 4u | 8u | 16u);

  decision = Start(Installer("v1"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  Choose(decision, programFolder, dataFolder, true, false, true);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), foreign);
  EXPECT_EQ(flags(), 4u | 8u | 16u);

  decision = Start(Installer("v1"));
  HANDLE held = HoldShut(programFolder + "\\RunsMain.exe");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Uninstall());
  CloseHandle(held);
  EXPECT_EQ(path(), foreign);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                      "Programmverzeichnis bleibt in PATH: es stand schon vorher dort"),
            log.lines.end());
  EXPECT_EQ(path(), foreign);

  // Its owner took the element away: now the package adds its own, and its
  // removal takes it out again.
  ASSERT_TRUE(setPath(original));
  decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, true, false, true);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), original + ";" + programFolder);
  EXPECT_EQ(flags(), 4u | 8u);
  decision = Start(Installer("v1"));
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), original);
}

// Two packages in one folder: the second finds the first one's PATH element
// there and leaves it, so removing the second keeps what the first needs;
// removing the first takes the element out.
TEST_F(Runs, ASecondPackageInTheSameFolderLeavesThePathElementToTheFirst) {
  const std::string bueroKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B\xFC" "ro";
  auto path = [] { return RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path"); };
  const std::string original = path();
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder, dataFolder, true, false, true);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  const std::string withElement = path();
  EXPECT_EQ(withElement, original + ";" + programFolder);

  decision = Start(Installer("buero"));
  Choose(decision, programFolder + "\\", root + "\\Daten\\Buero", true, false, true);
  ASSERT_TRUE(Install(Installer("buero"))) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), withElement);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, bueroKey));
  EXPECT_EQ(path(), withElement) << "the first package's element stays";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
  EXPECT_EQ(Content(programFolder + "\\RunsMain.exe"), Content(Packages + "\\sources\\main.txt"));
  EXPECT_TRUE(Exists(programFolder + "\\RunsDemo_Setup.exe"));

  decision = Start(Installer("v1"));
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_EQ(path(), original);
  ExpectNothingInstalled(programFolder);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, bueroKey.c_str());
}

// One folder written two ways is one folder: a run into ...\RunsDemo after an
// installation into ...\RunsDemo\ is a repair that keeps its setup copy, its
// PATH element and its removal.
TEST_F(Runs, AFolderWithAndWithoutItsTrailingSeparatorIsOneFolder) {
  ModeDecision decision = Start(Installer("v1"));
  Choose(decision, programFolder + "\\", dataFolder + "\\");
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  std::string machinePath = RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path");

  decision = Start(Installer("v1"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  Choose(decision, programFolder, dataFolder);
  ASSERT_TRUE(Install(Installer("v1"))) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Exists(programFolder + "\\RunsDemo_Setup.exe"));
  EXPECT_TRUE(Exists(programFolder + "\\RunsAgent.exe"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, MachineEnvironment, "Path"), machinePath);

  // The next start sees the installation as it is and can remove it.
  decision = Start(Installer("v1"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  EXPECT_TRUE(decision.removeEnabled);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  ExpectNothingInstalled(programFolder);
}

// A data folder that holds nothing yet is still the one the installation
// uses: a repair keeps it and "DataPath" goes on naming it. Once an update
// moves the data elsewhere, the old folder and its empty parents go.
TEST_F(Runs, ARepairKeepsTheEmptyDataFolderItUses) {
  ModeDecision decision = Start(Installer("leer"));
  Choose(decision, programFolder, dataFolder, false, false, false);
  ASSERT_TRUE(Install(Installer("leer"))) << ::testing::PrintToString(log.lines);
  ASSERT_TRUE(Exists(dataFolder));

  decision = Start(Installer("leer"));
  EXPECT_EQ(decision.mode, SetupMode::Repair);
  Choose(decision, programFolder, dataFolder + "\\", false, false, false);
  ASSERT_TRUE(Install(Installer("leer"))) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Exists(dataFolder));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), dataFolder + "\\");

  const std::string moved = root + "\\Neu\\Daten";
  decision = Start(Installer("leer"));
  Choose(decision, programFolder, moved, false, false, false);
  ASSERT_TRUE(Install(Installer("leer"))) << ::testing::PrintToString(log.lines);
  EXPECT_TRUE(Exists(moved));
  EXPECT_FALSE(Exists(root + "\\Daten")) << "the old data folder and its empty parent go";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKey, "DataPath"), moved);
  ASSERT_TRUE(Uninstall()) << ::testing::PrintToString(log.lines);
  EXPECT_FALSE(Exists(programFolder));
  EXPECT_FALSE(Exists(root + "\\Neu"));
  EXPECT_TRUE(Exists(root + "\\bleibt.txt"));
}

}  // namespace
