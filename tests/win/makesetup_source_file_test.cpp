// makesetup's source reading on Windows: the bytes, size and time read back
// through the platform, a file another program holds exclusively refused
// with its name and read once it is let go, and a file that another program
// cut short or extended since it was opened refused with its name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "source_file.h"
#include "support/capture_log.h"
#include "support/pseudorandom.h"
#include "support/scratch_files.h"
#include "tool_log.h"

namespace {

std::uint64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string Read(const SourceFile& file, std::uint64_t offset, std::uint32_t count) {
  std::string bytes(count, '\0');
  file.Read(offset, count, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

// Why a read was refused: the tool's reason or the file layer's line.
std::string Refusal(const SourceFile& file, std::uint64_t offset, std::uint32_t count) {
  CaptureLog log;
  try {
    Read(file, offset, count);
  } catch (const ToolError& error) {
    return error.text;
  } catch (const AbortException&) {
    return log.errors.empty() ? "(no line)" : log.errors[0];
  }
  return "";
}

TEST(SourceFile, ReadsPiecesAtTheirOffsets) {
  fixtures::ScratchFolder scratch("source");
  const std::string bytes = PseudorandomBytes(3 * (1 << 20) + 1234, 7);
  const std::string path = scratch / "quelle.bin";
  fixtures::WriteFile(path, bytes);
  SourceFile file;
  file.Open(path);
  ASSERT_EQ(file.Size(), bytes.size());
  EXPECT_EQ(file.Time(), LastWriteTime(path));
  EXPECT_TRUE(Read(file, 0, 1 << 20) == bytes.substr(0, 1 << 20));
  EXPECT_TRUE(Read(file, 2 * (1 << 20), (1 << 20) + 1234) == bytes.substr(2 * (1 << 20)));
  EXPECT_TRUE(Read(file, 5, 0).empty());
  // The file is not held between reads: it can be replaced.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Opening and reading each meet a file that another program holds without
// sharing it: refused with the file's name, read once it is let go.
TEST(SourceFile, AFileHeldExclusivelyIsRefusedThenReadOnceFree) {
  fixtures::ScratchFolder scratch("source_held");
  const std::string path = scratch / "gesperrt.bin";
  const std::string bytes = PseudorandomBytes(100000, 5);
  fixtures::WriteFile(path, bytes);
  auto hold = [&] {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    CaptureLog log;
    SourceFile file;
    EXPECT_THROW(file.Open(path), AbortException);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("gesperrt"), std::string::npos) << log.errors[0];
  }
  CloseHandle(held);
  SourceFile file;
  file.Open(path);
  held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_NE(Refusal(file, 0, 1000).find("gesperrt"), std::string::npos);
  CloseHandle(held);
  EXPECT_TRUE(Read(file, 0, 100000) == bytes);
  std::string content;
  ASSERT_TRUE(fixtures::ReadFile(path, &content));
  EXPECT_TRUE(content == bytes);
}

TEST(SourceFile, AFileOfAnotherSizeSinceOpenIsRefused) {
  fixtures::ScratchFolder scratch("source_changed");
  const std::string path = scratch / "quelle.bin";
  const std::string bytes = PseudorandomBytes(100000, 3);
  for (std::size_t size : {std::size_t(99999), std::size_t(100001)}) {
    SCOPED_TRACE(size);
    fixtures::WriteFile(path, bytes);
    SourceFile file;
    file.Open(path);
    fixtures::WriteFile(path, PseudorandomBytes(size, 3));
    EXPECT_NE(Refusal(file, 0, 1000).find("quelle.bin: changed while the installer was built"), std::string::npos);
    fixtures::WriteFile(path, bytes);
    EXPECT_TRUE(Read(file, 90000, 10000) == bytes.substr(90000));
  }
}

}  // namespace
