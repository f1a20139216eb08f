// Files of the file layer: DiskFile, a file with a tracked 64-bit position whose
// every failure is logged with the file's path and aborts the operation in
// progress, and BufferedReader, which reads a file, or a block of memory,
// through a 32 KiB buffer. The package reader, the inflater and the PNG decoder
// read through BufferedReader; one platform read serves many small reads.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text.h"
#include "files/platform_file.h"

class DiskFile {
 public:
  DiskFile() = default;
  virtual ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // Virtual operations, in slot order.
  virtual void Close();
  // Closes the file, then logs the format with the file's name and aborts.
  [[noreturn]] virtual void Fail(const char* format);
  virtual void ReadExact(void* buffer, std::uint32_t count);
  virtual void Seek(std::uint64_t position);
  virtual void Write(const void* buffer, std::uint32_t count);

  // Stores the path that Open opens and that every message names. A path that
  // does not fit the name buffer is kept cut for the messages and cannot be
  // opened.
  void SetName(const char* path);
  void Open(OpenMode mode);
  void InitUnopened();
  // Reads up to count bytes; fewer at the end of the file, 0 past it.
  std::uint32_t Read(void* buffer, std::uint32_t count);
  std::uint64_t GetSize();
  void GetTime(std::uint64_t* time);
  void SetTime(std::uint64_t time);

  bool IsOpen() const { return handle != 0; }
  const char* Name() const { return name.c_str(); }
  std::uint64_t Position() const { return position; }

 protected:
  PlatformHandle handle = 0;
  std::uint64_t position = 0;
  Text name;
  bool nameTooLong = false;
};

enum class ReaderSource : std::uint8_t { None = 0, MemorySource = 1, FileSource = 2 };

class BufferedReader : public DiskFile {
 public:
  static constexpr std::int32_t BufferSize = 32768;

  BufferedReader() = default;
  ~BufferedReader() override;

  void Close() override;
  void ReadExact(void* buffer, std::uint32_t count) override;
  void Seek(std::uint64_t position) override;

  // Opens the file for shared reading and fills the buffer.
  void OpenBufferedFile(const char* path);
  // Reads from the caller's block; it is neither copied nor freed, and the
  // name is used only in messages.
  void OpenMemory(const char* name, const void* data, std::uint32_t size);
  // Returns the number of bytes delivered.
  std::uint32_t Read(void* destination, std::uint32_t count);

  ReaderSource Source() const { return source; }

 protected:
  const std::uint8_t* buffer = nullptr;
  std::int32_t length = 0;
  std::int32_t offset = 0;
  ReaderSource source = ReaderSource::None;

 private:
  std::unique_ptr<std::uint8_t[]> owned;
  std::uint32_t ownedSize = 0;
};
