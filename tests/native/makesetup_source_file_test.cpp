// makesetup's source reading on POSIX systems: pieces read back at their
// offsets with the file's size and time, and a file of another size than
// when it was opened refused with its name. Then whole builds whose source
// another program cuts short, extends or deletes while it is compressed or
// checked (a preloaded library changes it at a chosen opening): each fails
// with one line naming the file and leaves no output and nothing else changed, and the
// next build takes the file as it is now.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "native/makesetup_run.h"
#include "source_file.h"
#include "support/pseudorandom.h"
#include "tool_log.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const SourceFile& file, std::uint64_t offset, std::uint32_t count) {
  std::string bytes(count, '\0');
  file.Read(offset, count, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

class SourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = ScratchFolder("source_file"); }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(SourceFileTest, ReadsPiecesAndRefusesAFileOfAnotherSize) {
  const fs::path path = folder / "quelle.bin";
  const std::string bytes = PseudorandomBytes(3 * (1 << 20) + 1234, 7);
  WriteBytes(path, bytes);
  SourceFile file;
  file.Open(path.string());
  ASSERT_EQ(file.Size(), bytes.size());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // FILETIME: 100 ns since 1601.
  EXPECT_EQ(file.Time(), std::uint64_t(info.st_mtim.tv_sec) * 10000000u + std::uint64_t(info.st_mtim.tv_nsec) / 100 +
                             116444736000000000ull);
  EXPECT_EQ(Read(file, 0, 1 << 20), bytes.substr(0, 1 << 20));
  EXPECT_EQ(Read(file, 2 * (1 << 20), (1 << 20) + 1234), bytes.substr(2 * (1 << 20)));
  EXPECT_EQ(Read(file, 17, 0), "");

  for (std::uint64_t size : {bytes.size() - 1, bytes.size() + 1, std::uint64_t(0)}) {
    SCOPED_TRACE(size);
    fs::resize_file(path, size);
    std::string reason;
    try {
      Read(file, 0, 1000);
    } catch (const ToolError& error) {
      reason = error.text;
    }
    EXPECT_EQ(reason, path.string() + ": changed while the installer was built");
    WriteBytes(path, bytes);
    EXPECT_EQ(Read(file, 5, 1000), bytes.substr(5, 1000));
  }
}

TEST_F(SourceFileTest, ABuildWhoseSourceChangesFailsCleanlyAndTheNextOneSucceeds) {
  // Three pieces: the build opens the file once for its size, once for each
  // piece it compresses and once for each piece it checks.
  const std::string big = PseudorandomBytes(2 * (1 << 20) + 100, 11);
  const std::string small = "klein und unverändert\n";
  WriteBytes(folder / "stub.exe", TestStub("stub code"));
  WriteBytes(folder / "klein.txt", small);
  WriteBytes(folder / "m.toml", "name = \"Demo\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n"
                                "[[file]]\nsource = \"gross.bin\"\n[[file]]\nsource = \"klein.txt\"\n");
  const std::string changed = ": changed while the installer was built\n";
  struct Case {
    const char* what;
    int opening;
    std::string size;  // or "gone": deleted
    std::string error;
  };
  const std::string path = (folder / "gross.bin").string();
  const Case cases[] = {
      {"cut short while it is compressed", 3, std::to_string((1 << 20) + 5), path + changed},
      {"extended while it is compressed", 3, std::to_string(big.size() + 1), path + changed},
      {"emptied while it is checked", 6, "0", path + changed},
      {"deleted while it is checked", 6, "gone", "cannot open " + path + ": No such file or directory\n"},
  };
  const fs::path out = folder / "out.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "gross.bin", big);
    RunResult run = RunShell("CUT_ON_OPEN_NAME=/gross.bin CUT_ON_OPEN_COUNT=" + std::to_string(c.opening) +
                             " CUT_ON_OPEN_SIZE=" + c.size + " LD_PRELOAD=" + Quote(CUT_ON_OPEN_PATH) + " " +
                             Quote(MAKESETUP_PATH) + " build " + Quote(folder / "m.toml") + " -j 2 -o " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "makesetup: " + c.error);
    if (c.size == "gone") {
      EXPECT_FALSE(fs::exists(folder / "gross.bin")) << "the change did not happen";
      WriteBytes(folder / "gross.bin", big);  // put back for the next build
    } else {
      EXPECT_EQ(std::to_string(fs::file_size(folder / "gross.bin")), c.size) << "the change did not happen";
    }
    for (auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find("out.exe"), std::string::npos) << entry.path();
    EXPECT_EQ(ReadBytes(folder / "klein.txt"), small);

    std::string now = ReadBytes(folder / "gross.bin");
    RunResult again = RunMakesetup("build " + Quote(folder / "m.toml") + " -j 2 -o " + Quote(out));
    ASSERT_EQ(again.status, 0) << again.error;
    fs::remove_all(folder / "x");
    RunResult extract = RunMakesetup("extract " + Quote(out) + " " + Quote(folder / "x"));
    ASSERT_EQ(extract.status, 0) << extract.error;
    EXPECT_TRUE(ReadBytes(folder / "x" / "program" / "gross.bin") == now);
    EXPECT_EQ(ReadBytes(folder / "x" / "program" / "klein.txt"), small);
    fs::remove(out);
  }
}

