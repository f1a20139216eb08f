// The writer of the package format, for the publisher's tool: a package is the
// setup stub, then the data areas back to back in entry order (entry 0 the
// skin block stored raw, then one raw-deflate stream per carried file), then
// the directory and the four-byte trailer (see package_directory.h). The
// directory is padded with zeros before its trailer so that the file's length
// is a multiple of 8, as signing tools want it.
//
// CheckPackageLayout applies every rule of the reader before anything is
// written, so a package this writer produces always reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/package_directory.h"
#include "package/pe_image.h"

class DiskFile;
struct IntegrityRecord;

// One file of the software (entries 1..). Texts are ANSI bytes.
struct PackageFile {
  std::string name;               // relative to its folder
  ShortcutKind shortcutKind = ShortcutKind::None;
  std::uint8_t iconIndex = 0;
  std::uint8_t service = 0;
  FolderKind folderKind = FolderKind::Program;
  std::uint64_t fileTime = 0;
  std::uint32_t unpackedSize = 0;
  std::vector<std::uint8_t> data;  // the raw-deflate stream; empty for a data-only entry
  // The stream's size when it is written apart from the layout (data empty,
  // PackageStreamWriter); 0 otherwise.
  std::uint64_t streamSize = 0;

  std::uint64_t DataSize() const { return data.empty() ? streamSize : data.size(); }
};

struct PackageFileType {
  std::string extension;  // without the dot
  std::string program;    // relative to the program folder
  std::string thirdText;  // carried, not used by the setup
  std::uint16_t iconIndex = 0;
};

struct PackageLayout {
  std::uint8_t language = 1;  // non-zero: German
  std::uint8_t reserved = 0;
  std::uint8_t patch = 0;
  std::uint8_t versionMajor = 0;
  std::uint16_t versionMinor = 0;
  std::string name;
  std::string displayIcon;
  std::vector<std::uint8_t> skin;
  std::vector<PackageFile> files;
  std::vector<PackageFileType> associations;
};

// What is wrong with a layout: a text, which file or association it concerns
// (-1 when it concerns the package itself) and the field ("name", "version",
// "display_icon", "program", ...; empty when it concerns the whole).
struct LayoutProblem {
  std::string text;
  int file = -1;
  int association = -1;
  std::string field;
  bool Found() const { return !text.empty(); }
};

LayoutProblem CheckPackageLayout(const PackageLayout& layout, std::uint64_t stubSize);

// The directory and trailer of a package whose data areas start at dataStart.
// The layout must have passed CheckPackageLayout. With integrity, a package
// of more entry records than the integrity record holds gets their CRCs in
// the directory (integrity.h).
std::vector<std::uint8_t> EncodeDirectory(const PackageLayout& layout, std::uint32_t dataStart,
                                          const IntegrityRecord* integrity = nullptr);

// Writes stub, data areas, directory and trailer to the open target; when the
// stub is a PE image, its checksum is made for the whole file.
void WritePackage(DiskFile& target, const std::uint8_t* stub, std::uint32_t stubSize,
                  const PackageLayout& layout);

// Writes a package whose file streams arrive in pieces, so that none of them
// is ever held whole: the stub and the skin block at construction, then the
// streams of the carried files back to back in entry order (Add), then the
// directory (Finish, for the layout with every file's streamSize set).
// WritePackage is this writer with the streams taken from the layout.
class PackageStreamWriter {
 public:
  PackageStreamWriter(DiskFile& target, const std::uint8_t* stub, std::uint32_t stubSize,
                      const std::vector<std::uint8_t>& skin);
  void Add(const std::uint8_t* bytes, std::size_t count);
  // Bytes written after the stub and the skin block so far.
  std::uint64_t StreamBytes() const { return streamBytes; }
  // Writes the directory and the trailer. With integrity (the CRCs of the
  // entries), the stub's integrity record, when it has one, is filled in for
  // this package; the checksum then covers the filled record.
  void Finish(const PackageLayout& layout, const IntegrityRecord* integrity = nullptr);

 private:
  DiskFile& target;
  std::uint64_t start;
  std::uint32_t stubSize;
  bool isPe;
  std::uint32_t checksumAt;
  PeChecksum checksum;  // of everything written, when the stub is a PE image
  std::uint64_t streamBytes = 0;
  std::uint32_t recordAt = 0;  // of the stub's integrity record, 0: none
  std::vector<std::uint8_t> record;  // its bytes as the stub has them
  void Put(const std::uint8_t* bytes, std::size_t count);
};

// The whole package file in memory (tests and fuzz seeds).
std::vector<std::uint8_t> BuildPackageImage(const std::vector<std::uint8_t>& stub,
                                            const PackageLayout& layout);

// Writes the PE checksum of a whole image held in memory into its header
// (nothing for bytes that are no PE image).
void StampPeChecksum(std::vector<std::uint8_t>& image);
