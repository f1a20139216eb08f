// ExtractEntry on real compressed streams (zlib's raw deflate), natively.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/disk_file.h"
#include "package/extraction.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "support/capture_log.h"

namespace {

// The negative window size asks for raw deflate without zlib's header and trailer. The buffer has
// deflateBound's size, so one call with Z_FINISH takes all the input; the string is then cut to
// the bytes written.
std::string Deflate(const std::string& data, int level) {
  z_stream stream = {};
  deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExtractEntryTest : public testing::Test {
 protected:
  void TearDown() override {
    context->source.Close();
    std::remove(packagePath.c_str());
    std::remove(outputPath.c_str());
  }
  // The package file: a few bytes before the stream, as in a real package.
  void Extract(const std::string& stream, std::uint32_t unpackedSize) {
    // The temporary stream is closed at the end of this statement, so the package is fully on disk
    // before it is opened for reading.
    std::ofstream(packagePath, std::ios::binary) << "STUB" << stream;
    context->source.OpenBufferedFile(packagePath.c_str());
    PackageEntry entry;
    // The stream begins after the four bytes of "STUB".
    entry.dataOffset = 4;
    entry.unpackedSize = unpackedSize;
    context->source.Seek(entry.dataOffset);
    DiskFile output;
    output.SetName(outputPath.c_str());
    output.Open(OpenMode::CreateForWrite);
    // When this throws, the Close below is skipped and the source stays open; the tests close the
    // source themselves before the next Extract.
    ExtractEntry(context->source, context->inflater, entry, output);
    output.Close();
  }

  // One context serves all Extract calls of a test, so its inflater is also reused after a
  // finished or a broken stream.
  std::unique_ptr<SetupContext> context = std::make_unique<SetupContext>();
  // Named for this process: several test runs may share the temporary folder.
  std::string packagePath = testing::TempDir() + "extract_package_" + std::to_string(getpid()) + ".bin";
  std::string outputPath = testing::TempDir() + "extract_output_" + std::to_string(getpid()) + ".bin";
  CaptureLog log;
};

// The generator starts from a fixed state, so each run gets the same text. Choices use the higher
// bits, because the low bits of such a generator repeat after short periods.
std::string Sample(std::size_t size) {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    // Words from a small vocabulary with some noise: matches of every length.
    static const char* words[] = {"Trelvik ", "Setup ", "Dienst ", "Verknüpfung ", "\r\n", "0"};
    text += words[(state >> 16) % 6];
    if ((state >> 8) % 7 == 0) text += char(state >> 24);
  }
  text.resize(size);
  return text;
}

TEST_F(ExtractEntryTest, ReproducesTheDataAcrossChunksAndLevels) {
  // Level 0 gives stored blocks, levels 1 and 9 compressed ones. The odd size, 3145745 bytes, ends
  // inside a chunk of any even size.
  for (int level : {0, 1, 9}) {
    std::string data = Sample(3 * 1024 * 1024 + 17);
    Extract(Deflate(data, level), std::uint32_t(data.size()));
    EXPECT_EQ(Slurp(outputPath), data) << "level " << level;
    context->source.Close();
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(ExtractEntryTest, BrokenOrShortStreamsAbortWithTheReadError) {
  std::string data = Sample(100000);
  std::string stream = Deflate(data, 6);
  // In the last case the byte 0x07 sets the final-block bit and both type bits, and type 3 is
  // reserved in deflate. The explicit length keeps the zero bytes in the string.
  struct Case {
    const char* what;
    std::string stream;
    std::uint32_t size;
  } cases[] = {
      {"cut in half", stream.substr(0, stream.size() / 2), std::uint32_t(data.size())},
      {"ends before the recorded size", stream, std::uint32_t(data.size() + 1)},
      // A stream that would give more than its entry declares is damaged too.
      {"goes on past the recorded size", stream, std::uint32_t(data.size() - 1)},
      {"goes on far past the recorded size", stream, 20000},
      {"block type 3", std::string("\x07\x00\x00", 3), 10},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_THROW(Extract(c.stream, c.size), AbortException) << c.what;
    // The log is cleared for each case, so this demands exactly one error, naming the package and
    // not the output file.
    EXPECT_EQ(log.errors, std::vector<std::string>{"Lesefehler in der Datei: " + packagePath})
        << c.what;
    context->source.Close();
  }
}

}  // namespace
