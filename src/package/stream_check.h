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
// reads back the installer it wrote) against size bytes that the caller
// compares: matches(offset, decoded, count) tells whether the count decoded
// bytes at offset are the expected ones. It is called in order, for every
// byte once, so the caller can read the expected bytes piece by piece.
bool StreamDecodesTo(
    BufferedReader& source, std::uint64_t size,
    const std::function<bool(std::uint64_t offset, const std::uint8_t* decoded, std::uint32_t count)>& matches);
