// The inflater against the two reference compressors: every stream zlib and
// libdeflate write, in all their levels, strategies and flush modes, must come
// back byte for byte, through the table-driven path and the plain path alike,
// whatever the sizes of the output requests and of the input refills.

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/inflater.h"

using Bytes = std::vector<std::uint8_t>;

class InflaterTestAccess {
 public:
  static void SetPlainOnly(Inflater& inflater, bool plain) { inflater.plainOnly = plain; }
  static void SetBmi2(Inflater& inflater, bool bmi2) { inflater.bmi2Shifts = bmi2 && inflater.bmi2Shifts; }
};

namespace {

// ---------------------------------------------------------------------------
// Data

Bytes ReadFileBytes(const std::string& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (data.size() > limit) data.resize(limit);
  return data;
}

Bytes TextData() {
  Bytes data;
  const std::string folder = "/usr/share/common-licenses/";
  if (DIR* dir = opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      Bytes file = ReadFileBytes(folder + name, 1 << 20);
      data.insert(data.end(), file.begin(), file.end());
    }
  }
  // Generated words where the machine has no licence texts.
  std::mt19937 random(7);
  static const char* words[] = {"Setup ", "Datei ", "wird ", "installiert. ", "Programm ",
                                "the ", "of ", "license ", "software ", "\r\n"};
  while (data.size() < 200000) {
    const char* word = words[random() % 10];
    data.insert(data.end(), word, word + std::strlen(word));
  }
  return data;
}

Bytes BinaryData() {
  Bytes data = ReadFileBytes("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll", 1 << 20);
  if (data.size() < 100000) {
    // Structured binary stand-in: little-endian records with small fields.
    std::mt19937 random(11);
    while (data.size() < 400000) {
      std::uint32_t value = random() % 4096;
      for (int i = 0; i < 4; ++i) data.push_back(std::uint8_t(value >> (8 * i)));
      data.push_back(std::uint8_t(random() % 3));
    }
  }
  return data;
}

Bytes RandomData() {
  std::mt19937 random(3);
  Bytes data(150000);
  for (auto& byte : data) byte = std::uint8_t(random());
  return data;
}

// Runs of one byte, short periods and blocks repeated at the largest
// distance, so that copies overlap their own output and reach far back.
Bytes RepetitiveData() {
  Bytes data;
  std::mt19937 random(5);
  Bytes block(1000);
  for (auto& byte : block) byte = std::uint8_t(random());
  for (int round = 0; round < 6; ++round) {
    data.insert(data.end(), 40000, std::uint8_t('A' + round));
    for (int i = 0; i < 30000; ++i) data.push_back(std::uint8_t("ab"[i % 2]));
    for (int i = 0; i < 30000; ++i) data.push_back(std::uint8_t("xyz"[i % 3]));
    data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), 32768 - block.size(), 0);
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

struct Sample {
  const char* name;
  Bytes data;
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"text", TextData()},     {"binary", BinaryData()}, {"random", RandomData()},
      {"repetitive", RepetitiveData()}, {"empty", {}},
  };
  return samples;
}

// ---------------------------------------------------------------------------
// Compressors

