// DiskFile and BufferedReader on real files in the temporary folder and on
// blocks of memory: what is read back, where the reader refills, and that every
// failure logs its line with the file's path and aborts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/disk_file.h"
#include "support/capture_log.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class DiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = fs::temp_directory_path() / ("files_disk_" + std::to_string(stamp));
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    for (auto& entry : fs::directory_iterator(folder, ignored))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
  }
  std::string PathOf(const char* name) { return (folder / name).string(); }
  std::string WriteFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::vector<std::uint8_t> ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder;
  CaptureLog log;
};

TEST_F(DiskFileTest, WritesReplaceEvenAReadOnlyFileAndReadBack) {
  std::string path = WriteFile("out.bin", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  auto bytes = Pattern(70000);
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::CreateForWrite);
  file.Write(bytes.data(), 50000);
  file.Write(bytes.data() + 50000, 20000);
  EXPECT_EQ(file.Position(), 70000u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  file.Close();  // a second Close does nothing
  EXPECT_EQ(ReadBack(path), bytes);

  file.Open(OpenMode::ReadShared);
  EXPECT_EQ(file.GetSize(), 70000u);
  std::vector<std::uint8_t> got(10);
  file.Seek(69995);
  EXPECT_EQ(file.Read(got.data(), 10), 5u);  // fewer at the end,
  EXPECT_EQ(file.Read(got.data(), 10), 0u);  // none past it
  EXPECT_EQ(file.Position(), 70000u);
  file.Seek(3);
  file.ReadExact(got.data(), 4);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 4),
            std::vector<std::uint8_t>(bytes.begin() + 3, bytes.begin() + 7));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(DiskFileTest, FailuresLogTheirLineWithThePathCloseAndAbort) {
  std::string path = WriteFile("short.bin", Pattern(10));
  DiskFile file;
  file.SetName(path.c_str());
  file.Open(OpenMode::ReadShared);
  std::uint8_t buffer[16];
  EXPECT_THROW(file.ReadExact(buffer, 11), AbortException);
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0], "Lesefehler in der Datei: " + path);

  std::string missing = PathOf("missing.bin");
  file.SetName(missing.c_str());
  EXPECT_THROW(file.Open(OpenMode::ReadShared), AbortException);
  EXPECT_EQ(log.errors.back(), "Fehler beim Öffnen der Datei: " + missing);

  // A folder is not a file to read.
  file.SetName(folder.string().c_str());
  EXPECT_THROW(file.Open(OpenMode::ReadShared), AbortException);

  // A path longer than the name buffer is refused; the message shows it cut.
  std::string tooLong = folder.string() + "/" + std::string(600, 'x');
  file.SetName(tooLong.c_str());
  EXPECT_THROW(file.Open(OpenMode::CreateForWrite), AbortException);
  EXPECT_EQ(log.errors.back(), "Fehler beim Öffnen der Datei: " + tooLong.substr(0, 512));
  // Nothing was created under the cut name either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(DiskFileTest, TimeIsSetAndReadBack) {
  std::string path = WriteFile("time.bin", Pattern(3));
  DiskFile file;
  std::uint64_t time = 1;
  file.InitUnopened();
  file.GetTime(&time);
  EXPECT_EQ(time, 0u);  // no file: cleared

  file.SetName(path.c_str());
  file.Open(OpenMode::CreateForWrite);
  // 2021-06-15 12:34:56.7 UTC as a FILETIME.
  const std::uint64_t stamp = 132682364967000000ull;
  file.SetTime(stamp);
  file.Close();
  file.Open(OpenMode::ReadShared);
  file.GetTime(&time);
  EXPECT_EQ(time, stamp);
}

TEST_F(DiskFileTest, BufferedReaderHandsOutTheFileAcrossRefills) {
  auto bytes = Pattern(100000);
  std::string path = WriteFile("data.bin", bytes);
  BufferedReader reader;
  reader.OpenBufferedFile(path.c_str());
  EXPECT_EQ(reader.Source(), ReaderSource::FileSource);

  // Small reads that straddle the first refill at 32768.
  std::vector<std::uint8_t> got(100000);
  std::uint32_t at = 0;
  while (at < 40000) {
    reader.ReadExact(got.data() + at, 7);
    at += 7;
  }
  // A read larger than the buffer is delivered whole, in one call.
  EXPECT_EQ(reader.Read(got.data() + at, 100000 - at), 100000 - at);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(reader.Read(got.data(), 1), 0u);

  // After the end, a Seek back refills from there; whole buffers again.
  reader.Seek(99990);
  EXPECT_EQ(reader.Read(got.data(), 20), 10u);
  reader.Seek(5);
  std::vector<std::uint8_t> again(60000);
  for (std::uint32_t i = 0; i < 60000; i += 1000) reader.ReadExact(again.data() + i, 1000);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin() + 5));

  // A Seek to the tracked place costs nothing and still reads correctly.
  reader.Seek(reader.Position());
  std::uint8_t one;
  reader.ReadExact(&one, 1);

  EXPECT_THROW(reader.ReadExact(again.data(), 60000), AbortException);
  EXPECT_EQ(log.errors.back(), "Lesefehler in der Datei: " + path);
  EXPECT_FALSE(reader.IsOpen());
}

TEST_F(DiskFileTest, BufferedReaderOverAnEmptyFile) {
  std::string path = WriteFile("empty.bin", {});
  BufferedReader reader;
  reader.OpenBufferedFile(path.c_str());
  std::uint8_t byte;
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
  EXPECT_THROW(reader.ReadExact(&byte, 1), AbortException);
}

TEST(MemoryReader, SeekBoundsAndReads) {
  CaptureLog log;
  const std::uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  BufferedReader reader;
  reader.OpenMemory("skin.png", data, sizeof data);
  EXPECT_EQ(reader.Source(), ReaderSource::MemorySource);
  EXPECT_FALSE(reader.IsOpen());

  std::uint8_t got[16] = {};
  reader.Seek(9);
  EXPECT_EQ(reader.Read(got, 4), 1u);
  EXPECT_EQ(got[0], 9);
  EXPECT_EQ(reader.Read(got, 4), 0u);
  reader.Seek(2);
  reader.ReadExact(got, 3);
  EXPECT_EQ(got[2], 4);
  EXPECT_TRUE(log.lines.empty());

  EXPECT_THROW(reader.Seek(10), AbortException);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0], "Fehler beim positionieren in der Datei: skin.png");

  reader.OpenMemory("skin.png", data, sizeof data);
  EXPECT_THROW(reader.ReadExact(got, 11), AbortException);
  EXPECT_EQ(log.errors.back(), "Lesefehler in der Datei: skin.png");
  // The caller's block is borrowed, never freed or changed.
  EXPECT_EQ(data[9], 9);
}

}  // namespace
