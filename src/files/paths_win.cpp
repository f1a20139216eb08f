// Folder and file operations on the platform's ANSI calls. The error that
// decides an outcome is read right after the call that failed.
#include <cstring>
#include <string>

#include "base/windows_api.h"

#include <sddl.h>

#include "files/file_search.h"
#include "files/log.h"
#include "files/paths.h"
#include "files/platform_file.h"
#include "files/transfer_buffer.h"

namespace {

constexpr const char* FolderCreated = "Verzeichnis kreiert: %s";
constexpr const char* FolderNotCreated = "Verzeichnis NICHT kreiert: %s";
constexpr const char* FolderIsLink = "Verzeichnis ist ein Verweis auf ein anderes Verzeichnis: %s";
constexpr const char* FolderRemoved = "Verzeichnis gelöscht: %s";
constexpr const char* FolderNotRemoved = "Verzeichnis NICHT gelöscht: %s";
constexpr const char* FileNotDeleted = "Datei NICHT gelöscht: %s";
constexpr const char* FileIsLink = "Datei ist ein Verweis auf eine andere Datei: %s";
constexpr const char* FileRenamed = "Datei umbenannt: %s ->-> %s";
constexpr const char* FileNotRenamed = "Datei nicht umbenannt: %s";

bool FitsPathBuffer(const char* path) { return std::strlen(path) < TextCapacity; }

// The joined text for a failure line when the joined path is too long for a
// path buffer; the log cuts it to its own line length.
std::string JoinedForMessage(const char* folder, const char* name) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '\\' && name[0] != '\\') joined += '\\';
  return joined + name;
}

bool IsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One step of the parent walk. A prefix that exists already (error 183), that
// the platform refuses to create because it is a drive root (error 5), or that
// is a folder whatever the platform answers, is no reason to stop.
bool CreateWalkStep(const char* prefix, SECURITY_ATTRIBUTES* security) {
  if (CreateDirectoryA(prefix, security)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return true;
  return IsFolder(prefix);
}

bool CreateWithParents(const char* path, SECURITY_ATTRIBUTES* security) {
  Text prefix;
  if (!prefix.Set(path)) return false;
  char* chars = prefix.data();
  std::size_t length = prefix.size();
  for (std::size_t i = 1; i < length; ++i) {
    // "\\server\share" and doubled backslashes give empty or
    // backslash-ended prefixes; there is nothing to create for those.
    if (chars[i] != '\\' || chars[i - 1] == '\\') continue;
    chars[i] = 0;
    bool created = CreateWalkStep(chars, security);
    chars[i] = '\\';
    if (!created) return false;
  }
  return CreateWalkStep(path, security) && IsFolder(path);
}

// Removes a junction or symbolic link found inside a folder as the link
// itself. Its target is never entered and its attributes are not touched:
// clearing them would act on the target.
bool RemoveLink(const char* path, bool isFolder) {
  return isFolder ? RemoveDirectoryA(path) != 0 : DeleteFileA(path) != 0;
}

// Whether what stands at path, whose attributes carry a reparse point, is a
// link: a reparse point whose tag names another place (a junction, a
// symbolic link). Other reparse points hold their own data where they are
// (a cloud file's placeholder folder, as a synchronised desktop has, or a
// deduplicated file). A tag that cannot be read, or is none (Wine reports
// 0 for a Unix symbolic link), counts as a link.
bool ReparsePointIsLink(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0);
}

bool IsLinkPath(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Empties the folder; false at the first entry that cannot be removed.
bool RemoveContents(const char* path) {
  FileSearch search;
  if (FindFirst(search, path) != FindResult::HasEntry) return true;
  do {
    bool removed;
    if (search.IsLink()) {
      Text entry;
      removed = JoinPath(path, search.Name(), entry) && RemoveLink(entry.c_str(), search.isFolder);
    } else if (search.isFolder) {
      removed = RemoveFolderIn(path, search.Name(), OnSuccess::Silent);
    } else {
      removed = DeleteFileIn(path, search.Name(), DeleteReport::ReportNothing);
    }
    if (!removed) return false;  // the search record closes the search
  } while (FindNext(search));
  return true;
}

// The platform's final path of a handle, without the \\?\ it puts first.
bool FinalPathOf(HANDLE handle, std::string& path) {
  char buffer[MAX_PATH * 2 + 8];
  DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer) return false;
  path.assign(buffer, length);
  if (path.rfind("\\\\?\\UNC\\", 0) == 0)
    path = "\\\\" + path.substr(8);
  else if (path.rfind("\\\\?\\", 0) == 0)
    path = path.substr(4);
  return true;
}


