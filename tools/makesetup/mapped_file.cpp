/*
 * Keeps a source file's bytes in memory only while they are needed. Open records path, size and
 * time; Map then points data at a heap copy or a platform mapping. Unmap drops the bytes but keeps
 * the size, so Map can follow again.
 */
#include "mapped_file.h"

#include <utility>

#include "files/disk_file.h"
#include "tool_log.h"

MappedFile::~MappedFile() { Close(); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    path = std::move(other.path);
    copy = std::move(other.copy);
    // Leaves other without data, so its destructor does not unmap what this object now owns.
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
    time = std::exchange(other.time, 0);
  }
  return *this;
}

void MappedFile::Open(const std::string& path) {
  Close();
  this->path = path;
  // Opening, size and time through the file layer, so a missing or unreadable
  // file gets the same message as everywhere else.
  {
    DiskFile file;
    file.SetName(path.c_str());
    file.Open(OpenMode::ReadShared);
    size = file.GetSize();
    file.GetTime(&time);
    file.Close();
  }
  if (size > 0xFFFFFFFFull)
    Fail(ErrorPlace() + path + ": 4 GiB or larger, but a package holds files below 4 GiB");
}

void MappedFile::Map() {
  if (data || size == 0) return;
  if (size >= SmallFileSize) {
    data = Map(path, size);
    return;
  }
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::ReadShared);
  if (file.GetSize() != size) Fail(ErrorPlace() + path + ": changed while the installer was built");
  copy.reset(new std::uint8_t[size]);
  file.ReadExact(copy.get(), std::uint32_t(size));
  file.Close();
  data = copy.get();
}

void MappedFile::Unmap() {
  // For a small file data points into copy, so copy is tested first: only a mapping's address may
  // reach the platform's Unmap.
  if (copy)
    copy.reset();
  else if (data)
    Unmap(data, size);
  data = nullptr;
}

void MappedFile::Release(std::uint64_t offset, std::uint64_t count) const {
  if (!data || copy || count == 0) return;
  // Whole pages only: the pages at the ends may hold bytes of neighbours.
  const std::uint64_t page = PageSize();
  std::uint64_t begin = (offset + page - 1) / page * page;
  // No neighbour follows the file's last bytes, so there the end rounds up. With 4096-byte pages
  // and size 10000, bytes 5000 to 10000 discard 8192 to 12288; bytes 0 to 5000 discard 0 to 4096.
  std::uint64_t end = offset + count == size ? (size + page - 1) / page * page
                                             : (offset + count) / page * page;
  if (end > begin) Discard(data + begin, end - begin);
}

void MappedFile::Close() {
  Unmap();
  size = 0;
}
