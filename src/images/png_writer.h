// A plain PNG writer for the tools: 8-bit RGBA (colour type 6), not
// interlaced, the image data in stored (uncompressed) deflate blocks. It needs
// no compressor and is meant for previews and test files, not for shipping
// images (the skin generator compresses its own).
#pragma once

#include <cstdint>
#include <vector>

#include "images/image.h"

// rgba: straight-alpha rows, top row first, width * 4 bytes each.
std::vector<std::uint8_t> EncodePngRgba(const std::uint8_t* rgba, std::uint32_t width,
                                        std::uint32_t height);

// The file around image data of the caller's: the signature, IHDR of an
// 8-bit RGBA image (not interlaced), one IDAT holding zlibStream (the zlib
// stream of the filtered scanlines) and IEND.
std::vector<std::uint8_t> AssemblePngRgba(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& zlibStream);

// The picture of an image as RGBA: 32-bit pixels as they are, 8-bit ones
// through the colour table (alpha included), 24-bit ones opaque.
std::vector<std::uint8_t> EncodeImagePng(const Image& image);
