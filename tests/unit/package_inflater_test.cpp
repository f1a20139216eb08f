// The inflater on small streams written bit by bit: history before the start
// of the output, pieces of output and input that end anywhere, every format
// violation, the end of the stream and what a derived decoder reads after it.
// Each stream is decoded by the table-driven path and by the plain path; the
// table-driven path needs a longer input run, so the streams are also decoded
// with filler bytes behind them, which the decoder must never touch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/inflater.h"
#include "support/capture_log.h"

using Bytes = std::vector<std::uint8_t>;

class InflaterTestAccess {
 public:
  static void SetPlainOnly(Inflater& inflater, bool plain) { inflater.plainOnly = plain; }
};

namespace {

// ---------------------------------------------------------------------------
// Writing streams

class BitWriter {
 public:
  // A field: least significant bit first.
  BitWriter& Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code: most significant bit first.
  BitWriter& Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    return *this;
  }
  BitWriter& Align() {
    used = 8;
    return *this;
  }
  BitWriter& Byte(std::uint8_t value) {
    Align();
    bytes.push_back(value);
    return *this;
  }
  // Fixed code of a literal/length symbol.
  BitWriter& Fixed(int symbol) {
    if (symbol < 144) return Code(0x30 + symbol, 8);
    if (symbol < 256) return Code(0x190 + symbol - 144, 9);
    if (symbol < 280) return Code(symbol - 256, 7);
    return Code(0xC0 + symbol - 280, 8);
  }
  BitWriter& FixedText(const std::string& text) {
    for (unsigned char c : text) Fixed(c);
    return *this;
  }
  // Stored block header and contents.
  BitWriter& Stored(bool final, const Bytes& contents) {
    Bits(final, 1).Bits(0, 2).Align();
    std::uint32_t length = std::uint32_t(contents.size());
    Byte(std::uint8_t(length)).Byte(std::uint8_t(length >> 8));
    Byte(std::uint8_t(~length)).Byte(std::uint8_t(~length >> 8));
    for (std::uint8_t b : contents) Byte(b);
    return *this;
  }

  Bytes bytes;

 private:
  void Bit(std::uint32_t bit) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    bytes.back() |= std::uint8_t(bit << used++);
  }
  int used = 8;
};

// Header of a dynamic block with a fixed code-length code: symbols 0 to 12
// have 4 bits and 13 to 18 have 5, so that symbol s is written as the 4-bit
// code s or the 5-bit code s + 13. `lengths` is the one sequence of
// literal/length and distance code-length symbols with their extra bits
// (16: 2, 17: 3, 18: 7).
void DynamicHeader(BitWriter& w, bool final, int literalCount, int distanceCount,
                   const std::vector<std::pair<int, int>>& lengths) {
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  w.Bits(final, 1).Bits(2, 2);
  w.Bits(literalCount - 257, 5).Bits(distanceCount - 1, 5).Bits(19 - 4, 4);
  for (int symbol : order) w.Bits(symbol < 13 ? 4 : 5, 3);
  for (auto [symbol, extra] : lengths) {
    if (symbol < 13)
      w.Code(std::uint32_t(symbol), 4);
    else
      w.Code(std::uint32_t(symbol + 13), 5);
    if (symbol == 16) w.Bits(std::uint32_t(extra), 2);
    if (symbol == 17) w.Bits(std::uint32_t(extra), 3);
    if (symbol == 18) w.Bits(std::uint32_t(extra), 7);
  }
}

// A valid dynamic code: 'a', 'b', 256 and 257 (length 3) of 2 bits each
// (codes 00, 01, 10, 11), one distance code (symbol 0, distance 1, code 0).
std::vector<std::pair<int, int>> SmallCodeLengths() {
  return {{18, 97 - 11}, {2, 0}, {2, 0}, {18, 138 - 11}, {18, 19 - 11}, {2, 0}, {2, 0}, {1, 0}};
}

// ---------------------------------------------------------------------------
// Decoding

// Hands the stream out in pieces of a fixed size (0: all at once).
class PieceInflater : public Inflater {
 public:
  PieceInflater(const Bytes& stream, std::size_t piece) : Inflater(RefillsItself{}), stream(stream), piece(piece) {}

  void RefillInput() override {
    std::size_t n = stream.size() - position;
    if (piece > 0 && n > piece) n = piece;
    inputPos = stream.data() + position;
    inputEnd = inputPos + n;
    position += n;
  }

