// Differential fuzz target: the input is a raw deflate stream, decoded by the
// inflater and by zlib's inflate (raw, 32 KiB window). zlib is given a preset
// dictionary of 32,768 zero bytes, so that it too reads zeros where a
// back-reference reaches before the start of the output, as the inflater's
// zero-filled window does. Both must accept or refuse the stream alike and
// produce the same bytes.
//
// Output is capped so that every run stays fast: the inflater decodes at most
// Limit bytes and zlib one more, so that zlib always gets at least as far
// into the stream as the inflater. A stream that the inflater has not
// finished within the cap must be one that zlib decodes at least that far.
//
// The one refusal of zlib's that RFC 1951 does not make: it refuses a
// distance code of 31 or 32 lengths (and a literal/length code of 287 or
// 288) as "too many length or distance symbols", which the inflater accepts
// as long as the symbols beyond the format's are never decoded. Such an input
// is judged only on the output before that block.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/log.h"
#include "memory_inflater.h"
#include "package/inflater.h"

namespace {

constexpr std::size_t InputLimit = 1 << 15;
constexpr std::size_t Limit = 1 << 16;
constexpr std::uint32_t Request = 8192;

enum class Outcome { Finished, Failed, Full };

struct Decoded {
  Outcome outcome;
  std::size_t size;  // bytes known to be output of the stream
};

Decoded DecodeOurs(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
  static MemoryInflater* inflater = new MemoryInflater;
  inflater->Start(data, size);
  std::size_t produced = 0;
  try {
    inflater->RestartInflater();
    while (produced < Limit) {
      std::uint32_t want = std::uint32_t(std::min<std::size_t>(Request, Limit - produced));
      std::uint32_t got = inflater->Inflate(out + produced, want);
      produced += got;
      if (got < want) {
        if (!inflater->Finished()) std::abort();
        break;
      }
    }
  } catch (const DecodeError&) {
    return {Outcome::Failed, produced};
  } catch (const AbortException&) {
    return {Outcome::Failed, produced};
  }
  return {inflater->Finished() ? Outcome::Finished : Outcome::Full, produced};
}

Decoded DecodeZlib(const std::uint8_t* data, std::size_t size, std::uint8_t* out, bool& tooManySymbols) {
  static z_stream* stream = [] {
    auto* z = new z_stream{};
    if (inflateInit2(z, -15) != Z_OK) std::abort();
    return z;
  }();
  static const std::uint8_t zeros[32768] = {};
  if (inflateReset(stream) != Z_OK) std::abort();
  if (inflateSetDictionary(stream, zeros, sizeof zeros) != Z_OK) std::abort();
  stream->next_in = const_cast<std::uint8_t*>(data);
  stream->avail_in = unsigned(size);
  stream->next_out = out;
  stream->avail_out = unsigned(Limit + 1);
  int result = inflate(stream, Z_NO_FLUSH);
  std::size_t produced = Limit + 1 - stream->avail_out;
  tooManySymbols = false;
  switch (result) {
    case Z_STREAM_END:
      return {Outcome::Finished, produced};
    case Z_DATA_ERROR:
      tooManySymbols = stream->msg != nullptr && std::strcmp(stream->msg, "too many length or distance symbols") == 0;
      return {Outcome::Failed, produced};
    case Z_OK:
    case Z_BUF_ERROR:
      // Stopped with output room left: the input ran out.
      return {stream->avail_out == 0 ? Outcome::Full : Outcome::Failed, produced};
    default:
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > InputLimit) return 0;
  static std::uint8_t* ours = new std::uint8_t[Limit];
  static std::uint8_t* theirs = new std::uint8_t[Limit + 1];
  Decoded a = DecodeOurs(data, size, ours);
  bool tooManySymbols = false;
  Decoded b = DecodeZlib(data, size, theirs, tooManySymbols);

  // Whatever either produced before it stopped is output of the stream.
  std::size_t common = std::min(a.size, b.size);
  if (std::memcmp(ours, theirs, common) != 0) std::abort();
  if (tooManySymbols) return 0;

  switch (a.outcome) {
    case Outcome::Finished:
      if (b.outcome != Outcome::Finished || b.size != a.size) std::abort();
      break;
    case Outcome::Failed:
      if (b.outcome != Outcome::Failed) std::abort();
      break;
    case Outcome::Full:
      if (b.size < Limit) std::abort();
      break;
  }
  return 0;
}