// Whether the platform's final path of the open handle is path's folder (as
// the platform resolves it) followed by path's own name: a link that the
// platform does not report as a reparse point (Wine shows Unix symbolic links
// to files as plain files) ends elsewhere.
bool EndsAtName(HANDLE handle, const char* path) {
  char full[MAX_PATH * 2 + 8];
  DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return false;
  const char* name = std::strrchr(full, '\\');
  if (!name) return false;
  // The handle ends at the very path asked for: nothing on the way led
  // elsewhere. Only a path the platform spells otherwise (a folder reached
  // through a link, a short name) needs the folder's own final path.
  std::string fileFinal;
  if (!FinalPathOf(handle, fileFinal)) return false;
  if (SameText(full, fileFinal.c_str())) return true;
  std::string folderPath(full, std::size_t(name - full));
  if (folderPath.size() == 2 && folderPath[1] == ':') folderPath += '\\';
  HANDLE folder = CreateFileA(folderPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::string folderFinal;
  bool known = FinalPathOf(folder, folderFinal);
  CloseHandle(folder);
  if (!known) return false;
  if (folderFinal.empty() || folderFinal.back() != '\\') folderFinal += '\\';
  return SameText((folderFinal + (name + 1)).c_str(), fileFinal.c_str());
}

enum class Deletion { Done, Link, Failed };

bool SetDeleteDisposition(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFileA = TRUE;  // DeleteFile, renamed by the ANSI macro
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Deletes the file of that name and never what a link there leads to. The
// name is opened as itself (a symbolic link or junction as the link) and
// deleted through that handle, so on Windows a link goes as the link. A name
// whose handle still ends elsewhere is a link the platform follows anyway
// (Wine deletes a Unix link's target): it is left alone. A second hard link
// is only a name, and deleting it leaves the other names' data. A missing
// file or path counts as done.
Deletion DeleteAsItself(const char* path) {
  HANDLE handle = CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Deletion::Done
                                                                          : Deletion::Failed;
  }
  Deletion result = Deletion::Failed;
  FILE_BASIC_INFO information;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information) ||
      (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    result = Deletion::Failed;
  } else if (!EndsAtName(handle, path)) {
    result = Deletion::Link;
  } else if (SetDeleteDisposition(handle)) {
    result = Deletion::Done;
  } else if (information.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    // A read-only file goes too: its attributes are cleared through the
    // handle, which is the file itself and not a link's target.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) &&
        SetDeleteDisposition(handle))
      result = Deletion::Done;
  }
  CloseHandle(handle);
  return result;
}

// Opens the plain file at path for reading as itself, others only reading
// it meanwhile; null when it cannot be opened, link telling whether a link
// was found at the name.
HANDLE OpenPlainForRead(const char* path, bool& link) {
  link = false;
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (OpenedAsNamed(handle, path)) return handle;
  CloseHandle(handle);
  link = true;
  return nullptr;
}

// Closes a handle on every way out.
struct ClosedAtEnd {
  HANDLE handle;
  ~ClosedAtEnd() {
    if (handle) CloseHandle(handle);
  }
};

constexpr DWORD CopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The bytes of source into target; false at the first read or write that fails.
bool CopyBytes(HANDLE source, HANDLE target, void (*served)(void*), void* context) {
  TransferBuffer buffer(256 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, buffer.get(), DWORD(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD written = 0;
    if (!WriteFile(target, buffer.get(), got, &written, nullptr) || written != got) return false;
    if (served) served(context);
  }
}

}  // namespace

