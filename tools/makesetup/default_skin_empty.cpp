// A skin block of 500 empty records: the setup finds no image in it and draws
// its fallback. Stands in until the drawn default skin is packed here.
#include "default_skin.h"

std::vector<std::uint8_t> DefaultSkinBlock() {
  // 500 records of 24 bytes (offset, size, 16-byte name), all zero.
  return std::vector<std::uint8_t>(500 * 24, 0);
}
