// makesetup's source mapping on Windows: the bytes, size and time read back
// through the platform, pages given back while the view stays readable, and a
// file another program holds exclusively refused with its name, then read once
// it is let go.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mapped_file.h"
#include "support/capture_log.h"
#include "support/scratch_files.h"
#include "tool_log.h"

namespace {

std::string Pseudorandom(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 23);
  }
  return bytes;
}

std::uint64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

TEST(MappedFile, MapsTheBytesAndKeepsThemReadableAfterRelease) {
  fixtures::ScratchFolder scratch("mapped");
  // Three pieces and a part of a page: every Release below leaves pages at
  // its ends that hold bytes of its neighbours.
  const std::string bytes = Pseudorandom(3 * (1 << 20) + 1234, 7);
  const std::string path = scratch / "quelle.bin";
  fixtures::WriteFile(path, bytes);

  MappedFile file;
  file.Open(path);
  ASSERT_EQ(file.Size(), bytes.size());
  EXPECT_EQ(file.Time(), LastWriteTime(path));
  ASSERT_NE(file.Data(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), bytes.size()), bytes);

  file.Release(100, 1 << 20);
  file.Release(1 << 20, 2 * (1 << 20) + 1234);  // to the end, the last page whole
  MappedFile moved(std::move(file));
  EXPECT_EQ(file.Data(), nullptr);
  ASSERT_EQ(moved.Size(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.Data()), bytes.size()), bytes);
  moved.Close();
  // Unmapped, the file is free again: it can be replaced.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(MappedFile, AnEmptyFileHasNoMapping) {
  fixtures::ScratchFolder scratch("mapped_empty");
  fixtures::WriteFile(scratch / "leer.bin", "");
  MappedFile file;
  file.Open(scratch / "leer.bin");
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_EQ(file.Data(), nullptr);
  file.Release(0, 0);
}

TEST(MappedFile, AFileHeldExclusivelyIsRefusedThenReadOnceFree) {
  fixtures::ScratchFolder scratch("mapped_held");
  const std::string path = scratch / "gesperrt.bin";
  fixtures::WriteFile(path, "Inhalt");
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    CaptureLog log;
    MappedFile file;
    EXPECT_THROW(file.Open(path), AbortException);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("gesperrt.bin"), std::string::npos) << log.errors[0];
    EXPECT_EQ(file.Data(), nullptr);
  }
  CloseHandle(held);
  MappedFile file;
  file.Open(path);
  ASSERT_EQ(file.Size(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 6), "Inhalt");
  std::string content;
  ASSERT_TRUE(fixtures::ReadFile(path, &content));
  EXPECT_EQ(content, "Inhalt");
}

}  // namespace