 private:
  const Bytes& stream;
  std::size_t piece;
  std::size_t position = 0;
};

struct Way {
  bool plain;
  bool padded;  // filler bytes behind the stream
};
constexpr Way Ways[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string Describe(Way way) {
  return std::string(way.plain ? "plain" : "fast") + (way.padded ? " padded" : "");
}

Bytes Padded(Bytes stream, Way way) {
  if (way.padded) stream.insert(stream.end(), 64, 0xA5);
  return stream;
}

// Decodes with requests of `request` bytes until a call returns fewer.
Bytes Decode(Inflater& inflater, std::uint32_t request) {
  Bytes out;
  Bytes chunk(request);
  for (;;) {
    std::uint32_t n = inflater.Inflate(chunk.data(), request);
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    if (n < request) return out;
  }
}

Bytes DecodeStream(const Bytes& stream, Way way, std::uint32_t request = 8192, std::size_t piece = 0) {
  Bytes input = Padded(stream, way);
  PieceInflater inflater(input, piece);
  InflaterTestAccess::SetPlainOnly(inflater, way.plain);
  inflater.RestartInflater();
  Bytes out = Decode(inflater, request);
  EXPECT_TRUE(inflater.Finished());
  EXPECT_EQ(inflater.Inflate(nullptr, 0), 0u);
  return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---------------------------------------------------------------------------
// Tests

// A back-reference further back than the output so far reads the window's
// initial zeros, in any request size.
TEST(Inflater, HistoryBeforeTheStartIsZeros) {
  BitWriter w;
  w.Bits(1, 1).Bits(1, 2);  // final, fixed
  w.Fixed('A');
  w.Fixed(259).Code(2, 5);  // length 5, distance 3: two zeros, 'A', then its own output
  w.Fixed(285).Code(29, 5).Bits(8191, 13);  // length 258, distance 24577 + 8191 = 32768
  w.Fixed(256);
  Bytes expected = Text("A");
  for (int b : {0, 0, int('A'), 0, 0}) expected.push_back(std::uint8_t(b));
  for (int i = 0; i < 258; ++i) expected.push_back(0);
  for (Way way : Ways) {
    for (std::uint32_t request : {1u, 7u, 8192u}) {
      SCOPED_TRACE(Describe(way) + " request " + std::to_string(request));
      EXPECT_EQ(DecodeStream(w.bytes, way, request), expected);
    }
  }
}

// Copies and stored blocks that a request cuts continue exactly there, for
// every request size and with input arriving one byte or a few bytes at a time.
TEST(Inflater, CopiesAndStoredBlocksStraddleCalls) {
  Bytes stored(1000);
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = std::uint8_t(i * 7 + i / 9);
  BitWriter w;
  w.Stored(false, stored);
  w.Bits(0, 1).Bits(1, 2);  // fixed, not final
  w.FixedText("abc");
  w.Fixed(284).Bits(30, 5).Code(2, 5);    // length 227 + 30 = 257, distance 3
  w.Fixed(265).Bits(1, 1).Code(0, 5);     // length 12, distance 1
  w.Fixed(280).Bits(5, 4).Code(19, 5).Bits(200, 8);  // length 120, distance 769 + 200 = 969: into the stored bytes
  w.Fixed(256);
  w.Stored(true, Text("end"));

  Bytes expected = stored;
  for (char c : std::string("abc")) expected.push_back(std::uint8_t(c));
  for (int i = 0; i < 257; ++i) expected.push_back(expected[expected.size() - 3]);
  for (int i = 0; i < 12; ++i) expected.push_back(expected.back());
  for (int i = 0; i < 120; ++i) expected.push_back(expected[expected.size() - 969]);
  for (char c : std::string("end")) expected.push_back(std::uint8_t(c));

  for (Way way : Ways) {
    for (std::uint32_t request : {1u, 7u, 8u, 258u, 1003u, 8192u}) {
      for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(100)}) {
        SCOPED_TRACE(Describe(way) + " request " + std::to_string(request) + " piece " + std::to_string(piece));
        EXPECT_EQ(DecodeStream(w.bytes, way, request, piece), expected);
      }
    }
  }
}

