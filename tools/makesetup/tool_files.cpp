/*
 * Moves whole files between memory and disk through DiskFile. Both functions clear errno first,
 * because ToolLog appends the system's reason for whatever value it finds there.
 */
#include "tool_files.h"

#include <cerrno>

#include "files/disk_file.h"
#include "tool_log.h"

LoadedFile LoadFile(const std::string& path) {
  errno = 0;  // the file layer's failures are reported with the system's reason
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::ReadShared);
  std::uint64_t size = file.GetSize();
  // Must precede the read: ReadExact is given a 32-bit count, which would lose the high bits of a
  // larger size.
  if (size > 0xFFFFFFFFull)
    Fail(ErrorPlace() + path + ": 4 GiB or larger, but a package holds files below 4 GiB");
  LoadedFile loaded;
  loaded.bytes.resize(std::size_t(size));
  if (size > 0) file.ReadExact(loaded.bytes.data(), std::uint32_t(size));
  file.GetTime(&loaded.time);
  file.Close();
  return loaded;
}

void SaveFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  errno = 0;
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::CreateForWrite);
  if (size > 0) file.Write(data, std::uint32_t(size));
  file.Close();
}
