// SHA-256 (FIPS 180-4), for the Authenticode digest of a signed installer.
#pragma once

#include <array>
#include <cstdint>

class Sha256 {
 public:
  Sha256();
  void Add(const void* bytes, std::uint64_t count);
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);
  std::uint32_t state[8];
  std::uint8_t pending[64];
  std::uint32_t pendingCount = 0;
  std::uint64_t total = 0;
};
