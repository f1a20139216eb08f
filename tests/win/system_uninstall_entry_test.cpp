// The uninstall entry under Wine, read back value by value through the
// registry API.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "support/capture_log.h"
#include "support/registry_acl.h"
#include "support/registry_values.h"
#include "support/win_helpers.h"
#include "system/uninstall_entry.h"

namespace {

// One registry value as stored. The bytes are kept raw, with any terminating zero, so that a
// comparison also covers the terminator and the length.
struct Stored {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

// Changes ASCII letters alone: 'A' is 65 and becomes 97, 'a'. Other bytes, umlauts included, pass
// through.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

// The zero is added by count, because appending the literal "\0" would add nothing.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// The four bytes as they lie in memory, the way REG_DWORD data is read back: 3 becomes 03 00 00 00
// on a little-endian machine.
std::string Dword(std::uint32_t value) { return std::string(reinterpret_cast<char*>(&value), 4); }

class UninstallEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    savedName = PackageName;
    name = UniqueName("sysB_Demo");
    PackageName.Set(name.c_str());
    key = std::string(UninstallKeyPrefix) + name;
    demo.header[HeaderMajor] = 3;
    demo.header[4] = 12;
    demo.startMenuLinks = demo.desktopLinks = true;
    demo.ProgramFolder.Set("D:\\Apps\\Demo");
    demo.DisplayIconText.Set("Demo.exe,1");
    for (std::uint32_t size : {40000u, 999u}) {
      demo.AddRecord(std::make_unique<PackageEntry>());
      demo.entries[demo.entryCount - 1]->unpackedSize = size;
    }
  }
  void TearDown() override {
    OpenKeyToEveryone(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (key + "\\sub").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    PackageName = savedName;
  }

  Stored Value(const char* value) {
    RegistryValue read = ReadRegistryValue(HKEY_LOCAL_MACHINE, key, value);
    return {read.present, read.type, std::string(read.bytes.begin(), read.bytes.end())};
  }
  void SetRaw(const char* value, DWORD type, const std::string& bytes) {
    RegistryValue raw{true, type, std::vector<BYTE>(bytes.begin(), bytes.end())};
    ASSERT_TRUE(WriteRegistryValue(HKEY_LOCAL_MACHINE, key, value, raw));
  }

  Text savedName;
  std::string name, key;
  PackageDirectory demo;
  CaptureLog log;
};

TEST_F(UninstallEntry, DemoIsWrittenValueByValue) {
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  SYSTEMTIME today;
  GetLocalTime(&today);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  const std::string url = SETUP_MAKER_URL;
  struct Expected {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  const Expected expected[] = {
      {"DisplayName", REG_SZ, Sz(name)},
      {"UninstallString", REG_SZ, Sz("\"D:\\Apps\\Demo\\Demo_Setup.exe\"")},
      {"HelpLink", REG_SZ, Sz(url + "/install.php")},
      {"URLUpdateInfo", REG_SZ, Sz(Lower(url + "/" + name + ".php"))},
      {"URLInfoAbout", REG_SZ, Sz(url)},
      {"Publisher", REG_SZ, Sz("Trelvik AG")},
      {"Flags", REG_DWORD, Dword(3)},
      {"DisplayIcon", REG_SZ, Sz("D:\\Apps\\Demo\\Demo.exe,1")},
      {"EstimatedSize", REG_DWORD, Dword(0)},  // 999 bytes after the skin block
      {"InstallLocation", REG_SZ, Sz("D:\\Apps\\Demo")},
      {"InstallDate", REG_SZ, Sz(date)},
      {"VersionMajor", REG_DWORD, Dword(3)},
      {"VersionMinor", REG_DWORD, Dword(12)},
      {"DisplayVersion", REG_SZ, Sz("3.12")},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    Stored stored = Value(e.name);
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.type, e.type);
    EXPECT_EQ(stored.bytes, e.bytes);
  }
  EXPECT_FALSE(Value("DataPath").present);
  EXPECT_EQ(log.lines, std::vector<std::string>(1, "Der Software Eintrag " + name + " wurde geschrieben"));

  // One byte more makes 1000: the size is counted, not estimated.
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 1);
  EXPECT_EQ(Value("EstimatedSize").bytes, Dword(1));
}

TEST_F(UninstallEntry, KeyThatCannotBeWrittenAborts) {
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  ASSERT_TRUE(RestrictKeyToReading(HKEY_LOCAL_MACHINE, key.c_str()));
  // A changed version makes a write that got through visible: DisplayVersion would then read 3.13.
  demo.header[4] = 13;
  EXPECT_THROW(WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0), AbortException);
  EXPECT_EQ(log.errors, std::vector<std::string>{"Software konnte nicht registriert werden"});
  EXPECT_EQ(Value("DisplayVersion").bytes, Sz("3.12"));
}

