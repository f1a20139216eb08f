/*
 * Builds and parses the binary version resource of a Windows program, and converts text between
 * UTF-8 and UTF-16. Writing nests calls of Block, which all append to one buffer and fill in each
 * length once the children are there. Reading goes the other way: ReadNode checks one block and
 * locates its parts, and ForChildren steps through the blocks inside it. Both sides align to 4
 * bytes counted from the start of the resource, so the buffer must begin with the root block.
 */
#include "package/version_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

void SetU16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = std::uint8_t(value);
  out[at + 1] = std::uint8_t(value >> 8);
}

// Aligns by the size of the whole buffer, which is why nested blocks must be written into the same
// one.
void Pad(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}

std::uint16_t GetU16(const Bytes& bytes, std::size_t at) {
  return std::uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t GetU32(const Bytes& bytes, std::size_t at) {
  return GetU16(bytes, at) | (std::uint32_t(GetU16(bytes, at + 2)) << 16);
}

// One block: its header and key, its value, and the children that fill()
// appends. Blocks start 4-byte aligned (the whole resource starts so).
template <typename Fill>
void Block(Bytes& out, const std::u16string& key, const Bytes& value, std::uint32_t valueLength,
           std::uint16_t type, Fill fill) {
  // Padding comes before the length is measured from start, so a block's length never includes the
  // gap between it and its next sibling.
  Pad(out);
  std::size_t start = out.size();
  PutU16(out, 0);
  // The unit depends on type: bytes for binary values (0), UTF-16 units for text (1). That is why
  // the length is passed separately from value.
  PutU16(out, valueLength);
  PutU16(out, type);
  for (char16_t c : key) PutU16(out, c);
  PutU16(out, 0);
  Pad(out);
  out.insert(out.end(), value.begin(), value.end());
  fill(out);
  // Replaces the zero written at start, now that value and children have their final size.
  SetU16(out, start, std::uint32_t(out.size() - start));
}

const auto NoChildren = [](Bytes&) {};

char16_t HexDigit(unsigned value) { return char16_t(value < 10 ? '0' + value : 'A' + value - 10); }

// Spells the language as four hex digits, highest first: 0x0407 gives "040704B0".
std::u16string TableKey(std::uint16_t language) {
  std::u16string key;
  for (int shift = 12; shift >= 0; shift -= 4) key += HexDigit((language >> shift) & 0xF);
  return key + u"04B0";  // code page 1200: UTF-16
}

// A block as read: where its parts lie in the bytes.
struct Node {
  std::size_t start = 0, end = 0;  // the block
  std::size_t value = 0;           // its value
  std::uint16_t valueLength = 0, type = 0;
  std::u16string key;
  std::size_t children = 0;        // first child
};

// Reads the block at the given position, which must end by limit, the end of its parent. Fails
// when the header, the block or the key's closing zero does not fit.
bool ReadNode(const Bytes& bytes, std::size_t at, std::size_t limit, Node& node) {
  if (at + 6 > limit) return false;
  std::uint16_t length = GetU16(bytes, at);
  // The minimum of 6 also guarantees that ForChildren moves forward; a length of zero would keep
  // it in place.
  if (length < 6 || at + length > limit) return false;
  node = Node{};
  node.start = at;
  node.end = at + length;
  node.valueLength = GetU16(bytes, at + 2);
  node.type = GetU16(bytes, at + 4);
  std::size_t p = at + 6;
  for (;;) {
    if (p + 2 > node.end) return false;
    char16_t c = char16_t(GetU16(bytes, p));
    p += 2;
    if (c == 0) break;
    node.key += c;
  }
  p = (p + 3) & ~std::size_t(3);
  node.value = p;
  std::size_t valueBytes = node.type == 1 ? 2u * node.valueLength : node.valueLength;
  // A value said to be longer than its block is cut at the block's end rather than refused.
  if (p + valueBytes > node.end) valueBytes = node.end > p ? node.end - p : 0;
  // May lie past the end when there are no children; ForChildren then visits nothing. For a
  // "Translation" block at 0, the key ends at 30, the value starts at 32 and children would start
  // at 36.
  node.children = (p + valueBytes + 3) & ~std::size_t(3);
  return true;
}

template <typename Visit>
bool ForChildren(const Bytes& bytes, const Node& parent, Visit visit) {
  // Fewer than 6 bytes cannot hold a header, so such a rest is taken as the end. A false from
  // visit stops the walk and is passed up through all levels.
  for (std::size_t at = parent.children; at + 6 <= parent.end;) {
    Node child;
    if (!ReadNode(bytes, at, parent.end, child)) return false;
    if (!visit(child)) return false;
    at = (child.end + 3) & ~std::size_t(3);
  }
  return true;
}

}  // namespace