// Raw deflate by zlib; flushEvery > 0 flushes with the given mode after every
// that many input bytes.
Bytes ZlibCompress(const Bytes& data, int level, int strategy, int flush = Z_NO_FLUSH,
                   std::size_t flushEvery = 0, int windowBits = 15) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -windowBits, 8, strategy), Z_OK);
  std::size_t flushes = flushEvery > 0 ? data.size() / flushEvery + 1 : 0;
  Bytes out(deflateBound(&stream, data.size()) + 1024 + data.size() / 100 + 16 * flushes);
  stream.next_out = out.data();
  stream.avail_out = unsigned(out.size());
  std::size_t position = 0;
  for (;;) {
    std::size_t piece = flushEvery > 0 ? std::min(flushEvery, data.size() - position)
                                       : data.size() - position;
    stream.next_in = const_cast<std::uint8_t*>(data.data()) + position;
    stream.avail_in = unsigned(piece);
    position += piece;
    bool last = position == data.size();
    int result = deflate(&stream, last ? Z_FINISH : flush);
    EXPECT_TRUE(result == Z_OK || result == Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u);
    if (last) break;
  }
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes LibdeflateCompress(const Bytes& data, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// ---------------------------------------------------------------------------
// Decoding

// Hands out the stream in pieces of a fixed size, the way the PNG decoder
// hands out its data chunks.
class PieceInflater : public Inflater {
 public:
  PieceInflater(const Bytes& stream, std::size_t piece)
      : Inflater(nullptr), stream(stream), piece(piece) {}

  void RefillInput() override {
    std::size_t n = std::min(piece, stream.size() - position);
    inputPos = stream.data() + position;
    inputEnd = inputPos + n;
    position += n;
  }

 private:
  const Bytes& stream;
  std::size_t piece;
  std::size_t position = 0;
};

// Fast: the fast loop as the processor allows; FastAnyProcessor: its build
// for every x86-64 processor.
enum class Path { Fast, FastAnyProcessor, Plain };

struct Decoding {
  std::uint32_t request = 8192;
  std::size_t piece = 0;  // 0: the default refill from a memory reader
  Path path = Path::Fast;
};

// Decodes the whole stream; also checks that the call after the end returns
// nothing.
Bytes InflateAll(const Bytes& stream, Decoding decoding, std::size_t expected) {
  BufferedReader reader;
  reader.OpenMemory("stream", stream.data(), std::uint32_t(stream.size()));
  PieceInflater pieces(stream, decoding.piece);
  Inflater plain(&reader);
  Inflater& inflater = decoding.piece > 0 ? static_cast<Inflater&>(pieces) : plain;
  InflaterTestAccess::SetPlainOnly(inflater, decoding.path == Path::Plain);
  InflaterTestAccess::SetBmi2(inflater, decoding.path == Path::Fast);
  inflater.RestartInflater();
  Bytes out(expected + decoding.request);
  std::size_t produced = 0;
  for (;;) {
    std::uint32_t n = inflater.Inflate(out.data() + produced, decoding.request);
    produced += n;
    if (n < decoding.request) break;
    if (produced > expected) break;
  }
  EXPECT_TRUE(inflater.Finished());
  EXPECT_EQ(inflater.Inflate(out.data(), decoding.request), 0u);
  out.resize(produced);
  return out;
}

void ExpectRoundTrip(const Bytes& stream, const Sample& sample, const std::string& what,
                     std::initializer_list<Decoding> decodings) {
  for (const Decoding& decoding : decodings) {
    SCOPED_TRACE(what + " " + sample.name + " request " + std::to_string(decoding.request) +
                 " piece " + std::to_string(decoding.piece) +
                 (decoding.path == Path::Plain              ? " plain"
                  : decoding.path == Path::FastAnyProcessor ? " fast without BMI2"
                                                            : " fast"));
    Bytes out;
    try {
      out = InflateAll(stream, decoding, sample.data.size());
    } catch (DecodeError&) {
      ADD_FAILURE() << "decoder refused the stream";
      continue;
    }
    ASSERT_EQ(out.size(), sample.data.size());
    EXPECT_TRUE(out == sample.data);
  }
}

// ---------------------------------------------------------------------------
// Tests

TEST(InflaterZlib, AllLevelsAndStrategies) {
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const Sample& sample : Samples()) {
    for (int level = 0; level <= 9; ++level) {
      for (int strategy : strategies) {
        if (level == 0 && strategy != Z_DEFAULT_STRATEGY) continue;
        Bytes stream = ZlibCompress(sample.data, level, strategy);
        ExpectRoundTrip(stream, sample,
                        "zlib level " + std::to_string(level) + " strategy " + std::to_string(strategy),
                        {{8192, 0, Path::Fast}, {8192, 0, Path::Plain}});
      }
    }
  }
}

