// The pictures of the default skin and the program icon, drawn procedurally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paint.h"

namespace skin {

struct SkinPicture {
  std::string name;
  Canvas canvas;
  // Cursors are stored upside down: a cursor is built from the decoded rows
  // in stored order, and the platform reads a bitmap's rows top row first.
  bool storedUpsideDown = false;
};

// All 90 images of the standard name list, in directory order.
std::vector<SkinPicture> DrawDefaultSkin();

// The program icon at size x size pixels.
Canvas DrawIcon(int size);

}  // namespace skin
