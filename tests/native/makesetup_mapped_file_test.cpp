// makesetup's source mapping on POSIX systems: the bytes read back through
// the mapping and the small-file read, pages given back while the mapping
// stays readable (and out of the process, as /proc reports), and a file that
// changed between opening and mapping refused before any of it is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapped_file.h"
#include "support/pseudorandom.h"
#include "tool_log.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Bytes(const MappedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.Data()), std::size_t(file.Size()));
}

// Resident kilobytes of the process that belong to mapped files.
long ResidentFileKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssFile:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("mapped_file_" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(MappedFileTest, MapsReadsAndGivesBackPages) {
  const std::string big = PseudorandomBytes(16 * (1 << 20) + 1234, 7);
  Write(folder / "gross.bin", big);
  MappedFile file;
  file.Open((folder / "gross.bin").string());
  ASSERT_EQ(file.Size(), big.size());
  struct stat info;
  ASSERT_EQ(stat((folder / "gross.bin").c_str(), &info), 0);
  // FILETIME: 100 ns since 1601.
  EXPECT_EQ(file.Time(), std::uint64_t(info.st_mtim.tv_sec) * 10000000u + std::uint64_t(info.st_mtim.tv_nsec) / 100 +
                             116444736000000000ull);
  EXPECT_EQ(file.Data(), nullptr);
  file.Map();
  long before = ResidentFileKilobytes();
  EXPECT_EQ(Bytes(file), big);  // every page touched
  long touched = ResidentFileKilobytes();
  EXPECT_GE(touched - before, 15 * 1024) << "the mapping's pages count as the process's";
  file.Release(0, big.size());
  EXPECT_LE(ResidentFileKilobytes(), before + 1024) << "released pages stay with the process";
  EXPECT_EQ(Bytes(file), big);  // read again from the page cache
  file.Unmap();
  EXPECT_EQ(file.Data(), nullptr);

  const std::string small = PseudorandomBytes(MappedFile::SmallFileSize - 1, 8);
  Write(folder / "klein.bin", small);
  MappedFile smallFile;
  smallFile.Open((folder / "klein.bin").string());
  smallFile.Map();
  EXPECT_EQ(Bytes(smallFile), small);
  smallFile.Release(0, small.size());
  EXPECT_EQ(Bytes(smallFile), small);

  Write(folder / "leer.bin", "");
  MappedFile empty;
  empty.Open((folder / "leer.bin").string());
  empty.Map();
  EXPECT_EQ(empty.Data(), nullptr);
  EXPECT_EQ(empty.Size(), 0u);
}

// A file cut short after it was opened would fault the process when the
// mapping is read past its new end: it is refused at Map, for mapped and read
// files alike, and a file restored to its size is read.
TEST_F(MappedFileTest, AFileThatChangedSinceOpenIsRefused) {
  for (std::size_t size : {std::size_t(100), std::size_t(MappedFile::SmallFileSize + 100)}) {
    SCOPED_TRACE(size);
    const fs::path path = folder / "quelle.bin";
    const std::string bytes = PseudorandomBytes(size, 3);
    Write(path, bytes);
    MappedFile file;
    file.Open(path.string());
    fs::resize_file(path, size / 2);
    std::string reason;
    try {
      file.Map();
    } catch (const ToolError& error) {
      reason = error.text;
    }
    EXPECT_NE(reason.find("quelle.bin: changed while the installer was built"), std::string::npos) << reason;
    EXPECT_EQ(file.Data(), nullptr);
    Write(path, bytes);
    file.Map();
    EXPECT_EQ(Bytes(file), bytes);
  }
}

}  // namespace