TEST(Inflater, DynamicBlock) {
  BitWriter w;
  DynamicHeader(w, true, 258, 1, SmallCodeLengths());
  w.Code(0, 2).Code(1, 2);  // 'a', 'b'
  w.Code(3, 2).Code(0, 1);  // length 3, distance 1
  w.Code(2, 2);             // end of block
  for (Way way : Ways) {
    SCOPED_TRACE(Describe(way));
    EXPECT_EQ(DecodeStream(w.bytes, way), Text("abbbb"));
  }
}

// A block without back-references may give no distance a code.
TEST(Inflater, DynamicBlockWithoutDistanceCodes) {
  BitWriter w;
  // 'a' and 256 have one bit each (0, 1); one distance length of 0.
  DynamicHeader(w, true, 257, 1, {{18, 97 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {1, 0}, {0, 0}});
  w.Code(0, 1).Code(0, 1).Code(0, 1).Code(1, 1);
  for (Way way : Ways) {
    SCOPED_TRACE(Describe(way));
    EXPECT_EQ(DecodeStream(w.bytes, way), Text("aaa"));
  }
}

// The literal/length and distance lengths are one sequence: a repeat may run
// from the one into the other, and a 16 that starts the distances repeats the
// last literal/length length. Both streams give 'a', 'b', 256 and 257 two
// bits each and distances 1 to 4 (symbols 0 to 3) two bits each.
TEST(Inflater, CodeLengthRepeatsCrossIntoTheDistances) {
  // 97 zeros, 'a', 'b', 157 zeros, 256 (a length of 2): 257 lengths so far.
  std::vector<std::pair<int, int>> head = {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}};
  auto crossing = head;
  crossing.push_back({16, 2});  // 5 more 2s: 257 and the four distance lengths
  auto fromTheLast = head;
  fromTheLast.push_back({2, 0});   // 257: the last literal/length length
  fromTheLast.push_back({16, 1});  // 4 more 2s: all distance lengths
  for (const auto& lengths : {crossing, fromTheLast}) {
    BitWriter w;
    DynamicHeader(w, true, 258, 4, lengths);
    w.Code(0, 2).Code(1, 2);  // 'a', 'b'
    w.Code(3, 2).Code(0, 2);  // length 3, distance 1
    w.Code(0, 2);             // 'a'
    w.Code(3, 2).Code(3, 2);  // length 3, distance 4
    w.Code(2, 2);             // end of block
    for (Way way : Ways) {
      SCOPED_TRACE(Describe(way) + (lengths.size() == crossing.size() ? " crossing" : " 16 first"));
      for (std::uint32_t request : {1u, 8192u})
        EXPECT_EQ(DecodeStream(w.bytes, way, request), Text("abbbbabbb"));
    }
  }
}

// A stored block of length 0 carries nothing, wherever it stands: first,
// between Huffman blocks, last, alone, or many in a row.
TEST(Inflater, EmptyStoredBlocks) {
  struct Case {
    const char* name;
    BitWriter stream;
    Bytes expected;
  };
  std::vector<Case> cases;
  cases.push_back({"alone", {}, {}});
  cases.back().stream.Stored(true, {});
  cases.push_back({"first, between and last", {}, Text("abxy")});
  cases.back().stream.Stored(false, {}).Bits(0, 1).Bits(1, 2).FixedText("ab").Fixed(256);
  cases.back().stream.Stored(false, {}).Stored(false, Text("x")).Stored(false, {});
  cases.back().stream.Bits(0, 1).Bits(1, 2).FixedText("y").Fixed(256).Stored(true, {});
  cases.push_back({"many in a row", {}, Text("z")});
  for (int i = 0; i < 20000; ++i) cases.back().stream.Stored(false, {});
  cases.back().stream.Stored(true, Text("z"));
  for (const Case& c : cases) {
    for (Way way : Ways) {
      for (std::uint32_t request : {1u, 8192u}) {
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(5)}) {
          SCOPED_TRACE(std::string(c.name) + ", " + Describe(way) + " request " + std::to_string(request) +
                       " piece " + std::to_string(piece));
          EXPECT_EQ(DecodeStream(c.stream.bytes, way, request, piece), c.expected);
        }
      }
    }
  }
}

