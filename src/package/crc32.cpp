#include "package/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are folded in with one lookup each.
constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < 8; ++k)
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
  return tables;
}

constexpr Tables CrcTables = MakeTables();

std::uint32_t AddByTables(std::uint32_t c, const std::uint8_t* p, std::uint64_t count) {
  const auto& t = CrcTables;
  while (count >= 8) {
    // Little-endian words, read byte by byte.
    std::uint32_t low = c ^ (std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                             (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    count -= 8;
  }
  while (count-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CRC32_FOLDING 1

// Folding with carry-less multiplication (PCLMULQDQ), after Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction": four
// 128-bit lanes are folded forward over 64 bytes at a time, then into one
// lane, and the last 128 bits are reduced to 32 by two folds and a Barrett
// reduction. The constants are x^k mod P (bit-reflected) for the fold
// distances, P itself with its x^32 term and floor(x^64 / P). It handles
// multiples of 16 bytes, at least 64; the tables do the rest.
#define CRC32_TARGET __attribute__((target("pclmul,sse2")))

CRC32_TARGET inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x carried forward over the distance that k stands for, added to next.
CRC32_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

CRC32_TARGET std::uint32_t AddByFolding(std::uint32_t crc, const std::uint8_t* p,
                                        std::uint64_t count) {
  const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i fold32 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  count -= 64;
  while (count >= 64) {
    x1 = Fold(x1, fold4, Load(p));
    x2 = Fold(x2, fold4, Load(p + 16));
    x3 = Fold(x3, fold4, Load(p + 32));
    x4 = Fold(x4, fold4, Load(p + 48));
    p += 64;
    count -= 64;
  }
  x1 = Fold(x1, fold1, x2);
  x1 = Fold(x1, fold1, x3);
  x1 = Fold(x1, fold1, x4);
  while (count >= 16) {
    x1 = Fold(x1, fold1, Load(p));
    p += 16;
    count -= 16;
  }
  // 128 -> 64 bits (with 32 zero bits appended), then -> 32 bits.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(fold1, x1, 0x01));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), fold32, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10), mask32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(t, barrett, 0x00));
  return std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool CanFold() {
  static const bool supported = __builtin_cpu_supports("pclmul");
  return supported;
}
#endif

}  // namespace

void Crc32::Add(const void* data, std::uint64_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef CRC32_FOLDING
  if (count >= 64 && CanFold()) {
    std::uint64_t folded = count & ~std::uint64_t(15);
    state = AddByFolding(state, p, folded);
    p += folded;
    count -= folded;
  }
#endif
  state = AddByTables(state, p, count);
}

std::uint32_t Crc32Of(const void* bytes, std::uint64_t count) {
  Crc32 crc;
  crc.Add(bytes, count);
  return crc.Value();
}
