// The mapping on Windows: one read-only view of a file-mapping object. The
// view keeps the mapping and the file open, so both handles are closed as
// soon as it exists. Pages of what was compressed leave the working set
// through VirtualUnlock, which for pages that are not locked does exactly
// that (and reports ERROR_NOT_LOCKED); they stay in the system's file cache.
#include "base/windows_api.h"
#include "mapped_file.h"
#include "tool_log.h"

namespace {

std::string Reason(DWORD error) { return "Windows error " + std::to_string(error); }

}  // namespace

std::uint8_t* MappedFile::Map(const std::string& path, std::uint64_t size) {
  // Shared as the file layer opens sources: a file that another program has
  // open for writing is still read.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(ErrorPlace() + "cannot open " + path + ": " + Reason(GetLastError()));
  LARGE_INTEGER now = {};
  if (!GetFileSizeEx(file, &now) || std::uint64_t(now.QuadPart) != size) {
    CloseHandle(file);
    Fail(ErrorPlace() + path + ": changed while the installer was built");
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!mapping) Fail(ErrorPlace() + "cannot read " + path + ": " + Reason(error));
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, SIZE_T(size));
  error = GetLastError();
  CloseHandle(mapping);
  if (!view) Fail(ErrorPlace() + "cannot read " + path + ": " + Reason(error));
  return static_cast<std::uint8_t*>(view);
}

void MappedFile::Unmap(std::uint8_t* data, std::uint64_t) { UnmapViewOfFile(data); }

void MappedFile::Discard(std::uint8_t* begin, std::uint64_t count) {
  VirtualUnlock(begin, SIZE_T(count));
}

std::uint64_t MappedFile::PageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}