// A request past the end returns the remainder, and every later call 0,
// whether the last block is stored or Huffman-coded.
TEST(Inflater, RequestPastTheEndReturnsTheRemainder) {
  BitWriter stored;
  stored.Stored(true, Text("0123456789"));
  BitWriter huffman;
  huffman.Bits(1, 1).Bits(1, 2).FixedText("0123456789").Fixed(256);
  for (const Bytes* stream : {&stored.bytes, &huffman.bytes}) {
    for (Way way : Ways) {
      SCOPED_TRACE(Describe(way));
      Bytes input = Padded(*stream, way);
      PieceInflater inflater(input, 0);
      InflaterTestAccess::SetPlainOnly(inflater, way.plain);
      inflater.RestartInflater();
      std::uint8_t out[100] = {};
      EXPECT_EQ(inflater.Inflate(out, 4), 4u);
      EXPECT_EQ(inflater.Inflate(out + 4, 96), 6u);
      EXPECT_EQ(Bytes(out, out + 10), Text("0123456789"));
      EXPECT_TRUE(inflater.Finished());
      EXPECT_EQ(inflater.Inflate(out, 100), 0u);
      EXPECT_EQ(inflater.Inflate(out, 100), 0u);
    }
  }
}

// Every violation of the format aborts, without a log line, on both paths.
TEST(Inflater, FormatViolationsAbort) {
  std::vector<std::pair<std::string, BitWriter>> cases;
  auto add = [&](const std::string& name) -> BitWriter& { return cases.emplace_back(name, BitWriter()).second; };

  add("stored length and its complement disagree")
      .Bits(1, 1).Bits(0, 2).Byte(5).Byte(0).Byte(0xFA).Byte(0xFE).Byte('x');
  add("empty stored block whose complement disagrees").Bits(1, 1).Bits(0, 2).Byte(0).Byte(0).Byte(0xFF).Byte(0xFE);
  add("block type 3").Bits(1, 1).Bits(3, 2);
  add("block type 3 after an empty stored block").Stored(false, {}).Bits(1, 1).Bits(3, 2);
  add("literal/length symbol 286").Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(286);
  add("literal/length symbol 287").Bits(1, 1).Bits(1, 2).Fixed(287);
  add("distance symbol 30").Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(257).Code(30, 5);
  add("distance symbol 31").Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(257).Code(31, 5);
  {
    // 97 zeros, 'a', 'b', then 138 + 25 zeros: 262 lengths of 258 + 1.
    BitWriter& w = add("repeat past the end of all lengths");
    DynamicHeader(w, true, 258, 1, {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 14}});
  }
  {
    // 97 zeros, 'a', 'b', 157 zeros, 256, then a repeat of 6 where 1
    // literal/length and 4 distance lengths remain.
    BitWriter& w = add("repeat across the distances past their end");
    DynamicHeader(w, true, 258, 4, {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {16, 3}});
  }
  {
    BitWriter& w = add("repeat of the previous length at the start");
    DynamicHeader(w, true, 258, 1, {{16, 0}});
  }
  {
    // The distance code has only the code 0; the stream continues with 1 bits.
    BitWriter& w = add("code that matches no length");
    DynamicHeader(w, true, 258, 1, SmallCodeLengths());
    w.Code(0, 2).Code(3, 2).Code(0x7FFF, 15).Code(0xFF, 8);
  }
  // Code sets that describe no prefix code. Each block would decode "a"
  // (code 00) and end (code 10) if the set were taken as it is.
  {
    // 256 one bit, 'a', 'b' and 'c' two bits.
    BitWriter& w = add("over-subscribed literal/length code");
    DynamicHeader(w, true, 257, 1, {{18, 86}, {2, 0}, {2, 0}, {2, 0}, {18, 127}, {18, 7}, {1, 0}, {1, 0}});
    w.Code(0, 2).Code(0, 1);
  }
  {
    // 'a', 'b' and 256 two bits: code 11 unused.
    BitWriter& w = add("incomplete literal/length code");
    DynamicHeader(w, true, 257, 1, {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {1, 0}});
    w.Code(0, 2).Code(2, 2);
  }
  {
    // Two distance codes of 2 bits.
    BitWriter& w = add("incomplete distance code");
    DynamicHeader(w, true, 258, 2, {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {2, 0}, {2, 0}, {2, 0}});
    w.Code(0, 2).Code(2, 2);
  }
  {
    // Three distance codes of 1 bit.
    BitWriter& w = add("over-subscribed distance code");
    DynamicHeader(w, true, 258, 3, {{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 0}});
    w.Code(0, 2).Code(2, 2);
  }
  {
    // 'a' and 'b' one bit each, 256 none.
    BitWriter& w = add("no end-of-block code");
    DynamicHeader(w, true, 257, 1, {{18, 86}, {1, 0}, {1, 0}, {18, 127}, {18, 8}, {0, 0}, {1, 0}});
    w.Code(0, 1);
  }
  {
    // The code-length code gives 1, 2 and 18 two bits each (00, 01, 10):
    // code 11 is unused. The lengths make 'a' and 256 one bit each and one
    // distance code of one bit.
    BitWriter& w = add("incomplete code-length code");
    w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(18 - 4, 4);
    for (int length : {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) w.Bits(std::uint32_t(length), 3);
    w.Code(2, 2).Bits(86, 7).Code(0, 2);                    // 97 zeros, 'a'
    w.Code(2, 2).Bits(127, 7).Code(2, 2).Bits(9, 7);        // 158 zeros
    w.Code(0, 2).Code(0, 2);                                // 256, distance 0
    w.Code(0, 1).Code(1, 1);
  }
  add("input ends inside a Huffman block").Bits(1, 1).Bits(1, 2).FixedText("abc");
  add("input ends inside a stored block").Stored(true, Text("abcdef")).bytes.resize(7);
  add("input ends inside the stored header").Bits(1, 1).Bits(0, 2).Byte(5).Byte(0).Byte(0xFA);
  add("input ends before the next block").Bits(0, 1).Bits(1, 2).Fixed('a').Fixed(256);
  add("no input").bytes.clear();

  CaptureLog log;
  for (auto& [name, writer] : cases) {
    // Truncated streams cannot be padded: the filler would be read as data.
    bool truncated = name.rfind("input ends", 0) == 0 || name == "no input";
    for (Way way : Ways) {
      if (truncated && way.padded) continue;
      SCOPED_TRACE(name + ", " + Describe(way));
      EXPECT_THROW(DecodeStream(writer.bytes, way, 7), DecodeError);
    }
  }
  EXPECT_TRUE(log.lines.empty());
}

