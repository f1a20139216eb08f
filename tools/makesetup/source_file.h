// A source file of makesetup build. The build reads each file piece by piece
// into buffers of its own, never whole: a package may carry files of
// gigabytes, and memory must stay bounded whatever their size. Every read
// opens the file again and checks that it still has the size it had when it
// was opened, so a file that another program cuts short, extends or replaces
// with one of another size while the installer is built is refused with its
// name instead of giving a package of mixed bytes (a mapping would fault the
// process on the pages past a new end instead).
#pragma once

#include <cstdint>
#include <string>

class SourceFile {
 public:
  // Opens path for its size and time. Errors are reported through the file
  // layer (with the error place set by the caller) or as a ToolError, both
  // ending the build. A file of 4 GiB or more is refused: an entry's size is
  // 32 bits.
  void Open(const std::string& path);
  // Open without a word: false where Open would fail (and then tells why).
  // A build of tens of thousands of small files opens them on every core.
  bool TryOpen(const std::string& path);

  // Reads count bytes at offset (within Size()) into buffer. May run on
  // several threads at once. A file whose size is no longer the one Open
  // found is refused as changed while the installer was built.
  void Read(std::uint64_t offset, std::uint32_t count, std::uint8_t* buffer) const;

  const std::string& Path() const { return path; }
  std::uint64_t Size() const { return size; }
  std::uint64_t Time() const { return time; }  // last-write time as FILETIME

 private:
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t time = 0;
};
