// Decoding a stream from memory and comparing it chunk by chunk; see
// stream_check.h.
#include "package/stream_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/log.h"
#include "package/extraction.h"
#include "package/inflater.h"

namespace {

// Hands the whole stream to the decoder as one input run.
class StreamInflater : public Inflater {
 public:
  explicit StreamInflater(const std::vector<std::uint8_t>& stream) : Inflater(RefillsItself{}), stream(stream) {}
  void RefillInput() override {
    inputPos = stream.data();
    inputEnd = given ? inputPos : inputPos + stream.size();
    given = true;
  }

 private:
  const std::vector<std::uint8_t>& stream;
  bool given = false;
};

}  // namespace

namespace {

using Matches = std::function<bool(std::uint64_t, const std::uint8_t*, std::uint32_t)>;

// Hands the decoder's output to matches in the chunks the extraction asks
// for; the stream must end right after size bytes.
bool DecodesTo(Inflater& inflater, std::uint64_t size, const Matches& matches) {
  std::uint8_t chunk[ExtractChunkSize];
  std::uint64_t done = 0;
  try {
    inflater.RestartInflater();
    while (done < size) {
      std::uint32_t want = std::uint32_t(std::min<std::uint64_t>(ExtractChunkSize, size - done));
      std::uint32_t got = inflater.Inflate(chunk, want);
      if (got == 0 || !matches(done, chunk, got)) return false;
      done += got;
    }
    // Nothing may follow the file's bytes but the end of the stream.
    return inflater.Inflate(chunk, 1) == 0 && inflater.Finished();
  } catch (const DecodeError&) {
    return false;
  } catch (const AbortException&) {
    // The file layer has logged why the stream could not be read.
    return false;
  }
}

}  // namespace

bool StreamDecodesTo(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& expected) {
  auto inflater = std::make_unique<StreamInflater>(stream);
  return DecodesTo(*inflater, expected.size(), [&](std::uint64_t at, const std::uint8_t* decoded, std::uint32_t count) {
    return std::memcmp(decoded, expected.data() + at, count) == 0;
  });
}

bool StreamDecodesTo(BufferedReader& source, std::uint64_t size, const Matches& matches) {
  auto inflater = std::make_unique<Inflater>(&source);
  return DecodesTo(*inflater, size, matches);
}