TEST(InflaterZlib, FlushModesAndSmallWindows) {
  struct Case {
    int level, flush;
    std::size_t every;
    int windowBits;
  };
  // Sync and full flushes end in an empty stored block, partial flushes in
  // an empty fixed block.
  const Case cases[] = {
      {9, Z_PARTIAL_FLUSH, 5000, 15}, {1, Z_PARTIAL_FLUSH, 1, 15}, {6, Z_BLOCK, 3000, 15},
      {0, Z_BLOCK, 20000, 15}, {9, Z_NO_FLUSH, 0, 9}, {4, Z_PARTIAL_FLUSH, 65536, 10},
      {6, Z_SYNC_FLUSH, 5000, 15}, {1, Z_SYNC_FLUSH, 1, 15}, {9, Z_FULL_FLUSH, 20000, 15},
      {0, Z_SYNC_FLUSH, 3000, 15},
  };
  for (const Sample& sample : Samples()) {
    if (sample.data.size() > 400000 && sample.name != std::string("text")) continue;
    for (const Case& c : cases) {
      if (c.every == 1 && sample.data.size() > 20000) continue;
      Bytes stream = ZlibCompress(sample.data, c.level, Z_DEFAULT_STRATEGY, c.flush, c.every, c.windowBits);
      ExpectRoundTrip(stream, sample,
                      "zlib flush " + std::to_string(c.flush) + " every " + std::to_string(c.every),
                      {{8192, 0, Path::Fast}, {8192, 0, Path::Plain}});
    }
  }
  // One byte per partial flush: many small fixed blocks in a row.
  Sample small{"small", Bytes(Samples()[0].data.begin(), Samples()[0].data.begin() + 3000)};
  Bytes partial = ZlibCompress(small.data, 6, Z_DEFAULT_STRATEGY, Z_PARTIAL_FLUSH, 1);
  ExpectRoundTrip(partial, small, "zlib partial flush every byte",
                  {{8192, 0, Path::Fast}, {1, 0, Path::Plain}, {7, 3, Path::Fast}});
  // One byte per sync or full flush: an empty stored block after every byte.
  for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH}) {
    Bytes stream = ZlibCompress(small.data, 6, Z_DEFAULT_STRATEGY, flush, 1);
    ExpectRoundTrip(stream, small, "zlib flush " + std::to_string(flush) + " every byte",
                    {{8192, 0, Path::Fast}, {1, 0, Path::Plain}, {7, 3, Path::Fast}, {8192, 1, Path::Fast}});
  }
}

TEST(InflaterZlib, LibdeflateAllLevels) {
  for (const Sample& sample : Samples()) {
    for (int level = 0; level <= 12; ++level) {
      Bytes stream = LibdeflateCompress(sample.data, level);
      ExpectRoundTrip(stream, sample, "libdeflate level " + std::to_string(level),
                      {{8192, 0, Path::Fast}, {8192, 0, Path::Plain}, {65536, 0, Path::FastAnyProcessor}});
    }
  }
}

// Request and refill sizes that cut copies, stored blocks and the bit buffer
// at every kind of place; requests around the room the unchecked fast loop
// needs for one round, and one for the whole output at once.
TEST(InflaterZlib, RequestAndRefillSizes) {
  const Decoding decodings[] = {
      {1, 0, Path::Fast},     {7, 0, Path::Fast},    {8191, 0, Path::Fast},  {100000, 0, Path::Fast},
      {8192, 1, Path::Fast},  {8192, 3, Path::Fast}, {8192, 13, Path::Fast}, {258, 100, Path::Fast},
      {8192, 20000, Path::Fast}, {3, 1, Path::Plain}, {100000, 9, Path::Plain},
      {260, 0, Path::Fast},   {300, 0, Path::Fast},  {333, 7, Path::Fast},   {40000, 0, Path::Fast},
      {1 << 20, 0, Path::Fast},  {300, 0, Path::FastAnyProcessor},
  };
  for (const Sample& sample : Samples()) {
    Bytes head(sample.data.begin(), sample.data.begin() + std::min<std::size_t>(sample.data.size(), 120000));
    Sample cut{sample.name, head};
    for (int which = 0; which < 3; ++which) {
      Bytes stream = which == 0   ? LibdeflateCompress(head, 12)
                     : which == 1 ? ZlibCompress(head, 0, Z_DEFAULT_STRATEGY)
                                  : ZlibCompress(head, 6, Z_FIXED);
      for (const Decoding& decoding : decodings)
        ExpectRoundTrip(stream, cut, "compressor " + std::to_string(which), {decoding});
    }
  }
}

// Truncating a valid stream anywhere must abort, never return less as if the
// stream were complete.
TEST(InflaterZlib, TruncatedStreamsAbort) {
  const Sample& sample = Samples()[0];
  Bytes head(sample.data.begin(), sample.data.begin() + 20000);
  for (Bytes stream : {LibdeflateCompress(head, 9), ZlibCompress(head, 0, Z_DEFAULT_STRATEGY),
                       ZlibCompress(head, 6, Z_FIXED)}) {
    for (std::size_t keep : {std::size_t(0), std::size_t(1), stream.size() / 3, stream.size() - 1}) {
      for (Path path : {Path::Fast, Path::Plain}) {
        Bytes cut(stream.begin(), stream.begin() + keep);
        EXPECT_THROW(InflateAll(cut, {8192, 0, path}, head.size()), DecodeError) << keep;
      }
    }
  }
}

}  // namespace
