// A source file for makesetup build, mapped read-only instead of read into
// the heap: a package may carry files of gigabytes, and the compressor reads
// each piece of them once. The mapping's pages of a piece are given back once
// the piece is compressed (Release), so resident memory stays bounded however
// big the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
  MappedFile& operator=(MappedFile&& other) noexcept;

  // Opens and maps path; errors are reported through the file layer (with the
  // error place set by the caller) or as a ToolError, both ending the build.
  // A file of 4 GiB or more is refused: an entry's size is 32 bits.
  void Open(const std::string& path);

  const std::uint8_t* Data() const { return data; }
  std::uint64_t Size() const { return size; }
  std::uint64_t Time() const { return time; }  // last-write time as FILETIME

  // Tells the system that bytes [offset, offset + count) are not needed again
  // (they stay in the page cache, not in this process).
  void Release(std::uint64_t offset, std::uint64_t count) const;
  void Close();

 private:
  std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t time = 0;
};