// The first match wins. A missing key and an empty text both give an empty result.
std::u16string VersionInfo::Find(const std::u16string& key) const {
  for (const auto& [name, text] : strings)
    if (name == key) return text;
  return {};
}

std::vector<std::uint8_t> EncodeVersionInfo(const VersionInfo& info) {
  Bytes fixed;
  // Major goes in the upper half: version 2.5 becomes 0x00020005. It is used for both the file and
  // the product version.
  std::uint32_t version = (std::uint32_t(info.major) << 16) | info.minor;
  for (std::uint32_t field : {0xFEEF04BDu, 0x00010000u, version, 0u, version, 0u, 0x3Fu, 0u,
                              0x00040004u /* Windows NT */, 1u /* application */, 0u, 0u, 0u})
    PutU32(fixed, field);
  Bytes out;
  Block(out, u"VS_VERSION_INFO", fixed, std::uint32_t(fixed.size()), 0, [&](Bytes& o) {
    Block(o, u"StringFileInfo", {}, 0, 1, [&](Bytes& o2) {
      Block(o2, TableKey(info.language), {}, 0, 1, [&](Bytes& o3) {
        for (const auto& [key, text] : info.strings) {
          Bytes value;
          for (char16_t c : text) PutU16(value, c);
          PutU16(value, 0);
          // The length counts the closing zero, in units rather than bytes: "1.0" has length 4 and
          // takes 8 bytes.
          Block(o3, key, value, std::uint32_t(text.size() + 1), 1, NoChildren);
        }
      });
    });
    Block(o, u"VarFileInfo", {}, 0, 1, [&](Bytes& o2) {
      Bytes translation;
      PutU16(translation, info.language);
      PutU16(translation, 1200);
      Block(o2, u"Translation", translation, 4, 0, NoChildren);
    });
  });
  return out;
}

bool DecodeVersionInfo(const std::vector<std::uint8_t>& bytes, VersionInfo& info) {
  info = VersionInfo{};
  Node root;
  if (!ReadNode(bytes, 0, bytes.size(), root) || root.key != u"VS_VERSION_INFO") return false;
  // The 13 fixed fields take 52 bytes. Without them, or without their signature, the version stays
  // 0.0 and the strings are still read.
  if (root.valueLength >= 52 && root.value + 52 <= root.end && GetU32(bytes, root.value) == 0xFEEF04BDu) {
    std::uint32_t version = GetU32(bytes, root.value + 8);
    info.major = std::uint16_t(version >> 16);
    info.minor = std::uint16_t(version);
  }
  bool tableRead = false;
  return ForChildren(bytes, root, [&](const Node& block) {
    if (block.key != u"StringFileInfo") return true;
    return ForChildren(bytes, block, [&](const Node& table) {
      // Only the first string table is used; later ones are passed over, so strings of several
      // languages do not mix.
      if (tableRead) return true;
      tableRead = true;
      info.language = 0;
      for (std::size_t i = 0; i < 4 && i < table.key.size(); ++i) {
        char16_t c = table.key[i];
        // Setting bit 0x20 turns capitals into small letters, so both spellings work: "0407" gives
        // 0, 4, 0x40, 0x407.
        info.language = std::uint16_t(info.language * 16 + (c >= 'A' ? (c | 0x20) - 'a' + 10 : c - '0'));
      }
      return ForChildren(bytes, table, [&](const Node& string) {
        std::u16string text;
        // The text ends at its first zero or at the block's end; the stated value length plays no
        // part.
        for (std::size_t p = string.value; p + 2 <= string.end; p += 2) {
          char16_t c = char16_t(GetU16(bytes, p));
          if (c == 0) break;
          text += c;
        }
        info.strings.push_back({string.key, text});
        return true;
      });
    });
  });
}

std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Keeps the lead byte's payload: five bits with one following byte, four with two, three with
    // three. For C3 A4 this leaves 3, and the next byte makes it 0xE4.
    if (more) code = c & (0x3F >> more);
    ++i;
    for (int k = 0; k < more && i < utf8.size(); ++k, ++i) code = (code << 6) | (utf8[i] & 0x3F);
    if (code >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, which splits into D83D
      // and DE00.
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

std::string Utf8Of(const std::u16string& utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t code = utf16[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size()) {
      // Joins a surrogate pair and steps past its second half: D83D DE00 gives 0x1F600, written
      // below as the four bytes F0 9F 98 80.
      code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}