// The check reads the streams of a run of small files in one go and decodes
// each from memory: a source among them that no longer matches its stream is
// the one named, and the others still decode.
TEST_F(SourceFileTest, ASmallSourceRewrittenWhileItIsCheckedIsNamedByItsLine) {
  WriteBytes(folder / "stub.exe", TestStub("stub code"));
  std::string manifest = "name = \"Demo\"\nversion = \"1.0\"\nstub = \"stub.exe\"\n";
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    texts.push_back(PseudorandomBytes(std::size_t(20 + 37 * i), std::uint32_t(100 + i)));
    WriteBytes(folder / ("k" + std::to_string(i) + ".bin"), texts.back());
    manifest += "[[file]]\nsource = \"k" + std::to_string(i) + ".bin\"\n";  // source at line 5 + 2i
  }
  WriteBytes(folder / "m.toml", manifest);
  const fs::path out = folder / "out.exe";
  const std::string path = (folder / "k24.bin").string();
  // Opened for its size, read to be compressed, read to be checked.
  RunResult run = RunShell("CUT_ON_OPEN_NAME=/k24.bin CUT_ON_OPEN_COUNT=3 CUT_ON_OPEN_SIZE=rewritten LD_PRELOAD=" +
                           Quote(CUT_ON_OPEN_PATH) + " " + Quote(MAKESETUP_PATH) + " build " +
                           Quote(folder / "m.toml") + " -j 2 -o " + Quote(out));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "makesetup: " + (folder / "m.toml").string() + ":53: " + path +
                           ": the setup's decoder does not give back this file from its compressed data; "
                           "no installer was written\n");
  const std::string now = ReadBytes(folder / "k24.bin");
  EXPECT_NE(now, texts[24]) << "the change did not happen";
  for (auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("out.exe"), std::string::npos) << entry.path();

  RunResult again = RunMakesetup("build " + Quote(folder / "m.toml") + " -j 2 -o " + Quote(out));
  ASSERT_EQ(again.status, 0) << again.error;
  RunResult extract = RunMakesetup("extract " + Quote(out) + " " + Quote(folder / "x"));
  ASSERT_EQ(extract.status, 0) << extract.error;
  texts[24] = now;
  for (int i = 0; i < 40; ++i)
    EXPECT_TRUE(ReadBytes(folder / "x" / "program" / ("k" + std::to_string(i) + ".bin")) == texts[std::size_t(i)]) << i;
}

}  // namespace
