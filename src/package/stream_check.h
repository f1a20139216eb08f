// Checking a raw-deflate stream against the bytes it was made from, with the
// setup's own decoder: makesetup decodes every stream it has compressed
// before it writes an installer, so that no installer leaves it that the
// setup cannot unpack.
#pragma once

#include <cstdint>
#include <vector>

// Whether stream decodes, requested in the chunks the extraction asks for, to
// exactly expected and ends there. Uses a decoder of its own: calls for
// different entries share nothing and may run at the same time.
bool StreamDecodesTo(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& expected);
