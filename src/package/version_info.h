// The VERSIONINFO resource (RT_VERSION): what Windows shows as a file's
// product name, version and publisher. A tree of blocks, each: u16 length
// (the whole block, children included), u16 value length (in bytes for
// binary values, in UTF-16 code units for texts), u16 type (1 text, 0 binary),
// the zero-terminated UTF-16 key, padding to 4 bytes, the value, padding to 4,
// then the children. The root "VS_VERSION_INFO" holds the fixed file info
// (signature 0xFEEF04BD, file and product version), then "StringFileInfo"
// with one table per language and code page ("040704B0": German, UTF-16) of
// named texts, and "VarFileInfo" with "Translation" naming that table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VersionInfo {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t language = 0x0407;  // the string table's language
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // in order

  // The text of a key, empty when there is none.
  std::u16string Find(const std::u16string& key) const;
};

std::vector<std::uint8_t> EncodeVersionInfo(const VersionInfo& info);
// False when the bytes are no VERSIONINFO; reads the first string table.
bool DecodeVersionInfo(const std::vector<std::uint8_t>& bytes, VersionInfo& info);

// UTF-8 to UTF-16 and back (texts of the manifest and of makesetup's output).
std::u16string Utf16Of(const std::string& utf8);
std::string Utf8Of(const std::u16string& utf16);
