// An inflater that reads one block of memory, handed out as a single input
// run: the decoder's differential fuzz targets decode with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "package/inflater.h"

class MemoryInflater : public Inflater {
 public:
  MemoryInflater() : Inflater(RefillsItself{}) {}
  // The next RestartInflater decodes count bytes at bytes.
  void Start(const std::uint8_t* bytes, std::size_t count) {
    data = bytes;
    size = count;
    given = false;
  }
  void RefillInput() override {
    inputPos = data;
    inputEnd = given ? data : data + size;
    given = true;
  }

 private:
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool given = false;
};
