// Folder access lists read through the platform and weighed with its own
// access check.
#include "base/windows_api.h"
#include "system/folder_access.h"

#include <aclapi.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/text.h"
#include "files/paths.h"

const std::uint32_t FolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                        DELETE | WRITE_DAC | WRITE_OWNER;
const std::uint32_t ParentChangeRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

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

namespace {

// What a standard user may do in the program files folder: the platform
// protects its own programs with that, so only more than that counts.
// (A platform that keeps no access lists on folders, as Wine, reads the
// same list back everywhere, and so treats every folder alike.)
std::uint32_t RightsInProgramFiles() {
  Text reference;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::uint32_t allowed = 0;
  if (ProgramFilesFolder("%ProgramFiles%", reference) && FolderDescriptor(reference.c_str(), descriptor)) {
    allowed = StandardUserWriteRights(descriptor);
    LocalFree(descriptor);
  }
  return allowed;
}

// Whether a standard user may do something of rights in folder that it may
// not do in the program files folder (allowedThere); true when the folder's
// list cannot be read.
bool MoreThanThere(const char* folder, std::uint32_t rights, std::uint32_t allowedThere) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!FolderDescriptor(folder, descriptor)) return true;
  std::uint32_t granted = StandardUserWriteRights(descriptor) & rights;
  LocalFree(descriptor);
  return (granted & ~allowedThere) != 0;
}

// The length of the volume root that begins path, its backslash included
// ("C:\", "\\SERVER\SHARE\"); 0 when path begins with none.
std::size_t RootLength(const Text& path) {
  const char* chars = path.c_str();
  if (path.size() >= 3 && chars[1] == ':' && chars[2] == '\\') return 3;
  if (path.size() < 3 || chars[0] != '\\' || chars[1] != '\\') return 0;
  const char* share = std::strchr(chars + 2, '\\');
  if (!share) return 0;
  const char* end = std::strchr(share + 1, '\\');
  return end ? std::size_t(end - chars) + 1 : 0;
}

}  // namespace

bool OpenToStandardUsers(const char* folder) {
  return MoreThanThere(folder, FolderWriteRights, RightsInProgramFiles());
}

bool FoldersAbove(const char* folder, std::vector<Text>& parents) {
  parents.clear();
  Text path;
  if (!NormalFolder(folder, path)) return false;
  std::size_t root = RootLength(path);
  if (root == 0) return false;
  const bool inProgramFiles = InProgramFiles(path.c_str());
  while (path.size() > root) {
    // Cut the last name and the backslash before it; the root keeps its own.
    std::size_t cut = path.size();
    while (cut > root && path.c_str()[cut - 1] != '\\') --cut;
    path.data()[cut > root ? cut - 1 : root] = 0;
    // The program files folder's own parents are the system's to set.
    if (inProgramFiles && !InProgramFiles(path.c_str())) break;
    parents.push_back(path);
  }
  return true;
}

bool ParentOpenToStandardUsers(const char* folder, Text& open) {
  open.clear();
  std::vector<Text> parents;
  if (!FoldersAbove(folder, parents)) {
    open.Set(folder);
    return true;
  }
  const std::uint32_t allowedThere = RightsInProgramFiles();
  for (const Text& parent : parents) {
    if (MoreThanThere(parent.c_str(), ParentChangeRights, allowedThere)) {
      open = parent;
      return true;
    }
  }
  return false;
}
