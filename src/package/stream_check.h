// Checking a raw-deflate stream against the bytes it was made from, with the
// setup's own decoder: makesetup decodes every stream it has compressed
// before it writes an installer, so that no installer leaves it that the
// setup cannot unpack.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class BufferedReader;

// Whether stream decodes, requested in the chunks the extraction asks for, to
// exactly expected and ends there. Uses a decoder of its own: calls for
// different entries share nothing and may run at the same time.
bool StreamDecodesTo(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& expected);

// The same for a stream read from source at its current position (makesetup
// reads back the installer it wrote). compared, when given, is called with
// each range of expected that has been compared, so that the caller can give
// back what it no longer needs.
bool StreamDecodesTo(BufferedReader& source, const std::uint8_t* expected, std::uint64_t size,
                     const std::function<void(std::uint64_t offset, std::uint64_t count)>& compared = {});
