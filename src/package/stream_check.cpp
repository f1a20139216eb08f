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
  explicit StreamInflater(const std::vector<std::uint8_t>& stream) : Inflater(nullptr), stream(stream) {}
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

bool StreamDecodesTo(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& expected) {
  auto inflater = std::make_unique<StreamInflater>(stream);
  std::uint8_t chunk[ExtractChunkSize];
  std::size_t done = 0;
  try {
    inflater->RestartInflater();
    while (done < expected.size()) {
      std::uint32_t want = std::uint32_t(std::min<std::size_t>(ExtractChunkSize, expected.size() - done));
      std::uint32_t got = inflater->Inflate(chunk, want);
      if (got == 0 || std::memcmp(chunk, expected.data() + done, got) != 0) return false;
      done += got;
    }
    // Nothing may follow the file's bytes but the end of the stream.
    return inflater->Inflate(chunk, 1) == 0 && inflater->Finished();
  } catch (const AbortException&) {
    return false;
  }
}
