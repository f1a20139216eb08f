// The check makesetup applies to every stream it writes: the stream must
// decode to exactly the file, no byte different, missing or extra, and end
// there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/disk_file.h"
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

// Read back from a file: the stream starts where the reader stands, and every
// byte of the file is reported as compared, in order, once.
TEST(StreamCheck, StreamReadFromAReaderAtItsPosition) {
  Bytes big(3u << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7 + i / 1000);
  std::vector<Bytes> parts;
  for (std::size_t at = 0; at < big.size(); at += 65535)
    parts.emplace_back(big.begin() + at, big.begin() + std::min(big.size(), at + 65535));
  Bytes file = Text("davor");
  Bytes stream = StoredStream(parts);
  file.insert(file.end(), stream.begin(), stream.end());
  file.push_back(0xEE);  // what follows the stream in an installer

  auto check = [&](const Bytes& expected, std::uint64_t* covered) {
    BufferedReader reader;
    reader.OpenMemory("paket.exe", file.data(), std::uint32_t(file.size()));
    reader.Seek(5);
    return StreamDecodesTo(reader, expected.size(),
                           [&](std::uint64_t at, const std::uint8_t* decoded, std::uint32_t count) {
                             EXPECT_EQ(at, *covered);
                             if (std::memcmp(decoded, expected.data() + at, count) != 0) return false;
                             *covered += count;
                             return true;
                           });
  };
  std::uint64_t covered = 0;
  EXPECT_TRUE(check(big, &covered));
  EXPECT_EQ(covered, big.size());
  Bytes changed = big;
  changed[2u << 20] ^= 1;
  covered = 0;
  EXPECT_FALSE(check(changed, &covered));
  EXPECT_LT(covered, big.size());
}

}  // namespace
