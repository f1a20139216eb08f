// CRC-32 (the polynomial of zlib, PNG and ZIP: reflected 0xEDB88320, initial
// value and final XOR 0xFFFFFFFF), used to check every unpacked file against
// what makesetup recorded. On x86-64 processors with carry-less
// multiplication the bulk is folded 64 bytes at a time, so that the check
// costs little next to decoding; elsewhere, and for the last bytes, slicing
// by eight (one table lookup per byte, eight at a time).
#pragma once

#include <cstdint>

class Crc32 {
 public:
  void Add(const void* bytes, std::uint64_t count);
  std::uint32_t Value() const { return ~state; }

 private:
  std::uint32_t state = 0xFFFFFFFFu;
};

std::uint32_t Crc32Of(const void* bytes, std::uint64_t count);