// After an abort the same object decodes the next stream; byte reads are
// refused in bit mode.
TEST(Inflater, RestartAfterAbort) {
  BitWriter bad;
  bad.Bits(1, 1).Bits(1, 2).FixedText("abc").Fixed(286);
  BitWriter good;
  good.Bits(1, 1).Bits(1, 2).FixedText("good").Fixed(260).Code(3, 5).Fixed(256);
  Bytes input = bad.bytes;
  input.insert(input.end(), 40, 0);
  Bytes next = Padded(good.bytes, {false, true});
  for (bool plain : {false, true}) {
    BufferedReader reader;
    reader.OpenMemory("bad", input.data(), std::uint32_t(input.size()));
    Inflater inflater(&reader);
    InflaterTestAccess::SetPlainOnly(inflater, plain);
    inflater.RestartInflater();
    std::uint8_t out[64];
    EXPECT_THROW(inflater.Inflate(out, sizeof out), DecodeError);
    EXPECT_THROW(inflater.ReadInputByte(), DecodeError);  // still in bit mode

    BufferedReader second;
    second.OpenMemory("good", next.data(), std::uint32_t(next.size()));
    inflater.SetSource(&second);
    inflater.RestartInflater();
    EXPECT_EQ(Decode(inflater, 7), Text("goodgoodgo"));
  }
}

