#include "files/disk_file.h"

#include <algorithm>
#include <cstring>

#include "files/log.h"

// ---------------------------------------------------------------------------
// DiskFile

DiskFile::~DiskFile() { DiskFile::Close(); }

void DiskFile::Close() {
  if (handle != 0) {
    PlatformClose(handle);
    handle = 0;
  }
}

void DiskFile::Fail(const char* format) {
  Close();
  LogErrorF(format, name.c_str());
}

void DiskFile::SetName(const char* path) {
  nameTooLong = !name.Set(path);
  if (nameTooLong) {
    std::memcpy(name.data(), path, TextCapacity - 1);
    name.data()[TextCapacity - 1] = 0;
  }
}

void DiskFile::Open(OpenMode mode) {
  DiskFile::Close();  // a reopened object must not leak the handle it held
  position = 0;
  handle = nameTooLong ? 0 : PlatformOpen(name.c_str(), mode);
  if (handle == 0) Fail("Fehler beim Öffnen der Datei: %s");
}

void DiskFile::InitUnopened() {
  handle = 0;
  position = 0;
}

std::uint32_t DiskFile::Read(void* buffer, std::uint32_t count) {
  std::uint32_t got = 0;
  if (handle == 0 || !PlatformRead(handle, buffer, count, &got)) Fail("Lesefehler in der Datei: %s");
  position += got;
  return got;
}

std::uint64_t DiskFile::GetSize() {
  if (handle == 0) return 0;
  std::uint64_t size = 0;
  if (!PlatformSize(handle, &size)) Fail("Fehler beim lesen der Dateigrösse von: %s");
  return size;
}

void DiskFile::GetTime(std::uint64_t* time) {
  *time = 0;
  if (handle == 0) return;
  if (!PlatformGetTime(handle, time)) Fail("Fehler beim lesen der Dateizeit von: %s");
}

void DiskFile::SetTime(std::uint64_t time) {
  // A write fault here is ignored: some network and removable drives report it
  // although the data is written.
  if (handle == 0 || PlatformSetTime(handle, time) == SetTimeResult::Failed)
    Fail("Fehler beim setzen der Dateizeit: %s");
}

void DiskFile::ReadExact(void* buffer, std::uint32_t count) {
  std::uint32_t got = 0;
  if (handle == 0 || !PlatformRead(handle, buffer, count, &got) || got != count)
    Fail("Lesefehler in der Datei: %s");
  position += count;
}

void DiskFile::Seek(std::uint64_t target) {
  if (target == position) return;
  if (handle == 0 || !PlatformSeek(handle, target)) Fail("Fehler beim positionieren in der Datei: %s");
  position = target;
}

void DiskFile::Write(const void* buffer, std::uint32_t count) {
  std::uint32_t written = 0;
  if (handle == 0 || !PlatformWrite(handle, buffer, count, &written) || written != count)
    Fail("Fehler beim schreiben der Datei: %s");
  position += count;
}

// ---------------------------------------------------------------------------
// BufferedReader

BufferedReader::~BufferedReader() { BufferedReader::Close(); }

void BufferedReader::Close() {
  DiskFile::Close();
  owned.reset();
  ownedSize = 0;
  buffer = nullptr;
  length = 0;
  offset = 0;
  source = ReaderSource::None;
}

void BufferedReader::OpenBufferedFile(const char* path) {
  owned = std::make_unique<std::uint8_t[]>(BufferSize);
  ownedSize = BufferSize;
  buffer = owned.get();
  length = 0;
  offset = 0;
  source = ReaderSource::FileSource;
  SetName(path);
  Open(OpenMode::ReadShared);
  length = std::int32_t(DiskFile::Read(owned.get(), BufferSize));
}

void BufferedReader::OpenMemory(const char* memoryName, const void* data, std::uint32_t size) {
  Close();
  InitUnopened();
  owned.reset();
  ownedSize = 0;
  SetName(memoryName);
  buffer = static_cast<const std::uint8_t*>(data);
  length = std::int32_t(std::min<std::uint32_t>(size, 0x7FFFFFFF));
  offset = 0;
  source = ReaderSource::MemorySource;
}

std::uint32_t BufferedReader::Read(void* destination, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  std::uint32_t available = std::uint32_t(length - offset);
  if (count <= available) {
    if (count > 0) std::memcpy(out, buffer + offset, count);
    offset += std::int32_t(count);
    return count;
  }
  if (available > 0) std::memcpy(out, buffer + offset, available);
  out += available;
  count -= available;
  std::uint32_t copied = available;
  if (source != ReaderSource::FileSource) {
    offset = length;
    return copied;
  }
  offset = 0;
  // A request larger than the buffer gets a buffer of its size, so that it
  // takes one platform read.
  if (count > ownedSize) {
    // length is a signed 32-bit count; a larger request is served in part.
    std::uint32_t size = std::min<std::uint32_t>(std::max<std::uint32_t>(BufferSize, count),
                                                 0x7FFFFFFF);
    owned = std::make_unique<std::uint8_t[]>(size);
    ownedSize = size;
  }
  // The refill asks for the whole buffer, not for the length of the last fill:
  // after a short read at the end of the file and a Seek back, a refill of
  // that short length would make every later read one platform call.
  buffer = owned.get();
  length = std::int32_t(DiskFile::Read(owned.get(), ownedSize));
  std::uint32_t take = std::min<std::uint32_t>(count, std::uint32_t(length));
  std::memcpy(out, buffer, take);
  offset = std::int32_t(take);
  return copied + take;
}

void BufferedReader::ReadExact(void* destination, std::uint32_t count) {
  if (Read(destination, count) < count) Fail("Lesefehler in der Datei: %s");
}

void BufferedReader::Seek(std::uint64_t target) {
  if (source == ReaderSource::MemorySource) {
    if (target >= std::uint64_t(length)) Fail("Fehler beim positionieren in der Datei: %s");
    offset = std::int32_t(target);
    position = target;
    return;
  }
  DiskFile::Seek(target);
  offset = length;
}
