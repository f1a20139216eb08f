// Services through the service control manager.
#include "base/windows_api.h"

#include <aclapi.h>

#include <memory>

#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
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

constexpr int StopPolls = 50;
constexpr DWORD StopPollMilliseconds = 200;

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

bool RegisterService(const char* programPath, const char* serviceName) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return false;

  // Quoted, so that a path with spaces names this program and no other.
  Text command;
  Text displayName;
  if (!command.Set("\"") || !command.Append(programPath) || !command.Append("\"") ||
      !displayName.Set(serviceName) || !displayName.Append(" Service"))
    return false;

  ServiceHandle service(CreateServiceA(
      manager.get(), serviceName, displayName.c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(),
      "", nullptr, "", "LocalSystem", nullptr));
  if (!service) {
    // An update installs over its own service: that one stays as it is.
    return GetLastError() == ERROR_SERVICE_EXISTS;
  }
  return AllowUsersToControl(service.get());
}

StopResult StopService(const char* serviceName) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return StopResult::CannotStop;
  ServiceHandle service(OpenServiceA(
      manager.get(), serviceName,
      SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG | SERVICE_QUERY_STATUS | SERVICE_STOP));
  if (!service) return StopResult::CannotStop;

  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.get(), &status)) return StopResult::CannotStop;
  if (status.dwCurrentState == SERVICE_STOPPED) return StopResult::AlreadyStopped;
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return StopResult::CannotStop;

  for (int poll = 0; poll < StopPolls; ++poll) {
    if (!QueryServiceStatus(service.get(), &status)) return StopResult::CannotStop;
    if (status.dwCurrentState == SERVICE_STOPPED) {
      // Should the deletion that follows fail, the service at least does not
      // come back with the next boot.
      ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                           SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
      return StopResult::Stopped;
    }
    Sleep(StopPollMilliseconds);
  }
  return StopResult::CannotStop;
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

void RemoveService(const PackageDirectory& directory, const char* serviceName) {
  if (StopService(serviceName) == StopResult::CannotStop)
    LogErrorF("Der Dienst %s konnte nicht gestoppt werden", serviceName);
  if (!UnregisterService(serviceName))
    LogErrorF("Der Dienst %s konnte nicht gelöscht werden", serviceName);
  if (directory.startMenuLinks) RemoveServiceShortcuts(directory, serviceName);
}
