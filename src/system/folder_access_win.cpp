// Folder access lists read through the platform and weighed with its own
// access check.
#include "base/windows_api.h"
#include "system/folder_access.h"

#include <aclapi.h>

#include <cstring>
#include <initializer_list>

#include "base/text.h"
#include "files/paths.h"

const std::uint32_t FolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                        DELETE | WRITE_DAC | WRITE_OWNER;

namespace {

// The program files folders that are set, expanded; those a system does not
// have stay unexpanded and are left out.
bool ProgramFilesFolder(const char* variable, Text& folder) {
  DWORD needed = ExpandEnvironmentStringsA(variable, folder.data(), DWORD(folder.capacity()));
  if (needed == 0 || needed > folder.capacity() || folder.c_str()[0] == '%') {
    folder.clear();
    return false;
  }
  return true;
}

// This process's token as a standard user's: Administrators for deny only,
// no privileges, ready for an access check. Null when the platform refuses.
HANDLE StandardUserToken() {
  HANDLE own = nullptr, restricted = nullptr, impersonation = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own))
    return nullptr;
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                               0, 0, 0, 0, 0, &administrators)) {
    SID_AND_ATTRIBUTES denyOnly = {administrators, 0};
    if (CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &denyOnly, 0, nullptr, 0, nullptr,
                              &restricted)) {
      if (!DuplicateToken(restricted, SecurityImpersonation, &impersonation)) impersonation = nullptr;
      CloseHandle(restricted);
    }
    FreeSid(administrators);
  }
  CloseHandle(own);
  return impersonation;
}

// The folder's owner, group and list; false when they cannot be read.
bool FolderDescriptor(const char* folder, PSECURITY_DESCRIPTOR& descriptor) {
  descriptor = nullptr;
  DWORD status = GetNamedSecurityInfoA(folder, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                           DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, nullptr, nullptr, &descriptor);
  return status == ERROR_SUCCESS && descriptor != nullptr;
}

}  // namespace

bool InProgramFiles(const char* path) {
  Text normal, folder;
  if (!NormalFolder(path, normal)) return false;
  for (const char* variable : {"%ProgramFiles%", "%ProgramFiles(x86)%", "%ProgramW6432%"}) {
    if (!ProgramFilesFolder(variable, folder) || !NormalFolder(folder.c_str(), folder)) continue;
    std::size_t length = folder.size();
    if (std::strncmp(normal.c_str(), folder.c_str(), length) == 0 &&
        (normal.c_str()[length] == 0 || normal.c_str()[length] == '\\'))
      return true;
  }
  return false;
}

std::uint32_t StandardUserWriteRights(void* descriptor) {
  HANDLE token = StandardUserToken();
  // Without a token to check with, the folder counts as open.
  if (!token) return FolderWriteRights;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges;
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  BOOL checked = AccessCheck(static_cast<PSECURITY_DESCRIPTOR>(descriptor), token, MAXIMUM_ALLOWED,
                             &mapping, &privileges, &privilegesSize, &granted, &allowed);
  CloseHandle(token);
  if (!checked) return FolderWriteRights;
  return allowed ? std::uint32_t(granted) & FolderWriteRights : 0;
}

bool OpenToStandardUsers(const char* folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!FolderDescriptor(folder, descriptor)) return true;
  std::uint32_t rights = StandardUserWriteRights(descriptor);
  LocalFree(descriptor);
  if (rights == 0) return false;
  // What a standard user may do in the program files folder is what the
  // platform itself protects its programs with; only more than that counts.
  // (A platform that keeps no access lists on folders, as Wine, reads the
  // same list back everywhere, and so treats every folder alike.)
  Text reference;
  std::uint32_t allowedThere = 0;
  if (ProgramFilesFolder("%ProgramFiles%", reference) && FolderDescriptor(reference.c_str(), descriptor)) {
    allowedThere = StandardUserWriteRights(descriptor);
    LocalFree(descriptor);
  }
  return (rights & ~allowedThere) != 0;
}
