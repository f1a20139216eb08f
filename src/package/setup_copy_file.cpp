#include "package/setup_copy_file.h"

#include <algorithm>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/package_directory.h"

namespace {

constexpr std::uint32_t ChunkSize = 8192;

// Copies count bytes from the source's current position.
void CopyBytes(DiskFile& source, DiskFile& target, std::uint64_t count) {
  std::uint8_t chunk[ChunkSize];
  while (count > 0) {
    std::uint32_t take = std::uint32_t(std::min<std::uint64_t>(count, ChunkSize));
    // The base class's read goes to the platform, past a reader's buffer.
    source.DiskFile::ReadExact(chunk, take);
    target.Write(chunk, take);
    count -= take;
  }
}

}  // namespace

std::uint64_t WriteSetupCopyStream(DiskFile& source, DiskFile& target) {
  std::uint64_t time = 0;
  source.GetTime(&time);
  std::uint64_t size = source.GetSize();
  if (size < TrailerSize + HeaderSize) LogError(InvalidPackageText);

  std::uint8_t trailer[TrailerSize];
  source.Seek(size - TrailerSize);
  source.DiskFile::ReadExact(trailer, TrailerSize);
  std::uint32_t offset = std::uint32_t(trailer[0]) | (std::uint32_t(trailer[1]) << 8) |
                         (std::uint32_t(trailer[2]) << 16) | (std::uint32_t(trailer[3]) << 24);
  if (std::uint64_t(offset) + HeaderSize > size - TrailerSize) LogError(InvalidPackageText);

  source.Seek(0);
  CopyBytes(source, target, offset);
  std::uint8_t header[HeaderSize];
  source.DiskFile::ReadExact(header, HeaderSize);
  header[HeaderPatch] = 0;
  ComputeHeaderCheck(header);
  target.Write(header, HeaderSize);
  CopyBytes(source, target, size - offset - HeaderSize);
  target.SetTime(time);
  return size;
}

std::uint64_t WriteSetupCopyFile(const char* sourcePath, const char* targetPath) {
  DiskFile source;
  DiskFile target;
  source.SetName(sourcePath);
  source.Open(OpenMode::ReadShared);
  target.SetName(targetPath);
  target.Open(OpenMode::CreateForWrite);
  std::uint64_t size = WriteSetupCopyStream(source, target);
  target.Close();
  source.Close();
  return size;
}
