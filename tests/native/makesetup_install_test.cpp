// makesetup as a publisher installs it: cmake --install into a scratch
// prefix, then used from another folder with nothing of the build tree; and
// the Debian package that cpack makes of the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "native/makesetup_run.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command line; its exit status, and its output in out.
int Shell(const std::string& command, std::string* out = nullptr) {
  fs::path log = fs::temp_directory_path() / ("makesetup_install_" + std::to_string(getpid()));
  int raw = std::system((command + " >" + Quote(log) + " 2>&1").c_str());
  std::string text = ReadBytes(log);
  fs::remove(log);
  if (out) *out = text;
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  EXPECT_EQ(status, 0) << command << "\n" << text;
  return status;
}

class MakesetupInstall : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder = ScratchFolder("makesetup_install");
};

TEST_F(MakesetupInstall, InstalledToolFindsItsStubFromAnyFolder) {
  fs::path prefix = folder / "prefix";
  ASSERT_EQ(Shell(std::string("'") + CMAKE_PATH + "' --install '" + NATIVE_TREE + "' --prefix " +
                  Quote(prefix)),
            0);
  fs::path tool = prefix / "bin/makesetup";
  fs::path stub = prefix / "share/makesetup/setup.exe";
  ASSERT_TRUE(fs::is_regular_file(tool));
  EXPECT_EQ(ReadBytes(stub), ReadBytes(MAKESETUP_DEFAULT_STUB));
  EXPECT_EQ(ReadBytes(prefix / "share/makesetup/default-skin.bin"),
            ReadBytes(fs::path(NATIVE_TREE) / "default_skin.bin"));

  // The installed stub, not the build tree's, goes in front of the package:
  // give it bytes of its own.
  const std::string installedStub = TestStub("the installed stub");
  WriteBytes(stub, installedStub);
  // Whether an installer starts with a stub holding payload (makesetup sets
  // the stub's checksum field, so the bytes are compared by their payload).
  auto StartsWithStub = [](const fs::path& installer, const std::string& stubBytes,
                           const std::string& payload) {
    std::string bytes = ReadBytes(installer).substr(0, stubBytes.size());
    return bytes.size() == stubBytes.size() && bytes.find(payload) != std::string::npos;
  };
  fs::path work = folder / "work";
  fs::create_directories(work / "bin");
  WriteBytes(work / "bin/Tool.exe", "MZ tool");
  WriteBytes(work / "demo.toml", "name = \"Demo\"\nversion = \"1.0\"\n[[file]]\nsource = \"bin/Tool.exe\"\n");
  std::string out;
  ASSERT_EQ(Shell("cd " + Quote(work) + " && " + Quote(tool) + " build demo.toml -o Demo.exe", &out), 0);
  EXPECT_TRUE(StartsWithStub(work / "Demo.exe", installedStub, "the installed stub"));
  ASSERT_EQ(Shell("cd / && " + Quote(tool) + " list " + Quote(work / "Demo.exe"), &out), 0);
  EXPECT_NE(out.find("Tool.exe"), std::string::npos) << out;
  // --stub overrides the installed stub.
  const std::string otherStub = TestStub("another stub");
  WriteBytes(work / "other.exe", otherStub);
  ASSERT_EQ(Shell("cd " + Quote(work) + " && " + Quote(tool) + " build demo.toml -o Demo.exe --stub other.exe"), 0);
  EXPECT_TRUE(StartsWithStub(work / "Demo.exe", otherStub, "another stub"));
  // The demo that comes with the tool builds from anywhere.
  ASSERT_EQ(Shell("cd " + Quote(work) + " && " + Quote(tool) + " build " +
                  Quote(prefix / "share/makesetup/examples/demo/demo.toml") + " -o DemoSetup.exe"),
            0);
  EXPECT_TRUE(StartsWithStub(work / "DemoSetup.exe", installedStub, "the installed stub"));
  ASSERT_EQ(Shell(Quote(tool) + " --version", &out), 0);
  EXPECT_EQ(out, "makesetup " MAKESETUP_VERSION "\n");
}

TEST_F(MakesetupInstall, DebianPackageHoldsTheToolItsStubAndTheSkin) {
  std::string out;
  ASSERT_EQ(Shell("cd " + Quote(folder) + " && '" + CPACK_PATH + "' -G DEB --config '" + NATIVE_TREE +
                  "/CPackConfig.cmake' -B " + Quote(folder / "package")),
            0);
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(folder / "package"))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty());
  ASSERT_EQ(Shell("dpkg-deb --contents " + Quote(deb), &out), 0);
  for (const char* file : {"./usr/bin/makesetup", "./usr/share/makesetup/setup.exe",
                           "./usr/share/makesetup/default-skin.bin",
                           "./usr/share/makesetup/examples/demo/demo.toml",
                           "./usr/share/makesetup/examples/demo/DemoApp.exe"})
    EXPECT_NE(out.find(file), std::string::npos) << out;
  ASSERT_EQ(Shell("dpkg-deb --field " + Quote(deb) + " Package Version Depends", &out), 0);
  EXPECT_NE(out.find("Package: makesetup\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Version: " MAKESETUP_VERSION "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("libdeflate0"), std::string::npos) << out;
}

}  // namespace
