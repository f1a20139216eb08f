// File formats the skin generator writes: PNG through libpng, the Windows icon
// file, and the contact sheet of a skin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paint.h"

namespace skin {

// An 8-bit RGBA PNG (colour type 6, not interlaced, only IHDR, IDAT and IEND)
// of straight-alpha RGBA rows, top row first.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height);

// A .ico file holding the canvases (square, distinct sizes): up to 48 pixels as
// 32-bit bitmaps with an AND mask, larger ones as PNG.
std::vector<std::uint8_t> EncodeIcon(const std::vector<Canvas>& sizes);

struct SheetEntry {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // as the setup shows it, top row first
};

// All entries on one sheet: each enlarged by a whole factor to a readable
// size, labelled with its name, on the dialog grey.
Canvas ContactSheet(const std::vector<SheetEntry>& entries);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace skin
