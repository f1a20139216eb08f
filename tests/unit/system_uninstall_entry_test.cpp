// The uninstall entry's values as computed before they are written: order,
// texts, the option bits, the estimated size and the reading of
// "UninstallString".
#include <gtest/gtest.h>

#include <memory>

#include "package/package_directory.h"
#include "system/uninstall_entry.h"

namespace {

void AddEntry(PackageDirectory& directory, std::uint32_t unpackedSize) {
  auto entry = std::make_unique<PackageEntry>();
  entry->unpackedSize = unpackedSize;
  directory.AddRecord(std::move(entry));
}

// A package whose settings can be traced into the expected values: header[4] returns as
// VersionMinor and as the 12 in "3.12", and the two link options give Flags 3.
PackageDirectory Demo() {
  PackageDirectory demo;
  demo.header[HeaderMajor] = 3;
  demo.header[4] = 12;
  demo.startMenuLinks = true;
  demo.desktopLinks = true;
  demo.ProgramFolder.Set("D:\\Apps\\Demo");
  demo.DisplayIconText.Set("Demo.exe,1");
  AddEntry(demo, 70000);  // the skin block does not count
  AddEntry(demo, 1500);
  AddEntry(demo, 2500);
  return demo;
}

TEST(UninstallValues, DemoInOrder) {
  PackageDirectory demo = Demo();
  std::vector<UninstallValue> values;
  // The sum for the estimate is 14999, and the division drops the remainder, so 14 is expected and
  // not 15.
  ASSERT_TRUE(BuildUninstallValues(demo, "Demo", "D:\\Apps\\Demo\\Demo_Setup.exe",
                                   EstimatedSizeUnits(10999, demo), LocalTime{2024, 3, 7, 0, 0, 0},
                                   "https://www.Maker.example", values));
  struct Expected {
    const char* name;
    const char* text;  // nullptr: a number
    std::uint32_t number;
  };
  const Expected expected[] = {
      {"DisplayName", "Demo", 0},
      {"UninstallString", "\"D:\\Apps\\Demo\\Demo_Setup.exe\"", 0},
      {"HelpLink", "https://www.Maker.example/install.php", 0},
      {"URLUpdateInfo", "https://www.maker.example/demo.php", 0},
      {"URLInfoAbout", "https://www.Maker.example", 0},
      {"Publisher", "Trelvik AG", 0},
      {"Flags", nullptr, 3},
      {"DisplayIcon", "D:\\Apps\\Demo\\Demo.exe,1", 0},
      {"EstimatedSize", nullptr, 14},  // (10999 + 1500 + 2500) / 1000
      {"InstallLocation", "D:\\Apps\\Demo", 0},
      {"InstallDate", "20240307", 0},
      {"VersionMajor", nullptr, 3},
      {"VersionMinor", nullptr, 12},
      {"DisplayVersion", "3.12", 0},
  };
  // This must stop the test on a mismatch, because the loop below uses the index of values to read
  // expected.
  ASSERT_EQ(values.size(), std::size(expected));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(values[i].name, expected[i].name);
    // A null text in the table marks a number, so this checks the kind of the value before its
    // content is compared.
    EXPECT_EQ(values[i].isNumber, expected[i].text == nullptr);
    if (expected[i].text)
      EXPECT_EQ(values[i].text, expected[i].text);
    else
      EXPECT_EQ(values[i].number, expected[i].number);
  }
}

TEST(UninstallValues, EstimatedSize) {
  struct Case {
    std::uint32_t programFileSize;
    std::vector<std::uint32_t> sizes;  // entry 0 first
    std::uint32_t units;
  };
  // The last case adds up to 8589934590, which gives 8589934 units. A sum kept in 32 bits would
  // wrap to 4294967294 and give 4294967.
  const Case cases[] = {
      {0, {5000}, 0},               // only the skin block, no setup copy
      {0, {5000, 999}, 0},
      {0, {5000, 1000}, 1},
      {999, {0}, 0},
      {600, {0, 400}, 1},           // the sum is divided, not each part
      {0, {0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 8589934},  // past 32 bits
  };
  for (const Case& c : cases) {
    PackageDirectory package;
    for (std::uint32_t size : c.sizes) AddEntry(package, size);
    EXPECT_EQ(EstimatedSizeUnits(c.programFileSize, package), c.units);
  }
}

TEST(UninstallValues, OptionFlags) {
  PackageDirectory directory;
  ApplyOptionFlags(directory, 0xFFFFFFE5u);  // bits past 4 are not options
  EXPECT_TRUE(directory.startMenuLinks);
  EXPECT_FALSE(directory.desktopLinks);
  EXPECT_TRUE(directory.addToPath);
  EXPECT_FALSE(directory.allUsers);
  EXPECT_FALSE(directory.pathElementFound);
  EXPECT_EQ(OptionFlags(directory), 5u);
  directory.allUsers = directory.desktopLinks = true;
  EXPECT_EQ(OptionFlags(directory), 15u);

  // Whose PATH element it is goes with the PATH option only.
  ApplyOptionFlags(directory, 4u | 16u);
  EXPECT_TRUE(directory.pathElementFound);
  EXPECT_EQ(OptionFlags(directory), 20u);
  ApplyOptionFlags(directory, 16u);
  EXPECT_FALSE(directory.pathElementFound);
  directory.pathElementFound = true;
  EXPECT_EQ(OptionFlags(directory), 0u);
}

TEST(UninstallValues, UninstallString) {
  struct Case {
    const char* value;
    const char* path;
    const char* folder;
  };
  // Quotes end the path and drop what follows, such as "/uninstall". A missing closing quote lets
  // the path run to the end of the value.
  const Case cases[] = {
      {"\"D:\\Apps\\Demo\\Demo_Setup.exe\"", "D:\\Apps\\Demo\\Demo_Setup.exe", "D:\\Apps\\Demo"},
      {"D:\\Apps\\Demo\\Demo_Setup.exe", "D:\\Apps\\Demo\\Demo_Setup.exe", "D:\\Apps\\Demo"},
      {"\"C:\\Program Files\\X\\X_Setup.exe\" /uninstall", "C:\\Program Files\\X\\X_Setup.exe",
       "C:\\Program Files\\X"},
      {"\"D:\\Apps\\Unclosed.exe", "D:\\Apps\\Unclosed.exe", "D:\\Apps"},
      {"Setup.exe", "Setup.exe", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Text path, folder;
    // The old content shows that the folder is overwritten even when the result is empty, as for
    // "Setup.exe".
    folder.Set("stale");
    SplitUninstallString(c.value, path, folder);
    EXPECT_STREQ(path.c_str(), c.path) << c.value;
    EXPECT_STREQ(folder.c_str(), c.folder) << c.value;
  }
}

}  // namespace
