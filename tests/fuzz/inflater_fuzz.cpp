// Fuzz target for the inflater. The first two bytes choose the output request
// size and the input piece size; the rest is the deflate stream. It is decoded
// three times: by the table-driven path and by the plain path through a
// BufferedReader over memory, which must agree byte for byte and abort alike,
// and once more with every refill pointing into a block of exactly the piece's
// size, so that any read past the end of an input run is caught.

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

// Enough for every case where output is not the point: a few bytes of input
// can describe far more output than is worth producing.
constexpr std::size_t OutputLimit = 1 << 18;

class ExactPieceInflater : public Inflater {
 public:
  ExactPieceInflater(const std::uint8_t* data, std::size_t size, std::size_t piece)
      : Inflater(nullptr), data(data), size(size), piece(piece) {}

  void RefillInput() override {
    std::size_t n = size - position;
    if (n > piece) n = piece;
    current = std::make_unique<std::uint8_t[]>(n > 0 ? n : 1);
    if (n > 0) std::memcpy(current.get(), data + position, n);
    position += n;
    inputPos = current.get();
    inputEnd = current.get() + n;
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t piece;
  std::size_t position = 0;
  std::unique_ptr<std::uint8_t[]> current;
};

struct Result {
  std::vector<std::uint8_t> output;
  bool aborted = false;
};

Result Run(Inflater& inflater, std::uint32_t request) {
  Result result;
  std::vector<std::uint8_t> chunk(request);
  try {
    inflater.RestartInflater();
    while (result.output.size() < OutputLimit) {
      std::uint32_t n = inflater.Inflate(chunk.data(), request);
      result.output.insert(result.output.end(), chunk.begin(), chunk.begin() + n);
      if (n < request) {
        if (!inflater.Finished() || inflater.Inflate(chunk.data(), request) != 0) std::abort();
        break;
      }
    }
  } catch (AbortException&) {
    result.aborted = true;
  }
  return result;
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

  BufferedReader fastReader;
  fastReader.OpenMemory("fuzz", stream, std::uint32_t(length));
  Inflater fast(&fastReader);
  Result fastResult = Run(fast, request);

  BufferedReader plainReader;
  plainReader.OpenMemory("fuzz", stream, std::uint32_t(length));
  Inflater plain(&plainReader);
  InflaterTestAccess::SetPlainOnly(plain, true);
  Result plainResult = Run(plain, request);

  // Same output, same aborts, in the same call.
  if (fastResult.aborted != plainResult.aborted || fastResult.output != plainResult.output) std::abort();

  ExactPieceInflater pieced(stream, length, piece);
  Result piecedResult = Run(pieced, request);
  if (piecedResult.aborted != fastResult.aborted || piecedResult.output != fastResult.output) std::abort();
  return 0;
}
