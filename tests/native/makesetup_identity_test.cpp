// The installer's icon comes from an .ico file that the publisher names: it
// is read with every size checked, and a broken one is refused with its
// reason and the manifest's line, leaving no installer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;

std::string U16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string U32(unsigned v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// An icon file with one 32x32 image of `size` bytes at `offset`.
std::string Icon(unsigned type, unsigned count, unsigned size, unsigned offset, std::size_t length) {
  std::string icon = U16(0) + U16(type) + U16(count);
  for (unsigned i = 0; i < count && i < 4; ++i)
    icon += std::string("\x20\x20\0\0", 4) + U16(1) + U16(32) + U32(size) + U32(offset);
  icon.resize(length, '\x5A');
  return icon;
}

TEST(MakesetupIdentity, BrokenIconsAreRefusedWithTheirReason) {
  ASSERT_TRUE(fs::is_regular_file(SETUP_STUB_PATH)) << SETUP_STUB_PATH << " is missing: build the Windows tree first";
  fs::path folder = ScratchFolder("package_makesetup_identity");
  WriteBytes(folder / "tool.exe", "tool");
  struct Case {
    const char* what;
    std::string icon;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "shorter than an icon file's header"},
      {"a cursor file", Icon(2, 1, 40, 22, 62), "no icon file"},
      {"no image", Icon(1, 0, 0, 0, 6), "holds no image"},
      {"list cut short", Icon(1, 3, 40, 54, 30), "list of images is cut short"},
      {"image past the end", Icon(1, 1, 4000, 22, 100), "image 1 reaches past the end of the file"},
      {"image over the list", Icon(1, 1, 40, 10, 100), "image 1 overlaps the list of images"},
      {"image too small", Icon(1, 1, 8, 22, 100), "image 1 is smaller than a bitmap header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "broken.ico", c.icon);
    WriteBytes(folder / "m.toml", "name = \"Symbol\"\nversion = \"1.0\"\nicon = \"broken.ico\"\n"
                                  "[[file]]\nsource = \"tool.exe\"\nname = \"Tool.exe\"\n");
    RunResult run = RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(folder / "out.exe") +
                                 " --stub '" + SETUP_STUB_PATH + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.error.find("m.toml:3: "), std::string::npos) << run.error;
    EXPECT_NE(run.error.find(c.says), std::string::npos) << run.error;
    EXPECT_FALSE(fs::exists(folder / "out.exe"));
  }
  // A whole image passes.
  WriteBytes(folder / "broken.ico", Icon(1, 1, 40, 22, 62));
  EXPECT_EQ(RunMakesetup("build " + Quote(folder / "m.toml") + " -o " + Quote(folder / "out.exe") +
                         " --stub '" + SETUP_STUB_PATH + "'").status, 0);
  fs::remove_all(folder);
}

}  // namespace
