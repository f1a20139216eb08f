#include "base/windows_api.h"
#include "files/platform_file.h"

#include "files/log.h"
#include "files/paths.h"

namespace {

HANDLE ToHandle(PlatformHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Opens the name itself, never what a link there points to; folders open
// only with folders.
HANDLE OpenAsItself(const char* name, DWORD access, DWORD disposition, DWORD folders = 0) {
  return CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | folders, nullptr);
}

// A read-only plain file at the name loses the attribute, so that it can be
// replaced. A link at the name (a symbolic link, a junction, a second hard
// link) is refused: the elevated setup writes nothing through it, and it does
// not delete it either, since on some systems (Wine) deleting a link deletes
// what it points to. False when the name cannot be written.
bool PrepareName(const char* name) {
  HANDLE handle = OpenAsItself(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool plain = OpenedAsNamed(handle, name);
  bool cleared = false;
  if (plain) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    cleared = SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
  }
  CloseHandle(handle);
  if (!plain) LogMessageF("Datei ist ein Verweis auf eine andere Datei: %s", name);
  return cleared;
}

// Write access to the plain file of that name, created when missing: a link
// is never written through, whatever the platform reports of it (see
// OpenedAsNamed). Not truncated yet.
HANDLE OpenPlainForWrite(const char* name) {
  const DWORD access = GENERIC_WRITE | FILE_WRITE_ATTRIBUTES;
  HANDLE handle = OpenAsItself(name, access, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE || !OpenedAsNamed(handle, name)) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!PrepareName(name)) return INVALID_HANDLE_VALUE;
    handle = OpenAsItself(name, access, OPEN_ALWAYS);
    if (handle != INVALID_HANDLE_VALUE && !OpenedAsNamed(handle, name)) {
      CloseHandle(handle);
      return INVALID_HANDLE_VALUE;
    }
  }
  // A read-only file that could be opened anyway (the platform may let an
  // administrator) is replaced as a plain one.
  if (handle != INVALID_HANDLE_VALUE) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  return handle;
}

}  // namespace

PlatformHandle PlatformOpen(const char* name, OpenMode mode) {
  HANDLE handle;
  if (mode == OpenMode::ReadShared) {
    handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    // The elevated setup writes into folders that a user may have prepared:
    // the file is opened as what it is, checked, and only then emptied.
    handle = OpenPlainForWrite(name);
    LARGE_INTEGER start = {};
    if (handle != INVALID_HANDLE_VALUE &&
        (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return 0;
  return reinterpret_cast<PlatformHandle>(handle);
}

void PlatformClose(PlatformHandle handle) {
  if (handle != 0) CloseHandle(ToHandle(handle));
}

bool PlatformRead(PlatformHandle handle, void* buffer, std::uint32_t count, std::uint32_t* got) {
  DWORD read = 0;
  BOOL ok = ReadFile(ToHandle(handle), buffer, count, &read, nullptr);
  *got = read;
  return ok != 0;
}

bool PlatformWrite(PlatformHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) {
  DWORD done = 0;
  BOOL ok = WriteFile(ToHandle(handle), buffer, count, &done, nullptr);
  *written = done;
  return ok != 0;
}

bool PlatformSeek(PlatformHandle handle, std::uint64_t position) {
  LONG high = LONG(position >> 32);
  SetLastError(0);
  DWORD low = SetFilePointer(ToHandle(handle), LONG(position & 0xFFFFFFFFu), &high, FILE_BEGIN);
  // All ones is a valid low half of a large offset; only with an error set is it a failure.
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

bool PlatformSize(PlatformHandle handle, std::uint64_t* size) {
  DWORD high = 0;
  SetLastError(0);
  DWORD low = GetFileSize(ToHandle(handle), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
    *size = 0;
    return false;
  }
  *size = (std::uint64_t(high) << 32) | low;
  return true;
}

bool PlatformGetTime(PlatformHandle handle, std::uint64_t* time) {
  FILETIME write = {};
  if (!GetFileTime(ToHandle(handle), nullptr, nullptr, &write)) return false;
  *time = (std::uint64_t(write.dwHighDateTime) << 32) | write.dwLowDateTime;
  return true;
}

SetTimeResult PlatformSetTime(PlatformHandle handle, std::uint64_t time) {
  FILETIME write;
  write.dwLowDateTime = DWORD(time & 0xFFFFFFFFu);
  write.dwHighDateTime = DWORD(time >> 32);
  if (SetFileTime(ToHandle(handle), nullptr, nullptr, &write)) return SetTimeResult::Done;
  return GetLastError() == ERROR_WRITE_FAULT ? SetTimeResult::WriteFault : SetTimeResult::Failed;
}
