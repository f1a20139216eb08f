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

// The setup program is far smaller. A larger file, such as a finished
// installer of gigabytes, is judged without being read into memory.
inline constexpr std::uint64_t LargestStub = 64u << 20;
// What is wrong with the file at path, of size bytes (more than LargestStub).
std::string LargeStubProblem(const std::string& path, std::uint64_t size);
