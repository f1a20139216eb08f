// The images of makesetup skin: any PNG a designer's or an optimiser's tool
// writes (every colour type and bit depth, palettes with transparency,
// Adam7), read with libpng and stored the way the setup draws best: 8-bit
// RGBA, not interlaced, only IHDR, IDAT and IEND, the image data compressed by
// libdeflate at its strongest level. 16-bit samples keep their high byte, as
// the setup's decoder takes them, and no gamma or colour conversion is
// applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top first, straight alpha
};

// Reads a PNG file with libpng; on failure returns false and libpng's reason.
bool ReadPngWithLibpng(const std::vector<std::uint8_t>& file, RgbaPicture& picture, std::string& reason);

// The stored form of a picture (see above).
std::vector<std::uint8_t> EncodeSkinPng(const RgbaPicture& picture);

// Whether the setup's own decoder gives back exactly the picture from png;
// otherwise reason says what differs.
bool SetupDecodesTo(const std::vector<std::uint8_t>& png, const RgbaPicture& picture, std::string& reason);
