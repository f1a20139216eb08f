#include "base/windows_api.h"
#include "files/platform_file.h"

namespace {

HANDLE ToHandle(PlatformHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

PlatformHandle PlatformOpen(const char* name, OpenMode mode) {
  HANDLE handle;
  if (mode == OpenMode::ReadShared) {
    handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    // Failure is ignored: the file may not exist yet.
    SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
    handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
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
