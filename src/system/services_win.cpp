// Services through the service control manager.
#include "base/windows_api.h"

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
#include "package/run_progress.h"
#include "system/service_access.h"
#include "system/services.h"
#include "system/shortcuts.h"

namespace {

// Owns a handle of the service manager or of one service.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle(handle) {}
  ~ServiceHandle() {
    if (handle) CloseServiceHandle(handle);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;

  SC_HANDLE get() const { return handle; }
  explicit operator bool() const { return handle != nullptr; }

 private:
  SC_HANDLE handle;
};

struct SidDeleter {
  void operator()(void* sid) const { FreeSid(sid); }
};

// Owns a process handle.
class ProcessHandle {
 public:
  explicit ProcessHandle(HANDLE handle) : handle(handle) {}
  ~ProcessHandle() {
    if (handle) CloseHandle(handle);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  HANDLE get() const { return handle; }
  explicit operator bool() const { return handle != nullptr; }

 private:
  HANDLE handle;
};

constexpr DWORD ProcessExitMilliseconds = 30000;
constexpr int StatePolls = 50;
constexpr DWORD StatePollMilliseconds = 200;
// A wait told to a run's progress is cut into slices this long, so that the
// window can be served between them.
constexpr DWORD WaitSliceMilliseconds = 40;

// Waits up to milliseconds for the object to be signalled (nil: just waits),
// telling progress (when given) after every slice.
void WaitTold(HANDLE object, DWORD milliseconds, RunProgress* progress) {
  if (!progress) {
    if (object)
      WaitForSingleObject(object, milliseconds);
    else
      Sleep(milliseconds);
    return;
  }
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    const DWORD slice = DWORD(std::min<ULONGLONG>(WaitSliceMilliseconds, end - now));
    if (object) {
      if (WaitForSingleObject(object, slice) != WAIT_TIMEOUT) return;
    } else {
      Sleep(slice);
    }
    progress->Waiting();
  }
}

}  // namespace

OwnedAcl BuildUserControlAcl(PACL oldAcl) {
  SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
  PSID rawSid = nullptr;
  if (!AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                &rawSid))
    return nullptr;
  std::unique_ptr<void, SidDeleter> everyone(rawSid);

  EXPLICIT_ACCESS_A access = {};
  access.grfAccessPermissions = UserControlRights;
  access.grfAccessMode = SET_ACCESS;  // replaces whatever everyone had, adds nothing twice
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPSTR>(everyone.get());

  PACL merged = nullptr;
  if (SetEntriesInAclA(1, &access, oldAcl, &merged) != ERROR_SUCCESS) return nullptr;
  return OwnedAcl(merged);
}

bool AllowUsersToControl(SC_HANDLE service) {
  // The first call only asks for the size of the descriptor.
  DWORD needed = 0;
  if (QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  auto descriptor = std::make_unique<BYTE[]>(needed);  // zero-filled
  if (!QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor.get(), needed,
                                  &needed))
    return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL oldAcl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &oldAcl, &defaulted)) return false;

  OwnedAcl newAcl = BuildUserControlAcl(present ? oldAcl : nullptr);
  if (!newAcl) return false;
  SECURITY_DESCRIPTOR updated;
  if (!InitializeSecurityDescriptor(&updated, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&updated, TRUE, newAcl.get(), FALSE))
    return false;
  return SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, &updated) != FALSE;
}