TEST_F(UninstallEntry, ReinstallRewritesAndDropsDataPath) {
  demo.DataFolder.Set("D:\\Data\\Demo");
  demo.addToPath = true;
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  EXPECT_EQ(Value("DataPath").bytes, Sz("D:\\Data\\Demo"));
  SetRaw("txt", REG_SZ, Sz("txtfile"));  // a saved file type, not ours to rewrite

  demo.DataFolder.clear();
  demo.addToPath = false;
  demo.allUsers = true;
  demo.header[4] = 13;
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  EXPECT_FALSE(Value("DataPath").present);
  EXPECT_EQ(Value("Flags").bytes, Dword(11));
  EXPECT_EQ(Value("DisplayVersion").bytes, Sz("3.13"));
  EXPECT_EQ(Value("txt").bytes, Sz("txtfile"));
  EXPECT_EQ(log.lines, std::vector<std::string>(2, "Der Software Eintrag " + name + " wurde geschrieben"));
}

TEST_F(UninstallEntry, ReadBack) {
  PackageDirectory installed;
  Text setupCopy;
  EXPECT_TRUE(ReadUninstallEntry(installed, setupCopy)) << "no key: nothing installed";

  demo.DataFolder.Set("D:\\Data\\Demo");
  demo.allUsers = true;
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  EXPECT_FALSE(ReadUninstallEntry(installed, setupCopy));
  EXPECT_STREQ(setupCopy.c_str(), "D:\\Apps\\Demo\\Demo_Setup.exe");
  EXPECT_STREQ(installed.ProgramFolder.c_str(), "D:\\Apps\\Demo");
  EXPECT_STREQ(installed.DataFolder.c_str(), "D:\\Data\\Demo");
  EXPECT_TRUE(installed.startMenuLinks && installed.desktopLinks && installed.allUsers);
  EXPECT_FALSE(installed.addToPath);

  // An entry written by hand: no quotes, no "Flags", no "DataPath", and a
  // "Flags" of the wrong type. Whatever is missing keeps what was there.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  SetRaw("UninstallString", REG_SZ, Sz("E:\\Other\\Demo_Setup.exe"));
  PackageDirectory kept;
  kept.addToPath = kept.desktopLinks = true;
  kept.DataFolder.Set("D:\\Kept");
  Text copy;
  EXPECT_FALSE(ReadUninstallEntry(kept, copy));
  EXPECT_STREQ(copy.c_str(), "E:\\Other\\Demo_Setup.exe");
  EXPECT_STREQ(kept.ProgramFolder.c_str(), "E:\\Other");
  EXPECT_STREQ(kept.DataFolder.c_str(), "D:\\Kept");
  EXPECT_TRUE(kept.addToPath && kept.desktopLinks);
  SetRaw("Flags", REG_SZ, Sz("8"));
  EXPECT_FALSE(ReadUninstallEntry(kept, copy));
  EXPECT_TRUE(kept.addToPath && kept.desktopLinks);
  EXPECT_FALSE(kept.allUsers);

  // A value longer than a text counts as missing, not as cut.
  SetRaw("DataPath", REG_SZ, Sz(std::string(600, 'x')));
  EXPECT_FALSE(ReadUninstallEntry(kept, copy));
  EXPECT_STREQ(kept.DataFolder.c_str(), "D:\\Kept");
  EXPECT_EQ(log.lines, std::vector<std::string>(1, "Der Software Eintrag " + name + " wurde geschrieben"));
}

TEST_F(UninstallEntry, Delete) {
  WriteUninstallEntry(demo, "D:\\Apps\\Demo\\Demo_Setup.exe", 0);
  SetRaw("txt", REG_SZ, Sz("txtfile"));
  // A subkey keeps the key from being deleted.
  HKEY sub;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (key + "\\sub").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  // A registry key deleted while a handle is open lingers until that handle is closed, so it is
  // closed before the deletions below.
  RegCloseKey(sub);
  EXPECT_THROW(DeleteUninstallEntry(), AbortException);
  EXPECT_EQ(log.errors,
            std::vector<std::string>{"Der Software Eintrag " + name + " konnte nicht gelöscht werden"});
  // A failed deletion leaves the entry's values in place, so it can be tried again.
  EXPECT_TRUE(Value("DisplayName").present);

  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (key + "\\sub").c_str());
  log.Clear();
  // The whole key goes, including the foreign "txt" value.
  DeleteUninstallEntry();
  EXPECT_EQ(log.lines, std::vector<std::string>{"Der Software Eintrag " + name + " wurde gelöscht"});
  HKEY gone;
  // The exact code matters: access denied, for example, would also fail to open the key but would
  // mean that it still exists.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
  // Gone already: deleted as far as it goes, nothing to report.
  log.Clear();
  DeleteUninstallEntry();
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