// What follows the stream is read byte by byte after AlignToByte, however
// far the table-driven path read ahead, wherever the refills fall and at
// whichever bit of its last byte the stream ends: this is how the PNG decoder
// reaches the check value behind its data.
TEST(Inflater, BytesAfterTheStream) {
  // Long enough for the table-driven path to reach the end of the stream.
  Bytes trailer;
  for (int i = 0; i < 24; ++i) trailer.push_back(std::uint8_t(0xD0 + i));
  std::vector<std::pair<Bytes, Bytes>> streams;  // stream, its output
  for (int nineBitLiterals = 0; nineBitLiterals < 8; ++nineBitLiterals) {
    BitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    Bytes out;
    for (int i = 0; i < 300 + nineBitLiterals; ++i) {
      int literal = i < nineBitLiterals ? 200 : "deflate"[i % 7];
      w.Fixed(literal);
      out.push_back(std::uint8_t(literal));
    }
    w.Fixed(258).Code(6, 5).Bits(0, 2).Fixed(256);  // length 4, distance 9
    for (int i = 0; i < 4; ++i) out.push_back(out[out.size() - 9]);
    streams.emplace_back(w.bytes, out);
  }
  BitWriter stored;
  stored.Stored(true, Text("stored"));
  streams.emplace_back(stored.bytes, Text("stored"));

  for (const auto& [stream, expected] : streams) {
    Bytes input = stream;
    input.insert(input.end(), trailer.begin(), trailer.end());
    for (bool plain : {false, true}) {
      for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(17)}) {
        SCOPED_TRACE(std::string(plain ? "plain" : "fast") + " piece " + std::to_string(piece) +
                     " stream bytes " + std::to_string(stream.size()));
        PieceInflater inflater(input, piece);
        InflaterTestAccess::SetPlainOnly(inflater, plain);
        inflater.RestartInflater();
        EXPECT_EQ(Decode(inflater, 8192), expected);
        EXPECT_TRUE(inflater.Finished());
        inflater.AlignToByte();
        Bytes after;
        for (std::size_t i = 0; i < trailer.size(); ++i) after.push_back(inflater.ReadInputByte());
        EXPECT_EQ(after, trailer);
        EXPECT_THROW(inflater.ReadInputByte(), DecodeError);  // input used up
      }
    }
  }
}

// A derived decoder may run several streams on one object: a new window and a
// new block header start the next.
TEST(Inflater, NextStreamOnTheSameObject) {
  BitWriter w;
  w.Bits(1, 1).Bits(1, 2).FixedText("one").Fixed(256).Align();
  w.Bits(1, 1).Bits(1, 2).Fixed(258).Code(3, 5).FixedText("two").Fixed(256);  // zeros, then "two"
  Bytes input = Padded(w.bytes, {false, true});
  for (bool plain : {false, true}) {
    PieceInflater inflater(input, 0);
    InflaterTestAccess::SetPlainOnly(inflater, plain);
    inflater.RestartInflater();
    EXPECT_EQ(Decode(inflater, 100), Text("one"));
    inflater.AlignToByte();
    inflater.ResetWindow();
    inflater.ReadBlockHeader();
    EXPECT_FALSE(inflater.Finished());
    Bytes expected = {0, 0, 0, 0, 't', 'w', 'o'};
    EXPECT_EQ(Decode(inflater, 100), expected);
  }
}

// A reset leaves the whole window zero however much of it, and in how many
// calls, the previous stream wrote: the next stream's references 32768 bytes
// back read every byte of it.
TEST(Inflater, AResetWindowIsZerosWhateverThePreviousStreamWrote) {
  BitWriter reads;
  reads.Bits(1, 1).Bits(1, 2);
  for (int i = 0; i < 127; ++i) reads.Fixed(285).Code(29, 5).Bits(8191, 13);  // 258 bytes from 32768 back
  reads.Fixed(257).Code(29, 5).Bits(8191, 13).Fixed(256);                    // 3 more: 32769 in all
  const Bytes zeros(32769, 0);
  for (std::size_t written : {std::size_t(3), std::size_t(1000), std::size_t(32767), std::size_t(32768),
                              std::size_t(40000)}) {
    BitWriter w;
    w.Stored(true, Bytes(written, 0xEE));
    Bytes input = w.bytes;
    input.insert(input.end(), reads.bytes.begin(), reads.bytes.end());
    input = Padded(input, {false, true});
    for (bool plain : {false, true}) {
      for (std::uint32_t request : {7u, 8192u}) {
        SCOPED_TRACE(std::string(plain ? "plain" : "fast") + " written " + std::to_string(written) +
                     " request " + std::to_string(request));
        PieceInflater inflater(input, 0);
        InflaterTestAccess::SetPlainOnly(inflater, plain);
        inflater.RestartInflater();
        EXPECT_EQ(Decode(inflater, request).size(), written);
        inflater.AlignToByte();
        inflater.ResetWindow();
        inflater.ReadBlockHeader();
        EXPECT_EQ(Decode(inflater, 8192), zeros);
      }
    }
  }
}

}  // namespace
