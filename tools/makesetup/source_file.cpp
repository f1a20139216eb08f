#include "source_file.h"

#include "base/text.h"
#include "files/disk_file.h"
#include "files/platform_file.h"
#include "tool_log.h"

void SourceFile::Open(const std::string& path) {
  this->path = path;
  // Opening, size and time through the file layer, so a missing or unreadable
  // file gets the same message as everywhere else.
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::ReadShared);
  size = file.GetSize();
  file.GetTime(&time);
  file.Close();
  if (size > 0xFFFFFFFFull)
    Fail(ErrorPlace() + path + ": 4 GiB or larger, but a package holds files below 4 GiB");
}

bool SourceFile::TryOpen(const std::string& path) {
  this->path = path;
  if (path.size() >= TextCapacity) return false;  // more than the file layer takes
  PlatformHandle file = PlatformOpen(path.c_str(), OpenMode::ReadShared);
  if (file == 0) return false;
  bool read = PlatformSize(file, &size) && PlatformGetTime(file, &time);
  PlatformClose(file);
  return read && size <= 0xFFFFFFFFull;
}

void SourceFile::Read(std::uint64_t offset, std::uint32_t count, std::uint8_t* buffer) const {
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::ReadShared);
  // Cut short while it is read, the file gives fewer bytes than asked for.
  bool same = file.GetSize() == size && offset + count <= size;
  if (same && count > 0) {
    file.Seek(offset);
    same = file.Read(buffer, count) == count;
  }
  file.Close();
  if (!same) Fail(path + ": changed while the installer was built");
}
