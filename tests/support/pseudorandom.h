// Bytes that do not compress, the same for the same seed on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string PseudorandomBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 23);
  }
  return bytes;
}
