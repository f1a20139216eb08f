// The resource directory reader and writer, round trip: what is written reads
// back as the same resources, in place when they fit and in a section of
// their own when they do not; a damaged directory is refused, never followed
// in circles. The version information encodes and decodes to the same texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "package/pe_image.h"
#include "package/pe_resources.h"
#include "package/version_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a small PE32+ image in memory and runs the resource reader and writer on it. ImageWith
// lays down the headers, one section and the output of EncodeResources; the tests then hand the
// image to ReadResources and WriteResources, which return an empty string on success and an error
// text otherwise. Comparing whole item lists checks their order as well as their content. The
// version information test works on its encoded bytes alone and needs no image.
constexpr std::size_t PeAt = 0x80;
constexpr std::size_t OptionalAt = PeAt + 24;
// Each offset builds on the one before: 0x80 plus 4 signature and 20 file header bytes gives 0x98,
// and 0xF0 bytes of optional header put the section table at 0x188. A second 40-byte section
// header would end at 0x1D8, below the first raw data at 0x400.
constexpr std::size_t SectionsAt = OptionalAt + 0xF0;
constexpr std::uint32_t RsrcAddress = 0x2000;
constexpr std::uint32_t RsrcOffset = 0x400;
constexpr std::uint32_t RsrcRoom = 0x400;

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  // The cast comes before the shift so that a top byte of 0x80 or more does not reach the sign bit
  // of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A PE32+ image with one section .rsrc of RsrcRoom bytes holding items.
Bytes ImageWith(const std::vector<ResourceItem>& items) {
  Bytes image(RsrcOffset + RsrcRoom, 0);
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = PeAt;
  std::memcpy(image.data() + PeAt, "PE\0\0", 4);
  Put16(image, PeAt + 4, 0x8664);
  Put16(image, PeAt + 6, 1);
  Put16(image, PeAt + 20, 0xF0);
  Put16(image, OptionalAt, 0x20B);
  Put32(image, OptionalAt + 32, 0x1000);  // section alignment
  Put32(image, OptionalAt + 36, 0x200);   // file alignment
  Put32(image, OptionalAt + 56, RsrcAddress + 0x1000);
  Put32(image, OptionalAt + 60, RsrcOffset);
  image[OptionalAt + 108] = 16;
  std::memcpy(image.data() + SectionsAt, ".rsrc", 5);
  Put32(image, SectionsAt + 8, RsrcRoom);
  Put32(image, SectionsAt + 12, RsrcAddress);
  Put32(image, SectionsAt + 16, RsrcRoom);
  Put32(image, SectionsAt + 20, RsrcOffset);
  // Data entries in the directory hold image addresses, not offsets within the directory, so the
  // encoder must know where the section will be mapped.
  Bytes encoded = EncodeResources(items, RsrcAddress);
  EXPECT_LE(encoded.size(), RsrcRoom);
  std::copy(encoded.begin(), encoded.end(), image.begin() + RsrcOffset);
  Put32(image, OptionalAt + 112 + 2 * 8, RsrcAddress);
  // The directory size covers the encoded bytes only; the rest of the 0x400-byte section stays
  // zero.
  Put32(image, OptionalAt + 112 + 2 * 8 + 4, std::uint32_t(encoded.size()));
  return image;
}

ResourceItem Item(std::uint32_t type, std::uint32_t id, std::size_t size, std::uint8_t fill,
                  const char16_t* name = nullptr) {
  ResourceItem item;
  item.type.id = type;
  item.name.id = id;
  if (name) item.name.name = name;
  item.language = 0x0407;
  item.codePage = 1252;
  item.data.assign(size, fill);
  return item;
}

// The loader's order: named entries first, numbered ones ascending.
std::vector<ResourceItem> Sample() {
  // SKIN, of type 10, stands behind types 14 and 24 here, so a round trip that merely kept the
  // input order would fail.
  return {Item(3, 1, 40, 0x11), Item(3, 2, 52, 0x22), Item(10, 1716, 104, 0x33),
          Item(14, 1715, 34, 0x44), Item(24, 1, 70, 0x55), Item(10, 0, 9, 0x66, u"SKIN")};
}

TEST(PeResources, ReadWhatWasWritten) {
  std::vector<ResourceItem> items = Sample();
  Bytes image = ImageWith(items);
  std::vector<ResourceItem> read;
  ASSERT_EQ(ReadResources(image, read), "");
  // Type 10 with its named entry before the numbered one.
  std::vector<ResourceItem> expected = {items[0], items[1], items[5], items[2], items[3], items[4]};
  EXPECT_EQ(read, expected);
}