CopyResult CopyPlainFile(const char* from, const char* to, void (*served)(void*), void* context) {
  Text temporary;
  if (!FitsPathBuffer(from) || !temporary.Set(to) || !temporary.Append(".part")) return CopyResult::Failed;
  if (PathExists(to)) return CopyResult::TargetExists;
  bool link = false;
  ClosedAtEnd source{OpenPlainForRead(from, link)};
  if (!source.handle) {
    if (link) LogMessageF(FileIsLink, from);
    return CopyResult::Failed;
  }
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(source.handle, FileBasicInfo, &basic, sizeof basic))
    return CopyResult::Failed;
  PlatformHandle opened = PlatformOpen(temporary.c_str(), OpenMode::CreateForWrite);
  if (!opened) return CopyResult::Failed;
  bool copied = false;
  {
    ClosedAtEnd target{reinterpret_cast<HANDLE>(opened)};
    try {
      copied = CopyBytes(source.handle, target.handle, served, context);
    } catch (const AbortException&) {
      CloseHandle(target.handle);
      target.handle = nullptr;
      DeleteFile(temporary.c_str(), DeleteReport::ReportNothing);
      throw;
    }
    // The time and the attributes last, after the final write: only the
    // last-write time is given, the other times stay the copy's own.
    FILE_BASIC_INFO copy = {};
    copy.LastWriteTime = basic.LastWriteTime;
    copy.FileAttributes = (basic.FileAttributes & CopiedAttributes) ? basic.FileAttributes & CopiedAttributes
                                                                    : FILE_ATTRIBUTE_NORMAL;
    copied = copied && SetFileInformationByHandle(target.handle, FileBasicInfo, &copy, sizeof copy);
  }
  // Without MOVEFILE_REPLACE_EXISTING: a file that came to to meanwhile stays.
  if (copied && MoveFileExA(temporary.c_str(), to, MOVEFILE_WRITE_THROUGH)) return CopyResult::Copied;
  bool exists = copied && PathExists(to);
  DeleteFile(temporary.c_str(), DeleteReport::ReportNothing);
  return exists ? CopyResult::TargetExists : CopyResult::Failed;
}

bool SameFileBytes(const char* a, const char* b) {
  bool link = false;
  ClosedAtEnd first{OpenPlainForRead(a, link)};
  ClosedAtEnd second{first.handle ? OpenPlainForRead(b, link) : nullptr};
  LARGE_INTEGER firstSize, secondSize;
  if (!second.handle || !GetFileSizeEx(first.handle, &firstSize) ||
      !GetFileSizeEx(second.handle, &secondSize) || firstSize.QuadPart != secondSize.QuadPart)
    return false;
  TransferBuffer buffer(256 * 1024);
  const DWORD half = DWORD(buffer.size() / 2);
  for (;;) {
    DWORD got = 0, gotToo = 0;
    if (!ReadFile(first.handle, buffer.get(), half, &got, nullptr) ||
        !ReadFile(second.handle, buffer.get() + half, half, &gotToo, nullptr) || got != gotToo)
      return false;
    if (got == 0) return true;
    if (std::memcmp(buffer.get(), buffer.get() + half, got) != 0) return false;
  }
}

bool PathExists(const char* path) {
  return FitsPathBuffer(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void* AdministratorsOnlyDescriptor() {
  // Owner Administrators, group SYSTEM; protected list: Administrators and SYSTEM full
  // control, Users read, list and execute (0x1200A9), each for this folder,
  // its subfolders and files.
  static PSECURITY_DESCRIPTOR descriptor = [] {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &made,
            nullptr))
      made = nullptr;
    return made;
  }();
  return descriptor;
}

bool CreateFolder(const char* path, OnSuccess report, FolderAccess access) {
  if (!FitsPathBuffer(path)) {
    LogMessageF(FolderNotCreated, path);
    return false;
  }
  SECURITY_ATTRIBUTES own = {sizeof own, nullptr, FALSE};
  SECURITY_ATTRIBUTES* security = nullptr;
  if (access == FolderAccess::AdministratorsOnly) {
    // A folder that cannot get its protected list is not made at all.
    own.lpSecurityDescriptor = AdministratorsOnlyDescriptor();
    if (!own.lpSecurityDescriptor) {
      LogMessageF(FolderNotCreated, path);
      return false;
    }
    security = &own;
  }
  if (!CreateDirectoryA(path, security)) {
    DWORD error = GetLastError();
    bool created;
    if (error == ERROR_PATH_NOT_FOUND) {
      created = CreateWithParents(path, security);
    } else {
      // "Already exists" is success only when what exists is a folder: a file
      // of that name is no folder to install into. Any other refusal is a
      // failure too unless the folder is there anyway (a drive root answers
      // "access denied"); a folder that was not made is never reported made.
      // A folder that is a link (a junction or a symbolic link, which a user
      // may have put where the setup installs) is refused: the elevated setup
      // would write and delete in whatever it points to.
      DWORD attributes = GetFileAttributesA(path);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && ReparsePointIsLink(path)) {
        LogMessageF(FolderIsLink, path);
      } else if (IsFolder(path)) {
        return true;
      }
      created = false;
    }
    if (!created) {
      LogMessageF(FolderNotCreated, path);
      return false;
    }
  }
  if (report == OnSuccess::Report) LogMessageF(FolderCreated, path);
  return true;
}

