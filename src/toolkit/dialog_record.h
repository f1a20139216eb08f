// One record of a dialog template: the first record of a template describes
// the window itself, each further one a control. Templates are constant
// arrays of these records in the program.
#pragma once

#include <cstdint>

struct DialogRecord {
  std::uint16_t id = 0;    // the control's notification code and search key; 0 if never addressed
  std::uint8_t kind = 0;   // control kind; 0 in the first record
  std::uint8_t flags = 0;  // anchor mode; in the first record also the window's sizing
  std::int16_t x = 0;      // first record: the window's position
  std::int16_t y = 0;
  std::int16_t w = 0;      // first record: the client size
  std::int16_t h = 0;
  const char* text = "";   // caption, label text or image name; "" where nothing is needed
};
