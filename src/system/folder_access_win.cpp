// Folder access lists read through the platform and weighed with its own
// access check.
#include "base/windows_api.h"
#include "system/folder_access.h"

#include <aclapi.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/text.h"
#include "files/file_search.h"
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

namespace {

// Enables the privileges that let an administrator take over, read and
// reset what another account owns and closed to it, for as long as it
// lives; what was enabled before stays.
class OwnershipPrivileges {
 public:
  OwnershipPrivileges() {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      token = nullptr;
      return;
    }
    Privileges wanted = {Count, {}};
    const char* names[Count] = {"SeTakeOwnershipPrivilege", "SeRestorePrivilege", "SeBackupPrivilege"};
    for (DWORD i = 0; i < Count; ++i) {
      if (!LookupPrivilegeValueA(nullptr, names[i], &wanted.privileges[i].Luid)) return;
      wanted.privileges[i].Attributes = SE_PRIVILEGE_ENABLED;
    }
    DWORD size = sizeof before;
    adjusted = AdjustTokenPrivileges(token, FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted),
                                     sizeof before, reinterpret_cast<TOKEN_PRIVILEGES*>(&before), &size) != 0;
  }
  ~OwnershipPrivileges() {
    if (adjusted)
      AdjustTokenPrivileges(token, FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&before), 0, nullptr, nullptr);
    if (token) CloseHandle(token);
  }
  OwnershipPrivileges(const OwnershipPrivileges&) = delete;
  OwnershipPrivileges& operator=(const OwnershipPrivileges&) = delete;

 private:
  static constexpr DWORD Count = 3;
  struct Privileges {
    DWORD count;
    LUID_AND_ATTRIBUTES privileges[Count];
  };
  HANDLE token = nullptr;
  bool adjusted = false;
  Privileges before = {};
};

// The owner, group and list of the protected folder descriptor.
struct ProtectedParts {
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL list = nullptr;
  bool Read() {
    PSECURITY_DESCRIPTOR descriptor = AdministratorsOnlyDescriptor();
    BOOL present = FALSE, defaulted = FALSE;
    return descriptor && GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner &&
           GetSecurityDescriptorGroup(descriptor, &group, &defaulted) && group &&
           GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present && list;
  }
};

bool SetOwner(const char* path, const ProtectedParts& parts) {
  return SetNamedSecurityInfoA(const_cast<char*>(path), SE_FILE_OBJECT,
                               OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, parts.owner,
                               parts.group, nullptr, nullptr) == ERROR_SUCCESS;
}

bool SetList(const char* path, PACL list, SECURITY_INFORMATION kind) {
  return SetNamedSecurityInfoA(const_cast<char*>(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | kind,
                               nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
}

// An entry of a folder opened as itself and held so that nobody can delete,
// rename or replace it while its security is set by name.
class PinnedEntry {
 public:
  explicit PinnedEntry(const char* path)
      : handle(CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr)) {}
  ~PinnedEntry() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  PinnedEntry(const PinnedEntry&) = delete;
  PinnedEntry& operator=(const PinnedEntry&) = delete;

  bool Opened() const { return handle != INVALID_HANDLE_VALUE; }
  // Only a plain file or folder that has no other name is reset: a link, or
  // a second name of a file elsewhere, would carry the change to something
  // outside the folder.
  bool OnlyHere() const {
    FILE_BASIC_INFO basic = {};
    FILE_STANDARD_INFO standard = {};
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
           GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
           !(basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (standard.Directory || standard.NumberOfLinks <= 1);
  }

 private:
  HANDLE handle;
};

// Everything inside folder, each folder before what it holds: owned by the
// administrators, with no entries of its own, so that it has only what it
// inherits. A folder is closed to users before its entries are listed, and
// each entry is held while it is reset, so that nobody can put a link in
// its place meanwhile; links and files with other names are left as they are.
bool ResetInside(const char* folder, const ProtectedParts& parts, PACL empty) {
  FileSearch search;
  FindResult found = FindFirst(search, folder);
  if (found == FindResult::CannotOpen) return false;
  if (found == FindResult::NoEntry) return true;
  bool done = true;
  do {
    if (search.IsLink()) continue;
    Text path;
    if (!JoinPath(folder, search.Name(), path)) {
      done = false;
      continue;
    }
    PinnedEntry entry(path.c_str());
    if (!entry.Opened()) {
      done = false;
      continue;
    }
    if (!entry.OnlyHere()) continue;
    bool reset = SetOwner(path.c_str(), parts) &&
                 SetList(path.c_str(), empty, UNPROTECTED_DACL_SECURITY_INFORMATION);
    if (reset && (search.Attributes() & FILE_ATTRIBUTE_DIRECTORY))
      reset = ResetInside(path.c_str(), parts, empty);
    done = done && reset;
  } while (FindNext(search));
  return done;
}

}  // namespace

bool ProtectFolder(const char* folder) {
  ProtectedParts parts;
  if (!parts.Read()) return false;
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
  OwnershipPrivileges privileges;
  // The folder's own list first, so that users can change nothing in it
  // while what is inside is reset; it is set once more at the end, which
  // carries its inherited entries to everything inside (the first time the
  // platform may have met entries still closed to the administrators).
  if (!SetOwner(folder, parts)) return false;
  SetList(folder, parts.list, PROTECTED_DACL_SECURITY_INFORMATION);
  bool inside = ResetInside(folder, parts, &empty);
  return SetList(folder, parts.list, PROTECTED_DACL_SECURITY_INFORMATION) && inside;
}
