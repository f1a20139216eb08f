// Preloaded into makesetup by a test, to change a source while a build reads
// it at a moment that the test chooses: on the CUT_ON_OPEN_COUNTth opening of
// a file whose path ends in CUT_ON_OPEN_NAME, the file is first set to
// CUT_ON_OPEN_SIZE bytes (cut short, or extended with zeros), for "gone"
// deleted, or for "rewritten" given another first byte at the same size, as
// another program could do at any time.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> openings{0};

using OpenCall = int (*)(const char*, int, ...);

void CutBeforeOpening(OpenCall real, const char* path) {
  const char* name = std::getenv("CUT_ON_OPEN_NAME");
  const char* count = std::getenv("CUT_ON_OPEN_COUNT");
  const char* size = std::getenv("CUT_ON_OPEN_SIZE");
  if (!name || !count || !size || !path) return;
  std::size_t length = std::strlen(path), nameLength = std::strlen(name);
  if (length < nameLength || std::strcmp(path + length - nameLength, name) != 0) return;
  if (++openings != std::atol(count)) return;
  if (std::strcmp(size, "gone") == 0) {
    unlink(path);
  } else if (std::strcmp(size, "rewritten") == 0) {
    int file = real(path, O_RDWR);
    unsigned char first = 0;
    if (file >= 0 && pread(file, &first, 1, 0) == 1) {
      first ^= 0xFF;
      if (pwrite(file, &first, 1, 0) != 1) first = 0;
    }
    if (file >= 0) close(file);
  } else {
    truncate(path, off_t(std::atoll(size)));
  }
}

int Forward(OpenCall real, const char* path, int flags, va_list arguments) {
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
  CutBeforeOpening(real, path);
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static OpenCall real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open"));
  va_list arguments;
  va_start(arguments, flags);
  int result = Forward(real, path, flags, arguments);
  va_end(arguments);
  return result;
}

extern "C" int open64(const char* path, int flags, ...) {
  static OpenCall real = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open64"));
  va_list arguments;
  va_start(arguments, flags);
  int result = Forward(real, path, flags, arguments);
  va_end(arguments);
  return result;
}
