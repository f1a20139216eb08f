// Our CRC-32 against zlib's crc32 on the same bytes: every length around the
// folding path's limits (64 bytes, multiples of 16), every start alignment,
// pieces fed one after the other, and a few megabytes at once.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "package/crc32.h"

namespace {

std::vector<std::uint8_t> Random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = std::uint8_t(random());
  return bytes;
}

std::uint32_t Zlib(const std::uint8_t* bytes, std::size_t size) {
  return std::uint32_t(crc32(crc32(0, nullptr, 0), bytes, uInt(size)));
}

TEST(Crc32, MatchesZlibForEveryLengthAndAlignment) {
  std::vector<std::uint8_t> bytes = Random(400, 1);
  for (std::size_t start = 0; start < 16; ++start)
    for (std::size_t size = 0; start + size <= bytes.size(); ++size)
      ASSERT_EQ(Crc32Of(bytes.data() + start, size), Zlib(bytes.data() + start, size))
          << "start " << start << " size " << size;
}

TEST(Crc32, PiecesGiveTheSameAsTheWhole) {
  std::vector<std::uint8_t> bytes = Random(3 << 20, 2);
  std::uint32_t whole = Zlib(bytes.data(), bytes.size());
  EXPECT_EQ(Crc32Of(bytes.data(), bytes.size()), whole);
  std::mt19937 random(3);
  Crc32 crc;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t piece = std::min<std::size_t>(random() % 20000, bytes.size() - at);
    crc.Add(bytes.data() + at, piece);
    at += piece;
  }
  EXPECT_EQ(crc.Value(), whole);
  // Known value of the standard check string.
  EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
}

}  // namespace
