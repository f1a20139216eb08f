// The skin image table: the named pictures of the user interface, read from
// the skin block in the program's own file (package entry 0).
//
// The directory is read once; images are found by name (case-insensitive,
// the later record winning), decoded on first use, resolved against a
// background and kept in the cache until the end of the program. Every image
// a getter returns is owned by the table: callers never free it, and it stays
// valid until CloseSkinImages. An image that cannot be found or decoded is the
// fallback, a 1 x 1 opaque white picture.
#pragma once

#include <cstdint>
#include <memory>

#include "files/disk_file.h"
#include "images/image.h"
#include "images/skin_block.h"

struct SkinCacheEntry {
  Image image;  // empty when the record gave the fallback
  PixelValue colourBottom = 0;
  PixelValue colourTop = 0;
  std::uint16_t directoryIndex = 0;  // 1-based
  std::uint8_t kind = 0;
};

class SkinImageTable {
 public:
  static constexpr std::uint16_t CacheCapacity = 1000;

  // Constructing allocates nothing, so the program's table can be a static
  // object; InitSkinImages at start-up prepares it. The directory and the
  // cache are allocated then: the static table itself stays a few hundred
  // bytes in the program file.
  SkinImageTable() = default;
  ~SkinImageTable();
  SkinImageTable(const SkinImageTable&) = delete;
  SkinImageTable& operator=(const SkinImageTable&) = delete;

  // Nothing opened, empty cache, the fallback created.
  void InitSkinImages();
  // Opens path for shared reading and reads the 12000-byte directory at
  // blockOffset. A failure is reported by the file layer; the table then has
  // no images and every request gives the fallback.
  void OpenSkinImages(const char* path, std::uint64_t blockOffset);
  // Directory index 1..500 of the name, searched from record 500 down, or 0;
  // with report set a miss writes "Bild %s nicht gefunden".
  std::uint16_t FindSkinImage(const char* name, bool report);

  // The image with its transparency resolved against a vertical gradient from
  // colourBottom (bottom row) to colourTop (top row); both opaque, or else the
  // alpha is kept.
  const Image& GetImage(const char* name, PixelValue colourBottom, PixelValue colourTop);
  const Image& GetSkinImage(const char* name) { return GetImage(name, DialogGreyPixel, DialogGreyPixel); }
  const Image& GetSkinImageOnWhite(const char* name) { return GetImage(name, OpaqueWhite, OpaqueWhite); }
  const Image& GetSkinImageRaw(const char* name) { return GetImage(name, 0, 0); }

  // Decodes directory entry index into image; on any failure the image becomes
  // a copy of the fallback. Never raises.
  void DecodeSkinImage(std::uint16_t index, Image& image);

  // Frees every cached image and the fallback, and closes the file.
  void CloseSkinImages();

  bool IsOpen() const { return file.IsOpen(); }
  std::uint16_t CacheCount() const { return cacheCount; }
  const Image& Fallback();
  // The record's name (1-based index), "" for 0 or an index beyond 500.
  const char* RecordName(std::uint16_t index) const;

 private:
  struct Store {
    SkinCacheEntry cache[CacheCapacity];
    // The directory as read, each name cut to its 15 characters where it
    // stands; a record's numbers are read from it when the record is used.
    std::uint8_t directory[SkinDirectorySize] = {};
    // The 0-based indices of the records with a name, in directory order: a
    // block holds far fewer images than records, and lookups walk only these.
    std::uint16_t named[SkinRecordCount] = {};
    // The first character of each of those names, upper case as SameText
    // compares it: a lookup compares whole names only where it matches.
    char initial[SkinRecordCount] = {};
    std::uint16_t namedCount = 0;
  };
  // The store, made on first use.
  Store& Storage();
  // DecodeSkinImage without the fallback: false, and image left as it was,
  // on any failure.
  bool DecodeRecord(std::uint16_t index, Image& image);

  // The name of record i (0-based) in the directory as read.
  const char* NameAt(std::uint32_t i) const {
    return reinterpret_cast<const char*>(store->directory + std::size_t(i) * SkinRecordSize + 8);
  }

  DiskFile file;
  std::uint64_t fileSize = 0;
  std::uint64_t blockStart = 0;  // the file offset of the directory
  std::uint16_t cacheCount = 0;
  std::unique_ptr<Store> store;
  Image fallback;
};

// The program's one table (created with the setup's other objects at start).
extern SkinImageTable SkinImages;
