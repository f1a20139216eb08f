// Reading and writing a PE image's resource directory (see pe_resources.h).
// The image is the publisher's stub, checked by makesetup before it gets here;
// still, every offset read is checked against the bytes present.
#include "package/pe_resources.h"

#include <algorithm>
#include <cstring>

#include "package/pe_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both flags are the same bit but belong to different fields of an entry: this one is tested in
// the offset at +4, NamedEntry in the number at +0.
constexpr std::uint32_t Subdirectory = 0x80000000u;
constexpr std::uint32_t NamedEntry = 0x80000000u;
constexpr int MaxDepth = 3;

// Works byte by byte, so p needs no alignment and the host's byte order does not matter. The
// caller must make sure that both bytes exist.
std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void PutU16(std::uint8_t* p, std::uint32_t value) {
  p[0] = std::uint8_t(value);
  p[1] = std::uint8_t(value >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  PutU16(p, value & 0xFFFF);
  PutU16(p + 2, value >> 16);
}

// Rounds up by division, so the alignment need not be a power of two: Align(100, 8) is 107 / 8 * 8
// = 104. An alignment of zero returns the value unchanged instead of dividing by zero.
std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// ---------------------------------------------------------------------------
// Reading

struct Reading {
  const std::uint8_t* directory;  // the resource directory's bytes
  // Offsets within the directory are checked against this size; a resource's data is found by
  // image address and checked against the whole image instead.
  std::uint32_t size;
  const PeHeaders& headers;
  const Bytes& image;
  std::vector<ResourceItem>& items;
  std::string problem;
};

// Decodes an entry's first field into a number or a text. The name is reset first, because
// ReadTable reuses one path for all entries and an old text would otherwise hide a new number.
bool ReadName(Reading& r, std::uint32_t field, ResourceName& name) {
  name = ResourceName{};
  if (!(field & NamedEntry)) {
    name.id = field;
    return true;
  }
  std::uint64_t at = field & ~NamedEntry;
  if (at + 2 > r.size) return false;
  std::uint32_t length = GetU16(r.directory + at);
  // A name of length zero is refused, since an empty text means "use the number" everywhere else.
  // The sum is formed in 64 bits so that it cannot wrap past the size check.
  if (length == 0 || at + 2 + 2ull * length > r.size) return false;
  for (std::uint32_t i = 0; i < length; ++i) name.name.push_back(char16_t(GetU16(r.directory + at + 2 + 2 * i)));
  return true;
}

// Walks the tree depth first. Each level fills its own part of path, so at a data entry path holds
// the complete key. On failure, items read before the damage stay in the list.
bool ReadTable(Reading& r, std::uint32_t at, int depth, ResourceItem& path) {
  if (std::uint64_t(at) + 16 > r.size) return false;
  std::uint32_t count = std::uint32_t(GetU16(r.directory + at + 12)) + GetU16(r.directory + at + 14);
  // The whole entry array is checked once, before the loop: one named and two numbered entries
  // need 16 + 8 * 3 = 40 bytes from at.
  if (std::uint64_t(at) + 16 + 8ull * count > r.size) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = r.directory + at + 16 + 8 * i;
    std::uint32_t field = GetU32(entry);
    std::uint32_t offset = GetU32(entry + 4);
    if (depth == 0 && !ReadName(r, field, path.type)) return false;
    if (depth == 1 && !ReadName(r, field, path.name)) return false;
    if (depth == 2) path.language = field;
    if (offset & Subdirectory) {
      // Only three levels exist; a deeper table (or a loop) is no directory.
      if (depth + 1 >= MaxDepth || !ReadTable(r, offset & ~Subdirectory, depth + 1, path)) return false;
      continue;
    }
    // Data entries are accepted at the third level only; one higher up would give an item whose
    // key is incomplete.
    if (depth != MaxDepth - 1 || std::uint64_t(offset) + 16 > r.size) return false;
    // Unlike the other offsets, this is an image address, so it must go through the section table
    // to become a position in the file.
    std::uint32_t address = GetU32(r.directory + offset);
    std::uint32_t dataSize = GetU32(r.directory + offset + 4);
    std::uint32_t fileOffset = 0;
    if (!FileOffsetOf(r.headers, address, dataSize, fileOffset) ||
        std::uint64_t(fileOffset) + dataSize > r.image.size())
      return false;
    // A copy, because path goes on to serve the following entries. Only the copy receives the code
    // page and data.
    ResourceItem item = path;
    item.codePage = GetU32(r.directory + offset + 8);
    item.data.assign(r.image.begin() + fileOffset, r.image.begin() + fileOffset + dataSize);
    r.items.push_back(std::move(item));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing

bool NameLess(const ResourceName& a, const ResourceName& b) {
  bool aNamed = !a.name.empty(), bNamed = !b.name.empty();
  if (aNamed != bNamed) return aNamed;  // named entries first
  return aNamed ? a.name < b.name : a.id < b.id;
}

// Sorts by the keys of the three levels in turn. This puts items that share a table next to each
// other, and the Encoder finds its groups by comparing neighbours only.
bool ItemLess(const ResourceItem& a, const ResourceItem& b) {
  if (!(a.type == b.type)) return NameLess(a.type, b.type);
  if (!(a.name == b.name)) return NameLess(a.name, b.name);
  return a.language < b.language;
}

// The encoded directory, built in order: the tables of all three levels,
// then the data entries, the names and the data.
class Encoder {
 public:
  // The items are held by reference: they must outlive the Encoder and already be sorted by
  // ItemLess.
  Encoder(const std::vector<ResourceItem>& items, std::uint32_t address) : items(items), address(address) {}

  Bytes Encode() {
    // Sizes first, so that every offset is known when it is written.
    std::uint32_t tables = 0, names = 0, data = 0;
    Walk([&](std::size_t count) { tables += 16 + 8 * std::uint32_t(count); });
    for (std::size_t i = 0; i < items.size(); ++i) {
      // A text is counted once per entry that will carry it, matching the calls of PutName: a type
      // once per group, a name once per type and name. The same name under two types is stored
      // twice.
      if (i == 0 || !(items[i].type == items[i - 1].type)) names += NameSize(items[i].type);
      if (i == 0 || !(items[i].type == items[i - 1].type) || !(items[i].name == items[i - 1].name))
        names += NameSize(items[i].name);
      data += std::uint32_t(Align(items[i].data.size(), 8));
    }
    // For one item with numeric keys and 100 bytes of data, the tables take 3 * 24 = 72 bytes, the
    // data entry lies at 72, names and data start at 88, and the result has 88 + 104 = 192 bytes.
    entriesAt = tables;
    namesAt = entriesAt + 16 * std::uint32_t(items.size());
    dataAt = std::uint32_t(Align(namesAt + names, 8));
    // Everything starts as zero, so reserved fields, table timestamps and padding need no writes
    // of their own.
    out.assign(dataAt + data, 0);
    nextName = namesAt;
    nextData = dataAt;
    WriteTables();
    return out;
  }

 private:
  static std::uint32_t NameSize(const ResourceName& name) {
    return name.name.empty() ? 0 : std::uint32_t(Align(2 + 2 * name.name.size(), 2));
  }

  static const ResourceName& Key(const ResourceItem& item, int depth) {
    return depth == 0 ? item.type : item.name;
  }

  bool SameKey(std::size_t a, std::size_t b, int depth) const {
    if (depth == 2) return items[a].language == items[b].language;
    return Key(items[a], depth) == Key(items[b], depth);
  }

  // Calls visit(entry count) for every table, in the order they are laid
  // out: breadth first, level by level.
  template <typename Visit>
  void Walk(Visit visit) const {
    // Each pair is a half-open range of items that share one table. With no items the root range
    // is empty, and the result is a single table of 16 bytes without entries.
    std::vector<std::pair<std::size_t, std::size_t>> level = {{0, items.size()}};
    for (int depth = 0; depth < MaxDepth; ++depth) {
      std::vector<std::pair<std::size_t, std::size_t>> next;
      for (auto [first, end] : level) {
        std::size_t count = 0;
        for (std::size_t i = first; i < end;) {
          std::size_t j = i + 1;
          while (j < end && SameKey(i, j, depth)) ++j;
          // Every group of equal keys is one entry here and one table on the next level.
          next.push_back({i, j});
          ++count;
          i = j;
        }
        visit(count);
      }
      level = std::move(next);
    }
  }

  // Appends a text at nextName and returns the field that refers to it. It must run once per
  // entry, since each call uses up space that Encode has counted.
  std::uint32_t PutName(const ResourceName& name) {
    std::uint32_t at = nextName;
    PutU16(out.data() + at, std::uint32_t(name.name.size()));
    for (std::size_t i = 0; i < name.name.size(); ++i) PutU16(out.data() + at + 2 + 2 * i, name.name[i]);
    nextName += NameSize(name);
    return at | NamedEntry;
  }

  // Writes the tables level by level, in the order Walk counts them: the
  // tables of a level follow those of the level above.
  void WriteTables() {
    std::vector<std::pair<std::size_t, std::size_t>> level = {{0, items.size()}};
    // Runs parallel to level: levelAt[t] is the offset of the table for range level[t], fixed when
    // the parent's entry was written.
    std::vector<std::uint32_t> levelAt = {0};
    std::uint32_t tableEnd = 0;
    std::uint32_t at = 0;
    for (int depth = 0; depth < MaxDepth; ++depth) {
      std::vector<std::pair<std::size_t, std::size_t>> next;
      std::vector<std::uint32_t> nextAt;
      // Where this level's tables end: the next level's begin there.
      std::uint32_t childAt = at;
      // After this loop childAt is the start of the next level, and it then moves on as children
      // are assigned. With two types the root takes 32 bytes, so the first child table lies at 32
      // and, if that has one entry, the second at 56.
      for (auto [first, end] : level) childAt += 16 + 8 * std::uint32_t(Groups(first, end, depth));
      tableEnd = childAt;
      for (std::size_t t = 0; t < level.size(); ++t) {
        auto [first, end] = level[t];
        std::uint8_t* table = out.data() + levelAt[t];
        std::size_t named = 0, numbered = 0;
        std::size_t slot = 0;
        for (std::size_t i = first; i < end;) {
          std::size_t j = i + 1;
          while (j < end && SameKey(i, j, depth)) ++j;
          std::uint8_t* entry = table + 16 + 8 * slot++;
          if (depth < 2) {
            const ResourceName& key = Key(items[i], depth);
            PutU32(entry, key.name.empty() ? key.id : PutName(key));
            (key.name.empty() ? numbered : named)++;
            PutU32(entry + 4, childAt | Subdirectory);
            next.push_back({i, j});
            nextAt.push_back(childAt);
            // Reserves the child's full size now; the next pass computes the same count when it
            // fills that table.
            childAt += 16 + 8 * std::uint32_t(Groups(i, j, depth + 1));
          } else {
            PutU32(entry, items[i].language);
            ++numbered;
            // Items with equal type, name and language form one group, and only its first is
            // written. The data entries and space reserved for the others stay zero.
            std::uint32_t dataEntry = entriesAt + 16 * std::uint32_t(i);
            PutU32(entry + 4, dataEntry);
            // The loader expects an image address here, not a directory offset: with the directory
            // at 0x5000 and data at offset 88 it is 0x5058.
            PutU32(out.data() + dataEntry, address + nextData);
            PutU32(out.data() + dataEntry + 4, std::uint32_t(items[i].data.size()));
            PutU32(out.data() + dataEntry + 8, items[i].codePage);
            if (!items[i].data.empty())
              std::memcpy(out.data() + nextData, items[i].data.data(), items[i].data.size());
            nextData += std::uint32_t(Align(items[i].data.size(), 8));
          }
          i = j;
        }
        // Written last, when the entries have been counted. Sorting has put the named ones first,
        // so two totals are enough to tell them apart.
        PutU16(table + 12, std::uint32_t(named));
        PutU16(table + 14, std::uint32_t(numbered));
      }
      level = std::move(next);
      levelAt = std::move(nextAt);
      at = tableEnd;
    }
  }

  // Counts the distinct keys in a range, which is the number of entries its table needs. It must
  // group exactly as Walk and WriteTables do, or tables would overlap.
  std::size_t Groups(std::size_t first, std::size_t end, int depth) const {
    std::size_t count = 0;
    for (std::size_t i = first; i < end;) {
      std::size_t j = i + 1;
      while (j < end && SameKey(i, j, depth)) ++j;
      ++count;
      i = j;
    }
    return count;
  }

  const std::vector<ResourceItem>& items;
  std::uint32_t address;
  Bytes out;
  std::uint32_t entriesAt = 0, namesAt = 0, dataAt = 0;
  std::uint32_t nextName = 0, nextData = 0;
};

}  // namespace

// Clears items first, so a failure never leaves the caller's earlier contents in the list.
std::string ReadResources(const Bytes& image, std::vector<ResourceItem>& items) {
  items.clear();
  PeHeaders headers;
  std::uint32_t probe = image.size() < PeProbeSize ? std::uint32_t(image.size()) : PeProbeSize;
  if (!ParsePeHeaders(image.data(), probe, headers)) return "it is no PE image";
  // An image without resources is no error: the list is empty and so is the text.
  if (headers.resourceSize == 0) return "";
  std::uint32_t at = 0;
  if (!FileOffsetOf(headers, headers.resourceAddress, headers.resourceSize, at) ||
      std::uint64_t(at) + headers.resourceSize > image.size())
    return "its resource directory lies outside its sections";
  ResourceItem path;
  Reading reading{image.data() + at, headers.resourceSize, headers, image, items, ""};
  if (!ReadTable(reading, 0, 0, path)) return "its resource directory is damaged";
  return "";
}

// Takes its own copy to sort, leaving the caller's order alone. The sort is stable, so among items
// with equal keys the one given first is kept.
Bytes EncodeResources(std::vector<ResourceItem> items, std::uint32_t address) {
  std::stable_sort(items.begin(), items.end(), ItemLess);
  return Encoder(items, address).Encode();
}

// Every refusal comes before the first change, so when a reason is returned the image is as it
// was.
std::string WriteResources(Bytes& image, const std::vector<ResourceItem>& items) {
  PeHeaders headers;
  std::uint32_t probe = image.size() < PeProbeSize ? std::uint32_t(image.size()) : PeProbeSize;
  if (!ParsePeHeaders(image.data(), probe, headers) || headers.resourceEntryAt == 0)
    return "it is no PE image with a resource directory";
  std::uint8_t* optional = image.data() + headers.optionalAt;
  // These fields lie at the same offsets in 32-bit and 64-bit optional headers, so the format need
  // not be told apart.
  std::uint32_t sectionAlignment = GetU32(optional + 32);
  std::uint32_t fileAlignment = GetU32(optional + 36);

  // In place: the present directory starts its section, and the new one fits
  // the section's raw data and its address range.
  for (int i = 0; i < headers.sectionCount; ++i) {
    const PeSection& s = headers.sections[i];
    if (headers.resourceAddress != s.virtualAddress || headers.resourceSize == 0) continue;
    Bytes encoded = EncodeResources(items, s.virtualAddress);
    // Raw size limits the bytes in the file, the rounded virtual size the addresses before the
    // next section. A virtual size of 0x1234 rounds to 0x2000; with 0x1400 raw bytes the room is
    // 0x1400.
    std::uint32_t room = std::min<std::uint32_t>(s.rawSize, std::uint32_t(Align(s.virtualSize, sectionAlignment)));
    if (encoded.size() > room || std::uint64_t(s.rawOffset) + s.rawSize > image.size()) break;
    std::fill(image.begin() + s.rawOffset, image.begin() + s.rawOffset + s.rawSize, 0);
    std::copy(encoded.begin(), encoded.end(), image.begin() + s.rawOffset);
    std::uint8_t* header = image.data() + headers.sectionTableAt + 40 * i;
    // The virtual size only grows, and stays within its rounded range, so neither later sections
    // nor the size of the image move.
    if (encoded.size() > s.virtualSize) PutU32(header + 8, std::uint32_t(encoded.size()));
    PutU32(image.data() + headers.resourceEntryAt + 4, std::uint32_t(encoded.size()));
    return "";
  }

  // Otherwise a section of its own after everything else: its header goes
  // after the last one, which needs room before the first section's data.
  std::uint64_t tableEnd = headers.sectionTableAt + 40ull * (headers.sectionCount + 1);
  std::uint64_t firstData = GetU32(optional + 60);  // SizeOfHeaders
  std::uint64_t endAddress = 0;
  for (int i = 0; i < headers.sectionCount; ++i) {
    const PeSection& s = headers.sections[i];
    // Sections without raw data are passed over, because their file offset says nothing about
    // where data begins.
    if (s.rawSize > 0 && s.rawOffset < firstData) firstData = s.rawOffset;
    endAddress = std::max<std::uint64_t>(endAddress, s.virtualAddress + std::max(s.virtualSize, s.rawSize));
  }
  if (tableEnd > firstData || headers.sectionCount >= MaxPeSections)
    return "it has no room for the header of another section";
  // The slot must be unused: a nonzero byte means that something other than the section table
  // occupies it.
  for (std::uint64_t i = tableEnd - 40; i < tableEnd; ++i)
    if (image[i] != 0) return "it has no room for the header of another section";
  std::uint64_t address = Align(endAddress, sectionAlignment);
  // An image of 0x12345 bytes with a file alignment of 0x200 gets its new section at 0x12400; the
  // gap is filled with zeros.
  std::uint64_t offset = Align(image.size(), fileAlignment);
  if (address > 0x7FFFFFFF || offset > 0x7FFFFFFF) return "it is too large";
  Bytes encoded = EncodeResources(items, std::uint32_t(address));
  std::uint32_t rawSize = std::uint32_t(Align(encoded.size(), fileAlignment));
  image.resize(offset, 0);
  image.insert(image.end(), encoded.begin(), encoded.end());
  image.resize(offset + rawSize, 0);

  std::uint8_t* header = image.data() + tableEnd - 40;
  // Growing the vector may have moved its bytes, so pointers taken before are no longer valid.
  optional = image.data() + headers.optionalAt;
  std::memcpy(header, ".rsrc2\0\0", 8);
  PutU32(header + 8, std::uint32_t(encoded.size()));
  PutU32(header + 12, std::uint32_t(address));
  PutU32(header + 16, rawSize);
  PutU32(header + 20, std::uint32_t(offset));
  PutU32(header + 36, 0x40000040u);  // initialized data, readable
  PutU16(image.data() + headers.sectionCountAt, std::uint32_t(headers.sectionCount + 1));
  PutU32(optional + 8, GetU32(optional + 8) + rawSize);  // SizeOfInitializedData
  // The size of the image must cover the new section, which has the highest addresses, or the
  // loader would reject the file.
  PutU32(optional + 56, std::uint32_t(Align(address + encoded.size(), sectionAlignment)));
  PutU32(image.data() + headers.resourceEntryAt, std::uint32_t(address));
  PutU32(image.data() + headers.resourceEntryAt + 4, std::uint32_t(encoded.size()));
  return "";
}
