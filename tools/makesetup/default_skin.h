// The skin block that makesetup build embeds when the manifest names none.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> DefaultSkinBlock();
