// Our SHA-256 against OpenSSL's on the same bytes: every length around the
// padding's limits (55, 56, 64 bytes) and pieces fed one after the other.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>
#include <vector>

#include "package/sha256.h"

namespace {

TEST(Sha256, MatchesOpenSsl) {
  std::mt19937 random(9);
  std::vector<std::uint8_t> bytes(300000);
  for (auto& b : bytes) b = std::uint8_t(random());
  for (std::size_t size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 300000}) {
    SCOPED_TRACE(size);
    std::uint8_t expected[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), size, expected);
    Sha256 whole;
    whole.Add(bytes.data(), size);
    auto digest = whole.Finish();
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected));
    Sha256 pieces;
    for (std::size_t at = 0; at < size;) {
      std::size_t piece = std::min<std::size_t>(random() % 150, size - at);
      pieces.Add(bytes.data() + at, piece);
      at += piece;
    }
    digest = pieces.Finish();
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected));
  }
}

}  // namespace
