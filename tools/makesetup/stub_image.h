// Whether a file can be the setup stub that a package is appended to: a PE
// image of our setup program (it carries the marker section of
// package/stub_marker.h), with nothing after the image, so that it is not an
// installer already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty when the bytes are such a stub, else what is wrong with them.
std::string StubProblem(const std::uint8_t* bytes, std::uint64_t size);
