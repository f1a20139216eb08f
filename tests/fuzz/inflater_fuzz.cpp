// Fuzz target for the inflater. The first two bytes choose the output request
// size, the input piece size and the second decoding; the rest is the deflate
// stream. It is decoded by the table-driven path through a BufferedReader over
// memory, and then either by the plain path, which must agree byte for byte
// and abort alike, or with every refill pointing into a block of exactly the
// piece's size, so that any read past the end of an input run is caught.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <vector>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/inflater.h"

class InflaterTestAccess {
 public:
  static void SetPlainOnly(Inflater& inflater, bool plain) { inflater.plainOnly = plain; }
};

namespace {

// A few bytes of input can describe far more output than is worth producing,
// so each decoding stops after a limit of output (the last request is cut to
// it) and of calls; the bit-by-bit path costs far more per byte and stops
// earlier. Two decodings of one stream with the same limit and requests must
// agree. This keeps a run short enough for many thousands of runs a second.
// Streams that reach across the wrap of the 32 KiB window are the unit tests'
// and the reference comparison's part.
constexpr std::size_t PiecedOutputLimit = 2048;
constexpr std::size_t PlainOutputLimit = 512;
constexpr std::size_t CallLimit = 64;

class ExactPieceInflater : public Inflater {
 public:
  ExactPieceInflater() : Inflater(nullptr) {}

  void SetInput(const std::uint8_t* newData, std::size_t newSize, std::size_t newPiece) {
    data = newData;
    size = newSize;
    piece = newPiece;
    position = 0;
  }

  void RefillInput() override {
    std::size_t n = size - position;
    if (n > piece) n = piece;
    // A block of exactly n bytes, so that a read past the run is caught; it
    // is made again only when the run's length changes.
    std::size_t block = n > 0 ? n : 1;
    if (block != currentSize) {
      current = std::make_unique<std::uint8_t[]>(block);
      currentSize = block;
    }
    if (n > 0) std::memcpy(current.get(), data + position, n);
    position += n;
    inputPos = current.get();
    inputEnd = current.get() + n;
  }

 private:
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t piece = 1;
  std::size_t position = 0;
  std::unique_ptr<std::uint8_t[]> current;
  std::size_t currentSize = 0;
};

struct Result {
  std::vector<std::uint8_t> output;
  bool aborted = false;
  bool ended = false;  // finished or aborted, not stopped by a limit
};

// Fills result; its buffer is kept from run to run, so that a run allocates
// nothing.
void Run(Inflater& inflater, std::uint32_t request, std::size_t limit, Result& result) {
  static std::vector<std::uint8_t> chunk(PiecedOutputLimit);
  result.output.clear();
  result.aborted = false;
  result.ended = false;
  try {
    inflater.RestartInflater();
    for (std::size_t calls = 0; calls < CallLimit && result.output.size() < limit; ++calls) {
      std::uint32_t want = std::uint32_t(std::min<std::size_t>(request, limit - result.output.size()));
      std::uint32_t n = inflater.Inflate(chunk.data(), want);
      result.output.insert(result.output.end(), chunk.begin(), chunk.begin() + n);
      if (n < want) {
        if (!inflater.Finished() || inflater.Inflate(chunk.data(), want) != 0) std::abort();
        result.ended = true;
        break;
      }
    }
  } catch (const DecodeError&) {
    result.aborted = true;
    result.ended = true;
  } catch (const AbortException&) {
    result.aborted = true;
    result.ended = true;
  }
}

// Same output, same end, in the same call.
void CheckSame(const Result& a, const Result& b) {
  if (a.ended != b.ended || a.aborted != b.aborted || a.output != b.output) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::uint32_t requests[] = {1, 3, 7, 64, 258, 1000, 8192, 40000};
  static const std::size_t pieces[] = {1, 2, 5, 16, 17, 100, 8192, 1 << 20};
  std::uint32_t request = requests[data[0] & 7];
  std::size_t piece = pieces[data[1] & 7];
  const std::uint8_t* stream = data + 2;
  std::size_t length = size - 2;

  // The decoders live across runs, as the setup's one inflater lives across
  // its entries: RestartInflater must leave nothing of the previous stream.
  static BufferedReader reader;
  static Inflater fast(&reader);
  static Inflater plain(&reader);
  static ExactPieceInflater pieced;
  InflaterTestAccess::SetPlainOnly(plain, true);
  static Result first, second;
  auto run = [&](Inflater& inflater, std::size_t limit, Result& result) {
    reader.OpenMemory("fuzz", stream, std::uint32_t(length));
    pieced.SetInput(stream, length, piece);
    Run(inflater, request, limit, result);
  };
  std::size_t limit = data[1] & 8 ? PlainOutputLimit : PiecedOutputLimit;
  run(fast, limit, first);
  run(data[1] & 8 ? static_cast<Inflater&>(plain) : pieced, limit, second);
  CheckSame(first, second);
  return 0;
}
