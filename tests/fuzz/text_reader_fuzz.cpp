// Text lines from outside bytes: the first byte picks the line capacity, the
// rest is the text. Every line must be terminated inside its capacity, hold no
// control character but the spaces they become, and the reader must reach the
// end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/log.h"
#include "files/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t capacity = 1 + data[0] % 64;
  TextReader reader;
  reader.OpenTextMemory("fuzz.txt", data + 1, std::uint32_t(size - 1));
  // Exactly capacity bytes, so that AddressSanitizer sees any write past it.
  std::vector<char> line(capacity);
  std::size_t lines = 0;
  while (!reader.AtEnd()) {
    std::uint32_t result = reader.ReadLine(line.data(), capacity);
    if (result == 0 || result > capacity || line[result - 1] != 0) std::abort();
    for (std::uint32_t i = 0; i + 1 < result; ++i) {
      auto c = std::uint8_t(line[i]);
      if (c < 32 || c == 255) std::abort();
    }
    // A capacity of one stores nothing and cannot advance; every larger one
    // consumes at least one byte per line.
    if (capacity == 1) break;
    if (++lines > size) std::abort();
  }
  return 0;
}