TEST(PeResources, FewerGoInPlaceMoreGetASectionOfTheirOwn) {
  std::vector<ResourceItem> items = Sample();
  Bytes image = ImageWith(items);
  std::vector<ResourceItem> read;

  std::vector<ResourceItem> fewer(items.begin(), items.begin() + 3);
  Bytes inPlace = image;
  ASSERT_EQ(WriteResources(inPlace, fewer), "");
  EXPECT_EQ(inPlace.size(), image.size());
  ASSERT_EQ(ReadResources(inPlace, read), "");
  EXPECT_EQ(read, fewer);

  std::vector<ResourceItem> more = items;
  // 3000 bytes of data alone exceed the 0x400 (1024) bytes of .rsrc, which forces the second
  // section.
  more.push_back(Item(16, 1, 3000, 0x77));
  ASSERT_EQ(WriteResources(image, more), "");
  PeHeaders headers;
  ASSERT_TRUE(ParsePeHeaders(image.data(), PeProbeSize, headers));
  ASSERT_EQ(headers.sectionCount, 2);
  EXPECT_EQ(headers.resourceAddress, 0x3000u);  // after .rsrc, section-aligned
  EXPECT_EQ(headers.sections[1].rawOffset, RsrcOffset + RsrcRoom);
  EXPECT_EQ(headers.sections[1].rawSize % 0x200, 0u);
  EXPECT_EQ(image.size(), std::size_t(headers.sections[1].rawOffset) + headers.sections[1].rawSize);
  // The data adds up to 3309 bytes and with its tables stays within 0x1000, so the new section at
  // 0x3000 takes one alignment unit.
  EXPECT_EQ(Get32(image, OptionalAt + 56), 0x3000u + 0x1000u);  // SizeOfImage
  ASSERT_EQ(ReadResources(image, read), "");
  std::vector<ResourceItem> expected = {more[0], more[1], more[5], more[2], more[3], more[6], more[4]};
  EXPECT_EQ(read, expected);
}

TEST(PeResources, RefusesDamagedDirectories) {
  Bytes image = ImageWith(Sample());
  std::vector<ResourceItem> read;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The root table's header is 16 bytes, with the count of numbered entries at 14; entries of 8
  // bytes follow, each with its offset at 4. In 0x80000000 the high bit marks a subtable and the
  // remaining offset 0 is the root itself, so following it would never end.
  const Case cases[] = {
      {"a table that points at itself", RsrcOffset + 16 + 4, 0x80000000u},
      {"a count beyond the directory", RsrcOffset + 14, 0xFFFF},
      {"a name beyond the directory", RsrcOffset + 16 + 8 * 1 + 4, 0x7FFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = image;
    // The value picks the field width: 0xFFFF goes into the 16-bit count, and a 32-bit write there
    // would spill into the first entry.
    if (c.value > 0xFFFF)
      Put32(damaged, c.at, c.value);
    else
      Put16(damaged, c.at, c.value);
    EXPECT_NE(ReadResources(damaged, read), "");
  }
}

TEST(VersionInfo, EncodesAndDecodesTheSameTexts) {
  VersionInfo info;
  info.major = 3;
  info.minor = 14;
  info.language = 0x0409;
  info.strings = {{u"CompanyName", u"Beispiel GmbH"}, {u"ProductName", u"Größe"}, {u"Empty", u""}};
  Bytes bytes = EncodeVersionInfo(info);
  EXPECT_EQ(bytes.size() % 4, 0u);
  // The block opens with its own total length as a 16-bit little-endian word.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), int(bytes.size()));
  VersionInfo read;
  ASSERT_TRUE(DecodeVersionInfo(bytes, read));
  EXPECT_EQ(read.major, 3);
  EXPECT_EQ(read.minor, 14);
  EXPECT_EQ(read.language, 0x0409);
  EXPECT_EQ(read.strings, info.strings);
  // UTF-8 whatever the execution character set.
  std::string utf8 = reinterpret_cast<const char*>(u8"Größe €");
  EXPECT_EQ(Utf16Of(utf8), u"Größe €");
  EXPECT_EQ(Utf8Of(Utf16Of(utf8)), utf8);
  EXPECT_FALSE(DecodeVersionInfo(Bytes(bytes.begin(), bytes.begin() + 10), read));
}

}  // namespace
