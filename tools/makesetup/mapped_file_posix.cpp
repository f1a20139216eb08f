// The mapping on POSIX systems: mmap, with the pages of what was compressed
// dropped by madvise (they stay in the page cache).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mapped_file.h"
#include "tool_log.h"

std::uint8_t* MappedFile::Map(const std::string& path, std::uint64_t size) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) Fail(ErrorPlace() + "cannot open " + path + ": " + std::strerror(errno));
  struct stat status;
  if (fstat(descriptor, &status) != 0 || std::uint64_t(status.st_size) != size) {
    ::close(descriptor);
    Fail(ErrorPlace() + path + ": changed while the installer was built");
  }
  void* mapped = mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, descriptor, 0);
  int error = errno;
  ::close(descriptor);  // the mapping keeps the file
  if (mapped == MAP_FAILED) Fail(ErrorPlace() + "cannot read " + path + ": " + std::strerror(error));
  madvise(mapped, std::size_t(size), MADV_SEQUENTIAL);
  return static_cast<std::uint8_t*>(mapped);
}

void MappedFile::Unmap(std::uint8_t* data, std::uint64_t size) { munmap(data, std::size_t(size)); }

void MappedFile::Discard(std::uint8_t* begin, std::uint64_t count) {
  madvise(begin, std::size_t(count), MADV_DONTNEED);
}

std::uint64_t MappedFile::PageSize() { return std::uint64_t(sysconf(_SC_PAGESIZE)); }
