// The check makesetup applies to every stream it writes: the stream must
// decode to exactly the file, no byte different, missing or extra, and end
// there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/stream_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Stored blocks holding parts, the last one final.
Bytes StoredStream(const std::vector<Bytes>& parts) {
  Bytes stream;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::uint32_t n = std::uint32_t(parts[i].size());
    stream.push_back(i + 1 == parts.size() ? 1 : 0);
    for (std::uint32_t v : {n, ~n}) {
      stream.push_back(std::uint8_t(v));
      stream.push_back(std::uint8_t(v >> 8));
    }
    stream.insert(stream.end(), parts[i].begin(), parts[i].end());
  }
  return stream;
}

TEST(StreamCheck, AcceptsExactlyTheBytesTheStreamHolds) {
  // 20000 bytes in three blocks: more than one request of the extraction.
  Bytes big(20000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 31 + i / 7);
  Bytes first(big.begin(), big.begin() + 9000), second(big.begin() + 9000, big.begin() + 9001),
      third(big.begin() + 9001, big.end());
  Bytes stream = StoredStream({first, second, third});
  EXPECT_TRUE(StreamDecodesTo(stream, big));

  Bytes changed = big;
  changed[15000] ^= 1;
  EXPECT_FALSE(StreamDecodesTo(stream, changed));
  EXPECT_FALSE(StreamDecodesTo(stream, Bytes(big.begin(), big.end() - 1)));  // the stream holds more
  Bytes longer = big;
  longer.push_back(0);
  EXPECT_FALSE(StreamDecodesTo(stream, longer));  // the stream ends early
  EXPECT_FALSE(StreamDecodesTo(Bytes(stream.begin(), stream.end() - 1), big));  // cut
  Bytes broken = stream;
  broken[1] ^= 0xFF;  // the first block's length no longer matches its complement
  EXPECT_FALSE(StreamDecodesTo(broken, big));
}

TEST(StreamCheck, EmptyFiles) {
  const Bytes endOfBlockOnly = {0x03, 0x00};  // what makesetup writes for an empty file
  EXPECT_TRUE(StreamDecodesTo(endOfBlockOnly, {}));
  EXPECT_TRUE(StreamDecodesTo(StoredStream({{}}), {}));
  EXPECT_FALSE(StreamDecodesTo(endOfBlockOnly, Text("x")));
  EXPECT_FALSE(StreamDecodesTo(StoredStream({Text("x")}), {}));
  EXPECT_FALSE(StreamDecodesTo({}, {}));
}

}  // namespace
