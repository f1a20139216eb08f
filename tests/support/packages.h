// Packages for the extraction and run tests, written by the package writer. File
// data are raw-deflate streams of stored blocks (RFC 1951 block type 0), so
// each test states its file contents directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_writer.h"
#include "support/scratch_files.h"

namespace fixtures {

// Stored blocks of at most 65535 bytes: header byte (BFINAL, BTYPE 00), LEN,
// NLEN, the bytes.
inline std::vector<std::uint8_t> Stored(const std::string& bytes) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  do {
    std::size_t length = std::min<std::size_t>(65535, bytes.size() - at);
    bool last = at + length == bytes.size();
    out.push_back(last ? 1 : 0);
    out.push_back(std::uint8_t(length));
    out.push_back(std::uint8_t(length >> 8));
    out.push_back(std::uint8_t(~length));
    out.push_back(std::uint8_t(~length >> 8));
    out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + length);
    at += length;
  } while (at < bytes.size());
  return out;
}

struct FileSpec {
  std::string name;
  std::string content;
  std::uint8_t folderKind = 0;    // the stored numbers of FolderKind
  std::uint16_t shortcutKind = 0;  // and ShortcutKind
  std::uint8_t iconIndex = 0;
  std::uint8_t service = 0;
  std::uint64_t fileTime = 0x01D8C0DE12345600ull;  // 2022
  // Raw stream bytes to use instead of Stored(content); unpackedSize stays
  // the content's size.
  std::vector<std::uint8_t> stream = {};
};

// Writes a package (a small stub, an empty skin block, the files) to path.
inline void WritePackageFile(const std::string& path, const std::vector<FileSpec>& files) {
  PackageLayout layout;
  layout.name = "sysA Paket";
  layout.versionMajor = 1;
  layout.displayIcon = "Main.exe,0";
  layout.skin = {0, 0};
  for (const FileSpec& spec : files) {
    PackageFile file;
    file.name = spec.name;
    file.shortcutKind = ShortcutKind(spec.shortcutKind);
    file.iconIndex = spec.iconIndex;
    file.service = spec.service;
    file.folderKind = FolderKind(spec.folderKind);
    file.fileTime = spec.fileTime;
    file.unpackedSize = std::uint32_t(spec.content.size());
    if (file.folderKind != FolderKind::DataOnly) file.data = spec.stream.empty() ? Stored(spec.content) : spec.stream;
    layout.files.push_back(file);
  }
  std::vector<std::uint8_t> stub(512, 'S');
  std::vector<std::uint8_t> image = BuildPackageImage(stub, layout);
  WriteFile(path, std::string(image.begin(), image.end()));
}

inline std::uint64_t LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

inline std::string Content(const std::string& path) {
  std::string bytes;
  return ReadFile(path, &bytes) ? bytes : std::string("<missing>");
}

}  // namespace fixtures
