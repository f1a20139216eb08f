// Round-trip fuzz target: the input is compressed by libdeflate (what
// makesetup writes) and by zlib, and the inflater must give back exactly the
// input for both streams. The first four bytes choose the compressors'
// settings; the rest is the data:
//   byte 0  libdeflate level 0 to 12
//   byte 1  zlib level 0 to 9 and strategy (default, filtered, Huffman only,
//           run-length, fixed)
//   byte 2  zlib flush mode between pieces (none, partial, sync, full, block)
//           and the piece size (64 bytes to 8 KiB)
//   byte 3  zlib window bits 9 to 15 and memory level 1 to 9; its top bit
//           decodes by the plain path instead of the table-driven one
// The data is capped so that every run stays fast.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/log.h"
#include "memory_inflater.h"
#include "package/inflater.h"

class InflaterTestAccess {
 public:
  static void SetPlainOnly(Inflater& inflater, bool plain) { inflater.plainOnly = plain; }
};

namespace {

constexpr std::size_t DataLimit = 1 << 9;
constexpr std::uint32_t Request = 8192;

// Aborts unless the inflater decodes stream to exactly expected.
void ExpectRoundTrip(const std::vector<std::uint8_t>& stream, const std::uint8_t* expected, std::size_t size,
                     bool plain) {
  static MemoryInflater* inflater = new MemoryInflater;
  static std::uint8_t* out = new std::uint8_t[DataLimit + Request];
  InflaterTestAccess::SetPlainOnly(*inflater, plain);
  inflater->Start(stream.data(), stream.size());
  std::size_t produced = 0;
  try {
    inflater->RestartInflater();
    for (;;) {
      std::uint32_t got = inflater->Inflate(out + produced, Request);
      produced += got;
      if (got < Request || produced > DataLimit) break;
    }
  } catch (const DecodeError&) {
    std::abort();
  }
  if (!inflater->Finished() || produced != size || std::memcmp(out, expected, size) != 0) std::abort();
}

const std::vector<std::uint8_t>& Libdeflate(int level, const std::uint8_t* data, std::size_t size) {
  static libdeflate_compressor* compressors[13] = {};
  libdeflate_compressor*& compressor = compressors[level];
  if (compressor == nullptr) compressor = libdeflate_alloc_compressor(level);
  if (compressor == nullptr) std::abort();
  static std::vector<std::uint8_t> out;
  out.resize(libdeflate_deflate_compress_bound(compressor, size));
  std::size_t written = libdeflate_deflate_compress(compressor, data, size, out.data(), out.size());
  if (written == 0) std::abort();
  out.resize(written);
  return out;
}

const std::vector<std::uint8_t>& Zlib(std::uint8_t settings, std::uint8_t flushing, std::uint8_t memory,
                               const std::uint8_t* data, std::size_t size) {
  static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  static const int flushes[] = {Z_NO_FLUSH, Z_PARTIAL_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_BLOCK};
  int level = settings % 10;
  int strategy = strategies[(settings / 10) % 5];
  int flush = flushes[flushing % 5];
  std::size_t piece = std::size_t(64) << ((flushing / 5) % 8);
  int windowBits = 9 + (memory & 0x7F) % 7;
  int memLevel = 1 + ((memory & 0x7F) / 7) % 9;

  // One stream per window and memory size, reset for every run.
  static z_stream* streams[7][9] = {};
  z_stream*& stream = streams[windowBits - 9][memLevel - 1];
  if (stream == nullptr) {
    stream = new z_stream{};
    if (deflateInit2(stream, level, Z_DEFLATED, -windowBits, memLevel, strategy) != Z_OK) std::abort();
  }
  if (deflateReset(stream) != Z_OK || deflateParams(stream, level, strategy) != Z_OK) std::abort();

  std::size_t pieces = size / piece + 1;
  static std::vector<std::uint8_t> out;
  out.resize(deflateBound(stream, size) + 16 * pieces + 64);
  stream->next_out = out.data();
  stream->avail_out = unsigned(out.size());
  std::size_t position = 0;
  for (;;) {
    std::size_t n = flush == Z_NO_FLUSH ? size - position : std::min(piece, size - position);
    stream->next_in = const_cast<std::uint8_t*>(data) + position;
    stream->avail_in = unsigned(n);
    position += n;
    bool last = position == size;
    int result = deflate(stream, last ? Z_FINISH : flush);
    if (stream->avail_in != 0) std::abort();
    if (last) {
      if (result != Z_STREAM_END) std::abort();
      break;
    }
    if (result != Z_OK) std::abort();
  }
  out.resize(stream->total_out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 4 || size - 4 > DataLimit) return 0;
  const std::uint8_t* data = input + 4;
  std::size_t length = size - 4;
  bool plain = (input[3] & 0x80) != 0;
  ExpectRoundTrip(Libdeflate(input[0] % 13, data, length), data, length, plain);
  ExpectRoundTrip(Zlib(input[1], input[2], input[3], data, length), data, length, plain);
  return 0;
}
