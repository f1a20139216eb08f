// The installer file's identity as Windows reads it: version information
// through GetFileVersionInfoA/VerQueryValueA and the file's icon through
// ExtractIconExA, for an installer whose manifest names its publisher,
// copyright and icon, and for one that names none (the setup's own stay).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include <shellapi.h>
#include "support/win_helpers.h"

namespace {

const std::string Packages = IDENTITY_PACKAGES;

struct Version {
  std::vector<char> data;
  WORD language = 0, codePage = 0;

  explicit Version(const std::string& file) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0) return;
    data.resize(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) {
      data.clear();
      return;
    }
    WORD* translation = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &length) &&
        length >= 4) {
      language = translation[0];
      codePage = translation[1];
    }
  }

  std::string Text(const char* key) const {
    if (data.empty()) return "<no version information>";
    char path[128];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, key);
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(const_cast<char*>(data.data()), path, reinterpret_cast<void**>(&value), &length))
      return "<none>";
    return value;
  }

  DWORD FileVersionMS() const {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (data.empty() ||
        !VerQueryValueA(const_cast<char*>(data.data()), "\\", reinterpret_cast<void**>(&fixed), &length))
      return 0;
    return fixed->dwFileVersionMS;
  }
};

// The pixels of the first large icon that Windows takes for a file.
std::vector<std::uint32_t> IconPixels(const std::string& file) {
  HICON icon = nullptr;
  if (ExtractIconExA(file.c_str(), 0, &icon, nullptr, 1) != 1 || !icon) return {};
  ICONINFO info = {};
  GetIconInfo(icon, &info);
  BITMAP bitmap = {};
  GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = bitmap.bmWidth;
  format.bmiHeader.biHeight = -bitmap.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  std::vector<std::uint32_t> pixels(std::size_t(bitmap.bmWidth) * std::size_t(bitmap.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, UINT(bitmap.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  return pixels;
}

TEST(InstallerIdentity, TheManifestsVersionInformationAndIcon) {
  std::string installer = Packages + "\\identity.exe";
  Version version(installer);
  EXPECT_EQ(version.language, 0x0407);
  EXPECT_EQ(version.Text("ProductName"), "Identity Demo");
  EXPECT_EQ(version.Text("ProductVersion"), "2.7");
  EXPECT_EQ(version.Text("FileVersion"), "2.7");
  EXPECT_EQ(version.Text("CompanyName"), "Beispiel GmbH");
  EXPECT_EQ(version.Text("FileDescription"), "Identity Demo Setup");
  EXPECT_EQ(version.Text("LegalCopyright"), "© 2026 Beispiel GmbH");
  EXPECT_EQ(version.Text("OriginalFilename"), "identity.exe");
  EXPECT_EQ(version.FileVersionMS(), 0x00020007u);

  std::vector<std::uint32_t> icon = IconPixels(installer);
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(icon, IconPixels(Packages + "\\sources\\identity.ico"));
  EXPECT_NE(icon, IconPixels(SETUP_EXE_PATH));
}

TEST(InstallerIdentity, WithoutThemTheSetupsOwnStay) {
  std::string installer = Packages + "\\plain.exe";
  Version version(installer);
  Version setup(SETUP_EXE_PATH);
  EXPECT_EQ(version.language, 0x0409);
  EXPECT_EQ(version.Text("ProductName"), "Plain Demo");
  EXPECT_EQ(version.Text("ProductVersion"), "1.4");
  EXPECT_EQ(version.Text("CompanyName"), setup.Text("CompanyName"));
  EXPECT_EQ(version.Text("LegalCopyright"), setup.Text("LegalCopyright"));
  EXPECT_EQ(setup.Text("CompanyName"), "Trelvik Software");
  std::vector<std::uint32_t> icon = IconPixels(installer);
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(icon, IconPixels(SETUP_EXE_PATH));
}

// The loader takes the image with its new resources: the setup's window icon
// and its integrity record are still found through them.
TEST(InstallerIdentity, TheLoaderFindsEveryResource) {
  for (const char* name : {"identity.exe", "plain.exe"}) {
    SCOPED_TRACE(name);
    HMODULE module = LoadLibraryExA((Packages + "\\" + name).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1715), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1716), MAKEINTRESOURCEA(10)), nullptr);  // RT_RCDATA
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)), nullptr);     // the manifest
    FreeLibrary(module);
  }
}

// The installer runs as a program with its rebuilt resources: started with a
// package it refuses (its trailer damaged), it logs its start and the reason
// and ends, as any setup does.
TEST(InstallerIdentity, TheInstallerStartsAsAProgram) {
  std::string bytes = ReadWholeFile(Packages + "\\identity.exe");
  ASSERT_FALSE(bytes.empty());
  bytes[bytes.size() - 1] ^= 0x40;
  std::string name = UniqueName("identity_run");
  std::string program = UserTempFolder() + "\\" + name + ".exe";
  std::string log = UserTempFolder() + "\\" + name + ".log";
  ASSERT_TRUE(WriteWholeFile(program, bytes));
  EXPECT_EQ(RunAndWait(program, "", 60000), 0);
  std::vector<std::string> lines = ReadLines(log);
  DeleteFileA(program.c_str());
  DeleteFileA(log.c_str());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Setup wurde gestartet"), std::string::npos);
  EXPECT_NE(lines[1].find("Ungültiges Trelvik Software Paket."), std::string::npos);
}

}  // namespace
