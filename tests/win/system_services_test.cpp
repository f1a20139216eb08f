// Services under Wine's service manager with real service programs (see
// system_services_test.cmake). Every service has a name of its own; the fixture
// ends a service process that is still running and deletes the service.
#include <gtest/gtest.h>

#include "base/windows_api.h"

#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "files/log.h"
#include "package/package_directory.h"
#include "package/run_progress.h"
#include "support/capture_log.h"
#include "system/service_access.h"
#include "system/services.h"
#include "support/scratch_files.h"

namespace {

// The two programs give the tests opposite cases: StopService is expected to end the first one's
// process, while the second is expected to be running still after the polls. They also serve as
// two different files in the ownership checks. SERVICE_PROGRAM_DIR is joined to the file name as
// adjacent string literals, so the build has to define it with its quotes.
const std::string StopsProgram = SERVICE_PROGRAM_DIR "\\service_program_stops.exe";
const std::string IgnoresProgram = SERVICE_PROGRAM_DIR "\\service_program_ignores.exe";

// A copy of a service's settings in strings of its own, so it stays valid after the query buffer
// and the handle are gone. When found is false the other fields hold only their defaults and say
// nothing about a service.
struct Config {
  bool found = false;
  DWORD type = 0, start = 0, error = 0;
  std::string path, group, dependencies, account, display;
};

// Tests take a service name from NewName before they register or create anything, because TearDown
// cleans up only the names recorded there. The helpers share the manager handle from SetUp, but
// open and close a service handle of their own per call, so that no leftover handle delays a
// deletion.
class ServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
  }
  // Runs after a failed ASSERT in the test body too, so a test may stop halfway with its service
  // running. Names whose service is already gone, or was not created, fail to open and are
  // skipped.
  void TearDown() override {
    for (const std::string& name : names) {
      SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
      if (!service) continue;
      SERVICE_STATUS_PROCESS process = {};
      DWORD needed = 0;
      // A stop request would not do here, since one of the programs ignores it. The process goes
      // before DeleteService because a service marked for deletion stays in the database while it
      // runs.
      if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process),
                               sizeof process, &needed) &&
          process.dwCurrentState != SERVICE_STOPPED && process.dwProcessId != 0) {
        HANDLE running = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.dwProcessId);
        if (running) {
          TerminateProcess(running, 1);
          // TerminateProcess only starts the ending, so the wait (at most 5 seconds) lets the
          // process really go. It is also why SYNCHRONIZE is requested above.
          WaitForSingleObject(running, 5000);
          CloseHandle(running);
        }
      }
      DeleteService(service);
      // DeleteService only marks the service; the entry goes once it is stopped and the last
      // handle to it is closed.
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }

  // NewName("Agent") in process 1234 gives "sysA_Agent_1234". The process id keeps parallel runs
  // apart, but the same word twice in one process gives the same name, so a new service needs a
  // new word. The result is a copy and survives later growth of the list.
  std::string NewName(const char* what) {
    names.push_back("sysA_" + std::string(what) + "_" + std::to_string(GetCurrentProcessId()));
    return names.back();
  }

  Config Read(const std::string& name) {
    Config config;
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
    if (!service) return config;
    DWORD needed = 0;
    // This call is meant to fail: with no buffer it only reports the size needed, which includes
    // the strings stored behind the structure.
    QueryServiceConfigA(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* raw = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (QueryServiceConfigA(service, raw, needed, &needed)) {
      config.found = true;
      config.type = raw->dwServiceType;
      config.start = raw->dwStartType;
      config.error = raw->dwErrorControl;
      // The pointers in raw lead into buffer, so the texts are copied before it goes. A null
      // pointer becomes an empty string.
      auto text = [](const char* s) { return std::string(s ? s : ""); };
      config.path = text(raw->lpBinaryPathName);
      config.group = text(raw->lpLoadOrderGroup);
      // Dependencies are a list of names with a null after each, so this copy holds just the first
      // one. That is enough to tell whether there are any.
      config.dependencies = text(raw->lpDependencies);
      config.account = text(raw->lpServiceStartName);
      config.display = text(raw->lpDisplayName);
    }
    CloseServiceHandle(service);
    return config;
  }

  // Gives 0 when the service cannot be opened or queried. No real state has that value
  // (SERVICE_STOPPED is 1), so a missing service does not pass for a stopped one.
  DWORD State(const std::string& name) {
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
    if (!service) return 0;
    SERVICE_STATUS status = {};
    QueryServiceStatus(service, &status);
    CloseServiceHandle(service);
    return status.dwCurrentState;
  }

  // The running service's process, opened for waiting; null when none runs.
  HANDLE ServiceProcess(const std::string& name) {
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
    if (!service) return nullptr;
    SERVICE_STATUS_PROCESS process = {};
    DWORD needed = 0;
    BOOL read = QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO,
                                     reinterpret_cast<BYTE*>(&process), sizeof process, &needed);
    CloseServiceHandle(service);
    if (!read || process.dwProcessId == 0) return nullptr;
    // The caller closes this handle. SYNCHRONIZE allows waiting on the process and nothing else.
    return OpenProcess(SYNCHRONIZE, FALSE, process.dwProcessId);
  }

  // The setup never starts a service; the test does, as the user would.
  void StartAndWait(const std::string& name) {
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_START);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(StartServiceA(service, 0, nullptr)) << GetLastError();
    CloseServiceHandle(service);
    // StartServiceA returns while the service may still be starting, so the state is polled up to
    // 100 times, 100 ms apart, about 10 seconds in all.
    for (int i = 0; i < 100 && State(name) != SERVICE_RUNNING; ++i) Sleep(100);
    ASSERT_EQ(State(name), DWORD(SERVICE_RUNNING));
  }

  void SetStartType(const std::string& name, DWORD start) {
    SC_HANDLE service = OpenServiceA(manager, name.c_str(), SERVICE_CHANGE_CONFIG);
    // SERVICE_NO_CHANGE and the null pointers leave the remaining settings as they are, so a later
    // Read differs only in the start type.
    ASSERT_TRUE(ChangeServiceConfigA(service, SERVICE_NO_CHANGE, start, SERVICE_NO_CHANGE, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    CloseServiceHandle(service);
  }

  SC_HANDLE manager = nullptr;
  std::vector<std::string> names;
  CaptureLog log;
};

TEST_F(ServiceTest, RegisteredStoppedWithinThePollsAndDeleted) {
  std::string name = NewName("Agent");
  ASSERT_EQ(RegisterService(StopsProgram.c_str(), name.c_str()), RegisterResult::Registered);
  Config config = Read(name);
  ASSERT_TRUE(config.found);
  EXPECT_EQ(config.type, DWORD(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(config.start, DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(config.error, DWORD(SERVICE_ERROR_IGNORE));
  // The quotes keep a path with spaces from being split at the first space when the service is
  // started.
  EXPECT_EQ(config.path, "\"" + StopsProgram + "\"");
  EXPECT_EQ(config.group, "");
  EXPECT_EQ(config.dependencies, "");
  EXPECT_EQ(config.account, "LocalSystem");
  EXPECT_EQ(config.display, name + " Service");

  EXPECT_EQ(StopService(name.c_str()), StopResult::AlreadyStopped);
  // Started automatically by now (the user's choice): stopping sets it back
  // to manual start.
  SetStartType(name, SERVICE_AUTO_START);
  StartAndWait(name);
  // The process has to be opened before the stop, since a stopped service no longer reports a
  // process id. The open handle keeps the process object available, so its end can still be
  // checked afterwards.
  HANDLE process = ServiceProcess(name);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(StopService(name.c_str()), StopResult::Stopped);
  // Its process has ended too: the program file is free to be deleted.
  EXPECT_EQ(WaitForSingleObject(process, 0), DWORD(WAIT_OBJECT_0));
  CloseHandle(process);
  EXPECT_EQ(State(name), DWORD(SERVICE_STOPPED));
  EXPECT_EQ(Read(name).start, DWORD(SERVICE_DEMAND_START));

  EXPECT_TRUE(UnregisterService(name.c_str()));
  EXPECT_EQ(OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
  // Gone is gone: deleting again succeeds, stopping finds nothing to stop.
  EXPECT_TRUE(UnregisterService(name.c_str()));
  EXPECT_EQ(StopService(name.c_str()), StopResult::NotInstalled);
  // A service that cannot even be opened (no valid name) is not reported as
  // deleted.
  EXPECT_FALSE(UnregisterService(""));
}

// Stopped only while its files are replaced, a service keeps the start type
// the user gave it, and starts again; one that cannot run does not start.
TEST_F(ServiceTest, StoppedForAnUpdateItKeepsItsStartTypeAndStartsAgain) {
  std::string name = NewName("Update");
  ASSERT_EQ(RegisterService(StopsProgram.c_str(), name.c_str()), RegisterResult::Registered);
  SetStartType(name, SERVICE_AUTO_START);
  EXPECT_TRUE(StartService(name.c_str()));
  EXPECT_EQ(State(name), DWORD(SERVICE_RUNNING));
  EXPECT_TRUE(StartService(name.c_str())) << "running already";
  HANDLE process = ServiceProcess(name);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(StopService(name.c_str(), AfterStop::KeepStartType), StopResult::Stopped);
  EXPECT_EQ(WaitForSingleObject(process, 0), DWORD(WAIT_OBJECT_0));
  CloseHandle(process);
  EXPECT_EQ(Read(name).start, DWORD(SERVICE_AUTO_START));
  EXPECT_TRUE(StartService(name.c_str()));
  EXPECT_EQ(State(name), DWORD(SERVICE_RUNNING));
  EXPECT_EQ(StopService(name.c_str()), StopResult::Stopped);

  std::string missingFile = NewName("NoFile");
  ASSERT_EQ(RegisterService((std::string(SERVICE_PROGRAM_DIR) + "\\fehlt.exe").c_str(),
                            missingFile.c_str()),
            RegisterResult::Registered);
  EXPECT_FALSE(StartService(missingFile.c_str()));
  EXPECT_FALSE(StartService(NewName("Missing").c_str()));
}

TEST_F(ServiceTest, AServiceOfThatNameIsOursOnlyWhenItRunsOurFile) {
  std::string name = NewName("Existing");
  // The foreign service differs from a registered one in its display name, start type and error
  // control, so an unwanted takeover would show in the comparisons below.
  SC_HANDLE created = CreateServiceA(manager, name.c_str(), "Fremder Dienst", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                     SERVICE_ERROR_NORMAL, IgnoresProgram.c_str(), nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(created, nullptr);
  CloseServiceHandle(created);
  Config before = Read(name);

  // Someone else's service is never adopted, moved or removed.
  EXPECT_EQ(RegisterService(StopsProgram.c_str(), name.c_str()), RegisterResult::Foreign);
  // The third argument names the file the service may have run before. This service runs
  // IgnoresProgram, which matches neither path, so the answer stays Foreign.
  EXPECT_EQ(RegisterService(StopsProgram.c_str(), name.c_str(), StopsProgram.c_str()),
            RegisterResult::Foreign);
  EXPECT_EQ(ServiceRuns(name.c_str(), StopsProgram.c_str()), ServiceOwner::No);
  auto directory = std::make_unique<PackageDirectory>();
  RemoveService(*directory, name.c_str(), StopsProgram.c_str());
  Config after = Read(name);
  ASSERT_TRUE(after.found);
  EXPECT_EQ(after.path, before.path);
  EXPECT_EQ(after.display, "Fremder Dienst");
  EXPECT_EQ(after.start, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(after.error, DWORD(SERVICE_ERROR_NORMAL));
  EXPECT_TRUE(log.errors.empty());

  // Ours, written in another case: kept as it is by a repair ...
  std::string ours = NewName("Ours");
  ASSERT_EQ(RegisterService(StopsProgram.c_str(), ours.c_str()), RegisterResult::Registered);
  std::string upper = StopsProgram;
  for (char& c : upper) c = FoldCase(c);
  EXPECT_EQ(RegisterService(upper.c_str(), ours.c_str()), RegisterResult::Kept);
  // The stored path keeps its first spelling, which shows that Kept means nothing was rewritten.
  EXPECT_EQ(Read(ours).path, "\"" + StopsProgram + "\"");
  // ... and moved to the new file by an update that moved the folder.
  EXPECT_EQ(RegisterService(IgnoresProgram.c_str(), ours.c_str(), StopsProgram.c_str()),
            RegisterResult::Moved);
  EXPECT_EQ(Read(ours).path, "\"" + IgnoresProgram + "\"");
  EXPECT_EQ(ServiceRuns(ours.c_str(), IgnoresProgram.c_str()), ServiceOwner::Yes);
}

TEST_F(ServiceTest, RemoveServiceDeletesItAndItsShortcuts) {
  std::string name = NewName("Removed");
  fixtures::ScratchFolder start{"service_links"};
  auto directory = std::make_unique<PackageDirectory>();
  directory->startMenuLinks = true;
  directory->StartMenuFolder.Set(start.path.c_str());
  std::string startLink = start / ("Start " + name + " Dienst.lnk");
  std::string stopLink = start / ("Stop " + name + " Dienst.lnk");
  std::string other = start / "Viewer.lnk";
  // The files hold just "x" and are no real shortcuts, so the removal has to find them by name.
  for (const std::string& link : {startLink, stopLink, other}) fixtures::WriteFile(link, "x");
  // DeleteFile refuses a read-only file, so this link goes only if the removal deals with the
  // attribute first.
  SetFileAttributesA(stopLink.c_str(), FILE_ATTRIBUTE_READONLY);

  ASSERT_EQ(RegisterService(StopsProgram.c_str(), name.c_str()), RegisterResult::Registered);
  StartAndWait(name);
  RemoveService(*directory, name.c_str(), StopsProgram.c_str());
  EXPECT_FALSE(Read(name).found);
  EXPECT_FALSE(fixtures::Exists(startLink));
  EXPECT_FALSE(fixtures::Exists(stopLink));
  EXPECT_TRUE(fixtures::Exists(other));
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(ServiceTest, AServiceThatIgnoresStopAbortsTheRemovalAndAMissingOneIsRemoved) {
  std::string stubborn = NewName("Stubborn");
  auto directory = std::make_unique<PackageDirectory>();
  ASSERT_EQ(RegisterService(IgnoresProgram.c_str(), stubborn.c_str()), RegisterResult::Registered);
  StartAndWait(stubborn);
  EXPECT_THROW(RemoveService(*directory, stubborn.c_str(), IgnoresProgram.c_str()),
               AbortException);
  EXPECT_EQ(log.errors,
            std::vector<std::string>{"Der Dienst " + stubborn + " konnte nicht gestoppt werden"});
  // It kept running through all the polls and is still installed.
  EXPECT_EQ(State(stubborn), DWORD(SERVICE_RUNNING));
  EXPECT_TRUE(Read(stubborn).found);

  // A service deleted by someone else counts as removed; its shortcuts go.
  log.Clear();
  fixtures::ScratchFolder start{"missing_links"};
  directory->startMenuLinks = true;
  directory->StartMenuFolder.Set(start.path.c_str());
  // The name is only made up and not registered, which looks to RemoveService like a service
  // already deleted.
  std::string missing = NewName("Missing");
  std::string startLink = start / ("Start " + missing + " Dienst.lnk");
  fixtures::WriteFile(startLink, "x");
  RemoveService(*directory, missing.c_str(), StopsProgram.c_str());
  EXPECT_TRUE(log.errors.empty());
  EXPECT_FALSE(fixtures::Exists(startLink));
}

// A run's progress that counts the waits it is told of and stops the run at
// the given one, as a user's "stop" does.
class StoppingProgress : public RunProgress {
 public:
  explicit StoppingProgress(int stopAt) : stopAt(stopAt) {}
  void FileStarted(const char*) override {}
  void Advanced(std::uint64_t) override {}
  void Waiting() override {
    if (++waits == stopAt) LogError("abgebrochen");
  }
  void During(void (*call)(void*), void* context) override { call(context); }
  int waits = 0;
  int stopAt;
};

// While a stop waits, the run's progress is told again and again (so that a
// window is served meanwhile) and can end the wait: the removal then aborts
// with what the progress logged, the service still there; the next removal
// with a service that obeys completes.
TEST_F(ServiceTest, AStopThatWaitsTellsTheRunsProgressWhichCanEndIt) {
  std::string stubborn = NewName("Slow");
  auto directory = std::make_unique<PackageDirectory>();
  ASSERT_EQ(RegisterService(IgnoresProgram.c_str(), stubborn.c_str()), RegisterResult::Registered);
  StartAndWait(stubborn);
  StoppingProgress progress(8);
  EXPECT_THROW(RemoveService(*directory, stubborn.c_str(), IgnoresProgram.c_str(), &progress),
               AbortException);
  EXPECT_EQ(progress.waits, 8);
  EXPECT_EQ(log.errors, std::vector<std::string>{"abgebrochen"});
  EXPECT_EQ(State(stubborn), DWORD(SERVICE_RUNNING));
  EXPECT_TRUE(Read(stubborn).found);

  log.Clear();
  std::string agent = NewName("Obeys");
  ASSERT_EQ(RegisterService(StopsProgram.c_str(), agent.c_str()), RegisterResult::Registered);
  StartAndWait(agent);
  StoppingProgress patient(1 << 30);
  RemoveService(*directory, agent.c_str(), StopsProgram.c_str(), &patient);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_FALSE(Read(agent).found);
}

// The access list AllowUsersToControl applies, walked entry by entry. Wine
// accepts a service's new list but keeps none, so the list is checked as built.
struct AceView {
  BYTE type;
  BYTE flags;
  DWORD mask;
  std::string sid;
};

// A null list gives no entries, through the loop condition.
std::vector<AceView> Walk(PACL acl) {
  std::vector<AceView> entries;
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(acl, i, &raw)) break;
    auto* header = static_cast<ACE_HEADER*>(raw);
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);  // same layout for denied ones
    char* text = nullptr;
    // SidStart is the first part of the SID stored inside the entry, so its address serves as the
    // SID pointer. If the conversion fails, text stays null, the entry gets an empty sid, and
    // LocalFree accepts the null.
    ConvertSidToStringSidA(&allowed->SidStart, &text);
    entries.push_back({header->AceType, header->AceFlags, allowed->Mask, text ? text : ""});
    LocalFree(text);
  }
  return entries;
}

TEST(ServiceAccess, EveryoneGetsExactlyTheFourRightsAndOthersStay) {
  // An old list: administrators with all rights, everyone with all rights,
  // and a denial for guests.
  PSID admins = nullptr, everyone = nullptr, guests = nullptr;
  ConvertStringSidToSidA("S-1-5-32-544", &admins);
  ConvertStringSidToSidA("S-1-1-0", &everyone);
  ConvertStringSidToSidA("S-1-5-32-546", &guests);
  // Ample room: the list header takes 8 bytes and the three entries 24, 24 and 20, so 76 of the
  // 512 are used.
  BYTE buffer[512];
  auto* old = reinterpret_cast<PACL>(buffer);
  ASSERT_TRUE(InitializeAcl(old, sizeof buffer, ACL_REVISION));
  // The calls append in order, and a denial belongs before the allowing entries because access
  // checks read the list from the front.
  ASSERT_TRUE(AddAccessDeniedAce(old, ACL_REVISION, SERVICE_START, guests));
  ASSERT_TRUE(AddAccessAllowedAce(old, ACL_REVISION, SERVICE_ALL_ACCESS, admins));
  ASSERT_TRUE(AddAccessAllowedAce(old, ACL_REVISION, SERVICE_ALL_ACCESS, everyone));

  // The second round passes no old list; the result must then hold the entry for everyone and
  // neither of the other two.
  for (PACL start : {old, PACL(nullptr)}) {
    OwnedAcl built = BuildUserControlAcl(start);
    ASSERT_TRUE(built);
    int forEveryone = 0;
    bool adminsKept = false, guestsKept = false;
    for (const AceView& entry : Walk(built.get())) {
      if (entry.sid == "S-1-1-0") {
        ++forEveryone;
        EXPECT_EQ(entry.type, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(entry.flags, 0);  // not inherited, not inheritable
        // The mask is compared as a whole: 0x1, 0x4, 0x10 and 0x20 make 0x35. A leftover from the
        // old full access would fail here, and a second entry beside the new one would fail the
        // count below.
        EXPECT_EQ(entry.mask, DWORD(SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START |
                                    SERVICE_STOP));
      }
      adminsKept |= entry.sid == "S-1-5-32-544" && entry.type == ACCESS_ALLOWED_ACE_TYPE &&
                    entry.mask == DWORD(SERVICE_ALL_ACCESS);
      guestsKept |= entry.sid == "S-1-5-32-546" && entry.type == ACCESS_DENIED_ACE_TYPE;
    }
    EXPECT_EQ(forEveryone, 1);
    // Expected true in the round with the old list and false in the one without.
    EXPECT_EQ(adminsKept, start != nullptr);
    EXPECT_EQ(guestsKept, start != nullptr);
  }
  // ConvertStringSidToSidA allocates with LocalAlloc, hence LocalFree. The list holds copies of
  // the SIDs, not these pointers.
  LocalFree(admins);
  LocalFree(everyone);
  LocalFree(guests);
}

}  // namespace
