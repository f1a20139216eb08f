// The skin image table; see skin_image_table.h.
#include "images/skin_image_table.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/text.h"
#include "files/log.h"
#include "images/png_decoder.h"

SkinImageTable SkinImages;

SkinImageTable::~SkinImageTable() { CloseSkinImages(); }

SkinImageTable::Store& SkinImageTable::Storage() {
  if (!store) store = std::make_unique<Store>();
  return *store;
}

void SkinImageTable::InitSkinImages() {
  CloseSkinImages();
  Storage();
  file.InitUnopened();
  WhitePixelImage(fallback);
}

void SkinImageTable::OpenSkinImages(const char* path, std::uint64_t blockOffset) {
  Store& opened = Storage();
  opened.namedCount = 0;
  try {
    file.SetName(path);
    file.Open(OpenMode::ReadShared);
    fileSize = file.GetSize();
    file.Seek(blockOffset);
    file.ReadExact(opened.directory, SkinDirectorySize);
    blockStart = blockOffset;
    std::uint8_t* name = opened.directory + 8;
    std::uint16_t named = 0;
    for (std::uint16_t i = 0; i < SkinRecordCount; ++i, name += SkinRecordSize) {
      name[SkinNameCapacity - 1] = 0;
      if (name[0]) {
        opened.initial[named] = FoldCase(char(name[0]));
        opened.named[named++] = i;
      }
    }
    opened.namedCount = named;
  } catch (const AbortException&) {
    // The file layer has written its line; the setup goes on without skin.
    std::memset(opened.directory, 0, SkinDirectorySize);
    file.Close();
  }
}

std::uint16_t SkinImageTable::FindSkinImage(const char* name, bool report) {
  // An open file means the store exists. The later of two records with the
  // same name wins, so the named records are searched from the last.
  if (file.IsOpen()) {
    char initial = FoldCase(name[0]);
    for (std::uint16_t k = store->namedCount; k > 0; --k) {
      if (store->initial[k - 1] != initial) continue;
      std::uint16_t index = store->named[k - 1];
      if (SameText(NameAt(index), name)) return std::uint16_t(index + 1);
    }
  }
  if (report) LogMessageF("Bild %s nicht gefunden", name);
  return 0;
}

const char* SkinImageTable::RecordName(std::uint16_t index) const {
  if (index == 0 || index > SkinRecordCount || !store) return "";
  return NameAt(index - 1u);
}

const Image& SkinImageTable::Fallback() {
  // CloseSkinImages frees the fallback with the cache; a request after it
  // still gets a drawable picture.
  if (fallback.Empty()) WhitePixelImage(fallback);
  return fallback;
}

const Image& SkinImageTable::GetImage(const char* name, PixelValue colourBottom, PixelValue colourTop) {
  for (std::uint16_t i = 0; i < cacheCount; ++i) {
    const SkinCacheEntry& entry = store->cache[i];
    if (entry.colourBottom == colourBottom && entry.colourTop == colourTop && entry.kind == 0 &&
        SameText(RecordName(entry.directoryIndex), name))
      return entry.image.Empty() ? Fallback() : entry.image;
  }
  std::uint16_t index = FindSkinImage(name, true);
  if (index == 0) return Fallback();
  // The program asks for far fewer images than the cache holds; should it
  // ever be full, the picture is the fallback rather than a block that
  // nothing would free.
  if (cacheCount >= CacheCapacity) return Fallback();
  SkinCacheEntry& entry = store->cache[cacheCount];
  // A record that gives the fallback keeps no copy of it: the entry stays
  // empty and stands for the fallback, an opaque pixel that no background
  // changes.
  bool decoded = DecodeRecord(index, entry.image);
  if (decoded) {
    // Palette and grey pictures (as other writers' skins hold them) are
    // widened to 32 bits, as cursors are, so that flattening and compositing
    // treat every skin image alike.
    if (entry.image.BitsPerPixel() != 32) {
      Image wide;
      ConvertToImage32(wide, entry.image);
      entry.image = std::move(wide);
    }
    FlattenOnGradient(entry.image, colourBottom, colourTop);
  }
  entry.colourBottom = colourBottom;
  entry.colourTop = colourTop;
  entry.directoryIndex = index;
  entry.kind = 0;
  ++cacheCount;
  return decoded ? entry.image : Fallback();
}

void SkinImageTable::DecodeSkinImage(std::uint16_t index, Image& image) {
  if (!DecodeRecord(index, image)) CopyImage(image, Fallback());
}

bool SkinImageTable::DecodeRecord(std::uint16_t index, Image& image) {
  if (index == 0 || index > SkinRecordCount || !file.IsOpen()) return false;
  SkinRecord read = ReadSkinRecord(store->directory, index - 1u);
  std::uint64_t offset = blockStart + read.offset;
  std::uint32_t size = read.size;
  // A record that reaches past the end of the file is corrupt; it is not
  // read, so a bogus size cannot make the table allocate it.
  if (offset > fileSize || size > fileSize - offset) return false;
  try {
    // Most skin pictures are small files: those are read onto the stack.
    std::uint8_t small[4096];
    std::unique_ptr<std::uint8_t[]> large;
    std::uint8_t* data = small;
    if (size > sizeof small) {
      large.reset(new std::uint8_t[size]);
      data = large.get();
    }
    file.Seek(offset);
    file.ReadExact(data, size);
    BufferedReader reader;
    reader.OpenMemory(NameAt(index - 1u), data, size);
    DecodePng(image, reader);
    return true;
  } catch (const DecodeError&) {
    return false;
  } catch (const AbortException&) {
    // A read failure or an oversized picture, logged where it happened.
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void SkinImageTable::CloseSkinImages() {
  for (std::uint16_t i = 0; i < cacheCount; ++i) {
    FreeImage(store->cache[i].image);
    store->cache[i] = SkinCacheEntry{};
  }
  cacheCount = 0;
  FreeImage(fallback);
  file.Close();
}
