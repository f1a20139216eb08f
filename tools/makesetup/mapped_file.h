// A source file for makesetup build, mapped read-only instead of read into
// the heap: a package may carry files of gigabytes, and the compressor reads
// each piece of them once. The mapping's pages of a piece are given back once
// the piece is compressed (Release), so resident memory stays bounded however
// big the file is.
//
// The rules (sizes, page rounding, errors) are in mapped_file.cpp; the
// platform's mapping calls in mapped_file_posix.cpp (mmap, madvise) and
// mapped_file_win.cpp (a file-mapping view; pages leave the working set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class MappedFile {
 public:
  static constexpr std::uint64_t SmallFileSize = 64u << 10;

  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Opens path for its size and time, without mapping it; errors are
  // reported through the file layer (with the error place set by the caller)
  // or as a ToolError, both ending the build. A file of 4 GiB or more is
  // refused: an entry's size is 32 bits.
  void Open(const std::string& path);
  // Maps the opened file (nothing to do when it is mapped or empty) and
  // unmaps it again. A package may carry tens of thousands of files, more
  // than a process may have mappings (65530 by default on Linux), so a build
  // maps each source only while it reads it. A file below SmallFileSize is
  // read into the heap instead: for the many small files of a big package a
  // mapping costs more than the copy, and unmapping it stalls every thread
  // of the process. A file whose size is no longer the one Open found is
  // refused: it changed while the installer was built.
  void Map();
  void Unmap();

  // The bytes while the file is mapped, else nullptr.
  const std::uint8_t* Data() const { return data; }
  std::uint64_t Size() const { return size; }
  std::uint64_t Time() const { return time; }  // last-write time as FILETIME

  // Tells the system that bytes [offset, offset + count) are not needed again
  // (they stay in the page cache, not in this process).
  void Release(std::uint64_t offset, std::uint64_t count) const;
  void Close();

 private:
  // The platform's part: maps size (> 0) bytes of path read-only or fails
  // with the reason (also when the file has another size now); unmaps; takes
  // whole pages [begin, begin + count) out of the process; the page size.
  static std::uint8_t* Map(const std::string& path, std::uint64_t size);
  static void Unmap(std::uint8_t* data, std::uint64_t size);
  static void Discard(std::uint8_t* begin, std::uint64_t count);
  static std::uint64_t PageSize();

  std::string path;
  std::unique_ptr<std::uint8_t[]> copy;  // a small file's bytes, else null
  std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t time = 0;
};
