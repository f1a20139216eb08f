// makesetup's source mapping on Windows: the bytes, size and time read back
// through the platform, pages given back while the view stays readable, small
// files read instead of mapped, a file another program holds exclusively
// refused with its name and read once it is let go, and a file that changed
// between opening and mapping refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mapped_file.h"
#include "support/pseudorandom.h"
#include "support/capture_log.h"
#include "support/scratch_files.h"
#include "tool_log.h"

namespace {

std::uint64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string Bytes(const MappedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.Data()), std::size_t(file.Size()));
}

TEST(MappedFile, MapsTheBytesAndKeepsThemReadableAfterRelease) {
  fixtures::ScratchFolder scratch("mapped");
  // Three pieces and a part of a page: every Release below leaves pages at
  // its ends that hold bytes of its neighbours.
  const std::string bytes = PseudorandomBytes(3 * (1 << 20) + 1234, 7);
  const std::string path = scratch / "quelle.bin";
  fixtures::WriteFile(path, bytes);

  MappedFile file;
  file.Open(path);
  ASSERT_EQ(file.Size(), bytes.size());
  EXPECT_EQ(file.Time(), LastWriteTime(path));
  EXPECT_EQ(file.Data(), nullptr);
  file.Map();
  ASSERT_NE(file.Data(), nullptr);
  EXPECT_EQ(Bytes(file), bytes);

  file.Release(100, 1 << 20);
  file.Release(1 << 20, 2 * (1 << 20) + 1234);  // to the end, the last page whole
  MappedFile moved(std::move(file));
  EXPECT_EQ(file.Data(), nullptr);
  ASSERT_EQ(moved.Size(), bytes.size());
  EXPECT_EQ(Bytes(moved), bytes);
  moved.Unmap();
  EXPECT_EQ(moved.Data(), nullptr);
  moved.Map();
  EXPECT_EQ(Bytes(moved), bytes);
  moved.Close();
  // Unmapped, the file is free again: it can be replaced.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(MappedFile, SmallAndEmptyFiles) {
  fixtures::ScratchFolder scratch("mapped_small");
  const std::string small = PseudorandomBytes(MappedFile::SmallFileSize - 1, 8);
  fixtures::WriteFile(scratch / "klein.bin", small);
  MappedFile file;
  file.Open(scratch / "klein.bin");
  file.Map();
  EXPECT_EQ(Bytes(file), small);
  file.Release(0, small.size());
  EXPECT_EQ(Bytes(file), small);
  file.Close();

  fixtures::WriteFile(scratch / "leer.bin", "");
  MappedFile empty;
  empty.Open(scratch / "leer.bin");
  empty.Map();
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Data(), nullptr);
  empty.Release(0, 0);
}

// Opening and mapping each meet a file that another program holds without
// sharing it: refused with the file's name, read once it is let go.
TEST(MappedFile, AFileHeldExclusivelyIsRefusedThenReadOnceFree) {
  fixtures::ScratchFolder scratch("mapped_held");
  for (std::size_t size : {std::size_t(6), std::size_t(MappedFile::SmallFileSize + 6)}) {
    SCOPED_TRACE(size);
    const std::string path = scratch / ("gesperrt" + std::to_string(size) + ".bin");
    const std::string bytes = PseudorandomBytes(size, std::uint32_t(size));
    fixtures::WriteFile(path, bytes);
    auto hold = [&] {
      return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Held before Open: the file layer refuses it.
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
      CaptureLog log;
      MappedFile file;
      EXPECT_THROW(file.Open(path), AbortException);
      ASSERT_EQ(log.errors.size(), 1u);
      EXPECT_NE(log.errors[0].find("gesperrt"), std::string::npos) << log.errors[0];
    }
    CloseHandle(held);
    // Held between Open and Map: the mapping (or the read of a small file)
    // refuses it, and the next Map reads it.
    MappedFile file;
    file.Open(path);
    held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
      CaptureLog log;
      std::string reason;
      try {
        file.Map();
      } catch (const ToolError& error) {
        reason = error.text;
      } catch (const AbortException&) {
        reason = log.errors.empty() ? "" : log.errors[0];
      }
      EXPECT_NE(reason.find("gesperrt"), std::string::npos) << reason;
      EXPECT_EQ(file.Data(), nullptr);
    }
    CloseHandle(held);
    file.Map();
    EXPECT_EQ(Bytes(file), bytes);
    file.Close();
    std::string content;
    ASSERT_TRUE(fixtures::ReadFile(path, &content));
    EXPECT_TRUE(content == bytes);
  }
}

TEST(MappedFile, AFileThatChangedSinceOpenIsRefused) {
  fixtures::ScratchFolder scratch("mapped_changed");
  for (std::size_t size : {std::size_t(100), std::size_t(MappedFile::SmallFileSize + 100)}) {
    SCOPED_TRACE(size);
    const std::string path = scratch / "quelle.bin";
    fixtures::WriteFile(path, PseudorandomBytes(size, 3));
    MappedFile file;
    file.Open(path);
    fixtures::WriteFile(path, PseudorandomBytes(size - 1, 3));
    std::string reason;
    try {
      file.Map();
    } catch (const ToolError& error) {
      reason = error.text;
    }
    EXPECT_NE(reason.find("quelle.bin: changed while the installer was built"), std::string::npos) << reason;
    EXPECT_EQ(file.Data(), nullptr);
  }
}

}  // namespace
