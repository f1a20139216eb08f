// setup.exe with a package that cannot be used: start-up reads the package of
// its own file, logs why it is unusable and ends without a window, exit 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "package/package_writer.h"
#include "support/win_helpers.h"

namespace {

std::string TextOf(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

PackageLayout Layout() {
  PackageLayout layout;
  layout.name = "PackageStartupDemo";
  layout.versionMajor = 1;
  layout.displayIcon = "Tool.exe,0";
  layout.skin.assign(12000, 0);
  PackageFile file;
  file.name = "Tool.exe";
  file.unpackedSize = 3;
  file.data = {0x4B, 0x4C, 0x4A, 0x06, 0x00};
  layout.files.push_back(file);
  return layout;
}

class PackageStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    name = UniqueName("package_startup");
    program = UserTempFolder() + "\\" + name + ".exe";
    logFile = UserTempFolder() + "\\" + name + ".log";
    std::string bytes = ReadWholeFile(SETUP_EXE_PATH);
    ASSERT_FALSE(bytes.empty());
    stub.assign(bytes.begin(), bytes.end());
  }
  void TearDown() override {
    DeleteFileA(program.c_str());
    DeleteFileA(logFile.c_str());
  }
  // Runs the program once and returns the texts of its log lines.
  std::vector<std::string> Run(const std::vector<std::uint8_t>& image) {
    EXPECT_TRUE(WriteWholeFile(program, std::string(image.begin(), image.end())));
    DeleteFileA(logFile.c_str());
    EXPECT_EQ(RunAndWait(program, "", 60000), 0);
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(logFile)) texts.push_back(TextOf(line));
    return texts;
  }
  std::string name, program, logFile;
  std::vector<std::uint8_t> stub;
};

TEST_F(PackageStartup, InvalidPackageEndsWithReasonAndAbortLine) {
  const std::vector<std::string> expected = {"Setup wurde gestartet",
                                             "Ungültiges Trelvik Software Paket.",
                                             "Das startende Programm wurde abgebrochen"};
  std::vector<std::uint8_t> valid = BuildPackageImage(stub, Layout());

  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
  };
  std::vector<Case> cases;
  cases.push_back({"bare stub", stub});
  std::vector<std::uint8_t> trailer = valid;
  trailer[trailer.size() - 1] ^= 0x40;  // damaged trailer: points past the end
  cases.push_back({"damaged trailer", trailer});
  std::vector<std::uint8_t> header = valid;
  header[stub.size() + 12000 + 5 + 3] ^= 1;  // the major version, behind the data areas
  cases.push_back({"damaged header", header});
  PackageLayout climbing = Layout();
  climbing.files[0].name = "..\\..\\Windows\\Tool.exe";
  cases.push_back({"entry name leaves its folder", BuildPackageImage(stub, climbing)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.image), expected);
  }
}

}  // namespace