bool RemoveFolder(const char* path, OnSuccess report) {
  if (!FitsPathBuffer(path)) {
    LogMessageF(FolderNotRemoved, path);
    return false;
  }
  // A folder given as a link is removed as the link, like one found inside.
  bool link = IsLinkPath(path);
  if (!link) {
    if (!RemoveContents(path)) return false;
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  }
  if (!RemoveDirectoryA(path)) {
    DWORD error = GetLastError();
    // A folder that is not there (or whose parent is not) was never ours to
    // remove; that is not worth a line.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    LogMessageF(FolderNotRemoved, path);
    return false;
  }
  if (report == OnSuccess::Report) LogMessageF(FolderRemoved, path);
  return true;
}

bool RemoveFolderIn(const char* folder, const char* name, OnSuccess report) {
  Text path;
  if (!JoinPath(folder, name, path)) {
    LogMessageF(FolderNotRemoved, JoinedForMessage(folder, name).c_str());
    return false;
  }
  return RemoveFolder(path.c_str(), report);
}

bool DeleteFile(const char* path, DeleteReport report) {
  if (FitsPathBuffer(path)) {
    switch (DeleteAsItself(path)) {
      case Deletion::Done:
        return true;
      case Deletion::Link:
        if (report == DeleteReport::ReportFailures) LogMessageF(FileIsLink, path);
        break;
      case Deletion::Failed:
        break;
    }
  }
  if (report == DeleteReport::ReportFailures) LogMessageF(FileNotDeleted, path);
  return false;
}

bool DeleteFileIn(const char* folder, const char* name, DeleteReport report) {
  Text path;
  if (!JoinPath(folder, name, path)) {
    if (report == DeleteReport::ReportFailures)
      LogMessageF(FileNotDeleted, JoinedForMessage(folder, name).c_str());
    return false;
  }
  if (!NoLinkOnTheWay(folder, name, report == DeleteReport::ReportFailures)) {
    if (report == DeleteReport::ReportFailures) LogMessageF(FileNotDeleted, path.c_str());
    return false;
  }
  return DeleteFile(path.c_str(), report);
}

bool NoLinkOnTheWay(const char* folder, const char* name, bool report) {
  Text path;
  if (!JoinPath(folder, name, path)) return true;  // nothing can be opened there
  char* chars = path.data();
  // The folder itself, without a separator at its end, comes first.
  std::size_t at = std::strlen(folder);
  while (at > 0 && chars[at - 1] == '\\') --at;
  if (at == 2 && chars[1] == ':') at = 3;  // a drive's root keeps its separator
  const char* last = std::strrchr(chars + at, '\\');
  std::size_t end = last ? std::size_t(last - chars) : at;
  while (true) {
    char kept = chars[at];
    chars[at] = 0;
    DWORD attributes = at > 0 ? GetFileAttributesA(chars) : INVALID_FILE_ATTRIBUTES;
    bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                ReparsePointIsLink(chars);
    if (link && report) LogMessageF(FolderIsLink, chars);
    chars[at] = kept;
    if (link) return false;
    // A folder that is not there holds no link further down either.
    if (attributes == INVALID_FILE_ATTRIBUTES && at > 0) return true;
    if (at >= end) return true;
    do ++at; while (at < end && chars[at] != '\\');
  }
}

bool RenameFile(const char* folder, const char* oldName, const char* newName) {
  Text oldPath, newPath;
  if (!JoinPath(folder, oldName, oldPath)) {
    LogMessageF(FileNotRenamed, JoinedForMessage(folder, oldName).c_str());
    return false;
  }
  if (!JoinPath(folder, newName, newPath) || !MoveFileA(oldPath.c_str(), newPath.c_str())) {
    LogMessageF(FileNotRenamed, oldPath.c_str());
    return false;
  }
  LogMessageF(FileRenamed, {oldPath.c_str(), newName});
  return true;
}

bool OpenedAsNamed(void* handle, const char* path) {
  // The two small queries, not GetFileInformationByHandle, which also asks
  // for the volume's serial number (slow on some platforms, Wine).
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileStandardInfo, &standard, sizeof standard))
    return false;
  if (basic.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (standard.NumberOfLinks > 1) return false;
  return EndsAtName(static_cast<HANDLE>(handle), path);
}
