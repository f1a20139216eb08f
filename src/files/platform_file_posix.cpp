#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "files/platform_file.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01, in FILETIME units.
constexpr std::uint64_t UnixEpochAsFileTime = 116444736000000000ull;

int ToDescriptor(PlatformHandle handle) { return int(handle) - 1; }

}  // namespace

PlatformHandle PlatformOpen(const char* name, OpenMode mode) {
  int descriptor;
  if (mode == OpenMode::ReadShared) {
    descriptor = open(name, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (descriptor >= 0 && (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))) {
      close(descriptor);
      return 0;
    }
  } else {
    // Like clearing a read-only attribute: an existing file becomes writable
    // for its owner; its other permission bits stay. It may not exist yet.
    struct stat info;
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
      chmod(name, (info.st_mode & 07777) | S_IWUSR);
    descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  // Descriptors are stored one higher so that descriptor 0 is not "no file".
  return descriptor < 0 ? 0 : PlatformHandle(descriptor) + 1;
}

void PlatformClose(PlatformHandle handle) {
  if (handle != 0) close(ToDescriptor(handle));
}

bool PlatformRead(PlatformHandle handle, void* buffer, std::uint32_t count, std::uint32_t* got) {
  std::uint32_t total = 0;
  while (total < count) {
    ssize_t n = read(ToDescriptor(handle), static_cast<char*>(buffer) + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      *got = total;
      return false;
    }
    if (n == 0) break;
    total += std::uint32_t(n);
  }
  *got = total;
  return true;
}

bool PlatformWrite(PlatformHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) {
  std::uint32_t total = 0;
  while (total < count) {
    ssize_t n = write(ToDescriptor(handle), static_cast<const char*>(buffer) + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    total += std::uint32_t(n);
  }
  *written = total;
  return total == count;
}

bool PlatformSeek(PlatformHandle handle, std::uint64_t position) {
  return lseek(ToDescriptor(handle), off_t(position), SEEK_SET) != off_t(-1);
}

bool PlatformSize(PlatformHandle handle, std::uint64_t* size) {
  struct stat info;
  if (fstat(ToDescriptor(handle), &info) != 0) {
    *size = 0;
    return false;
  }
  *size = std::uint64_t(info.st_size);
  return true;
}

bool PlatformGetTime(PlatformHandle handle, std::uint64_t* time) {
  struct stat info;
  if (fstat(ToDescriptor(handle), &info) != 0) return false;
  std::int64_t units = std::int64_t(info.st_mtim.tv_sec) * 10000000 + info.st_mtim.tv_nsec / 100;
  *time = std::uint64_t(units + std::int64_t(UnixEpochAsFileTime));
  return true;
}

SetTimeResult PlatformSetTime(PlatformHandle handle, std::uint64_t time) {
  std::int64_t units = std::int64_t(time) - std::int64_t(UnixEpochAsFileTime);
  std::int64_t seconds = units / 10000000;
  std::int64_t rest = units % 10000000;
  if (rest < 0) {
    rest += 10000000;
    seconds -= 1;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = time_t(seconds);
  times[1].tv_nsec = long(rest * 100);
  return futimens(ToDescriptor(handle), times) == 0 ? SetTimeResult::Done : SetTimeResult::Failed;
}