namespace {

// The service's binary path, or false when its configuration cannot be read.
bool BinaryPath(SC_HANDLE service, Text& path) {
  DWORD needed = 0;
  if (QueryServiceConfigA(service, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  auto buffer = std::make_unique<BYTE[]>(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.get());
  if (!QueryServiceConfigA(service, config, needed, &needed)) return false;
  return path.Set(config->lpBinaryPathName ? config->lpBinaryPathName : "");
}

// Whether a binary path, quoted or not and without arguments, names program.
bool RunsProgram(const char* binaryPath, const char* program) {
  if (!program || !*program) return false;
  Text bare;
  std::size_t length = std::strlen(binaryPath);
  if (length >= 2 && binaryPath[0] == '"' && binaryPath[length - 1] == '"') {
    if (!bare.Set(binaryPath + 1)) return false;
    bare.data()[length - 2] = 0;
  } else if (!bare.Set(binaryPath)) {
    return false;
  }
  return SameFolderPath(bare.c_str(), program);
}

bool QuotedPath(const char* programPath, Text& command) {
  return command.Set("\"") && command.Append(programPath) && command.Append("\"");
}

}  // namespace

RegisterResult RegisterService(const char* programPath, const char* serviceName,
                               const char* previousPath) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return RegisterResult::Failed;

  // Quoted, so that a path with spaces names this program and no other.
  Text command;
  Text displayName;
  if (!QuotedPath(programPath, command) || !displayName.Set(serviceName) ||
      !displayName.Append(" Service"))
    return RegisterResult::Failed;

  ServiceHandle service(CreateServiceA(
      manager.get(), serviceName, displayName.c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(),
      "", nullptr, "", "LocalSystem", nullptr));
  if (service)
    return AllowUsersToControl(service.get()) ? RegisterResult::Registered
                                              : RegisterResult::Failed;
  if (GetLastError() != ERROR_SERVICE_EXISTS) return RegisterResult::Failed;

  // A service of that name exists: a repair finds its own as it is, an update
  // whose program folder moved finds its own at the old file; any other
  // service belongs to someone else and is never adopted.
  ServiceHandle existing(
      OpenServiceA(manager.get(), serviceName, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
  Text binary;
  if (!existing || !BinaryPath(existing.get(), binary)) return RegisterResult::Failed;
  if (RunsProgram(binary.c_str(), programPath)) return RegisterResult::Kept;
  if (!previousPath || !RunsProgram(binary.c_str(), previousPath)) return RegisterResult::Foreign;
  if (!ChangeServiceConfigA(existing.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                            SERVICE_NO_CHANGE, command.c_str(), nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr))
    return RegisterResult::Failed;
  return RegisterResult::Moved;
}

ServiceOwner ServiceRuns(const char* serviceName, const char* programPath) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return ServiceOwner::Unknown;
  ServiceHandle service(OpenServiceA(manager.get(), serviceName, SERVICE_QUERY_CONFIG));
  if (!service)
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceOwner::Missing
                                                          : ServiceOwner::Unknown;
  Text binary;
  if (!BinaryPath(service.get(), binary)) return ServiceOwner::Unknown;
  return RunsProgram(binary.c_str(), programPath) ? ServiceOwner::Yes : ServiceOwner::No;
}

StopResult StopService(const char* serviceName, AfterStop after, RunProgress* progress) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return StopResult::CannotStop;
  ServiceHandle service(OpenServiceA(
      manager.get(), serviceName,
      SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP));
  if (!service)
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? StopResult::NotInstalled
                                                          : StopResult::CannotStop;

  SERVICE_STATUS_PROCESS running = {};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                            reinterpret_cast<BYTE*>(&running), sizeof running, &needed))
    return StopResult::CannotStop;
  if (running.dwCurrentState == SERVICE_STOPPED) return StopResult::AlreadyStopped;
  // A service reports "stopped" before its process has ended; its program
  // file stays mapped until then, so the process is waited for as well.
  ProcessHandle process(running.dwProcessId
                            ? OpenProcess(SYNCHRONIZE, FALSE, running.dwProcessId)
                            : nullptr);
  SERVICE_STATUS status = {};
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return StopResult::CannotStop;

  for (int poll = 0; poll < StatePolls; ++poll) {
    if (!QueryServiceStatus(service.get(), &status)) return StopResult::CannotStop;
    if (status.dwCurrentState == SERVICE_STOPPED) {
      // Should the deletion that follows fail, the service at least does not
      // come back with the next boot.
      if (after == AfterStop::ManualStart)
        ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                             SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
      // Bounded: a process that hangs on after its service stopped leaves its
      // file for the next press to delete.
      if (process) WaitTold(process.get(), ProcessExitMilliseconds, progress);
      return StopResult::Stopped;
    }
    WaitTold(nullptr, StatePollMilliseconds, progress);
  }
  return StopResult::CannotStop;
}

bool StartService(const char* serviceName, RunProgress* progress) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  ServiceHandle service(
      OpenServiceA(manager.get(), serviceName, SERVICE_START | SERVICE_QUERY_STATUS));
  if (!service) return false;
  if (!StartServiceA(service.get(), 0, nullptr) &&
      GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
    return false;
  // The request itself waits until the service's process has started.
  if (progress) progress->Waiting();
  SERVICE_STATUS status = {};
  for (int poll = 0; poll < StatePolls; ++poll) {
    if (!QueryServiceStatus(service.get(), &status)) return false;
    if (status.dwCurrentState == SERVICE_RUNNING) return true;
    if (status.dwCurrentState == SERVICE_STOPPED) return false;
    WaitTold(nullptr, StatePollMilliseconds, progress);
  }
  return false;
}

bool UnregisterService(const char* serviceName) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return false;
  ServiceHandle service(OpenServiceA(manager.get(), serviceName, SERVICE_ALL_ACCESS));
  if (!service) {
    // Only a service that is not there counts as deleted; one that exists but
    // cannot be opened is still installed.
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
  }
  return DeleteService(service.get()) != FALSE;
}

void RemoveServiceShortcuts(const PackageDirectory& directory, const char* serviceName) {
  // Without a start-menu folder there is nothing of ours to delete; a bare
  // file name would name a file in the current folder.
  if (directory.StartMenuFolder.empty()) return;
  for (ServiceCommand command : {ServiceCommand::Start, ServiceCommand::Stop}) {
    Text fileName;
    if (!ServiceShortcutName(serviceName, command, fileName))
      LogErrorF("Datei NICHT gelöscht: %s", serviceName);
    if (!DeleteFileIn(directory.StartMenuFolder.c_str(), fileName.c_str(),
                      DeleteReport::ReportFailures))
      throw AbortException{};  // the file layer has logged the path
  }
}

void RemoveService(const PackageDirectory& directory, const char* serviceName,
                   const char* programPath, RunProgress* progress) {
  switch (ServiceRuns(serviceName, programPath)) {
    case ServiceOwner::Missing:
      // Gone already, by an earlier run that stopped short or by someone
      // else: removed as far as the service manager goes.
      break;
    case ServiceOwner::No:
      LogMessageF("Der Dienst %s gehört zu einem anderen Programm und bleibt", serviceName);
      break;
    case ServiceOwner::Unknown:
      LogErrorF("Der Dienst %s konnte nicht gestoppt werden", serviceName);
    case ServiceOwner::Yes: {
      StopResult stop = StopService(serviceName, AfterStop::ManualStart, progress);
      if (stop == StopResult::CannotStop)
        LogErrorF("Der Dienst %s konnte nicht gestoppt werden", serviceName);
      if (stop == StopResult::Stopped) LogMessageF("Der Dienst %s wurde gestoppt", serviceName);
      if (!UnregisterService(serviceName))
        LogErrorF("Der Dienst %s konnte nicht gelöscht werden", serviceName);
      LogMessageF("Der Dienst %s wurde gelöscht", serviceName);
      break;
    }
  }
  if (directory.startMenuLinks) RemoveServiceShortcuts(directory, serviceName);
}
