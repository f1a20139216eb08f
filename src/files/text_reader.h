// Line-wise reading of text files (and text held in memory) through the
// buffered reader. Lines end at a line feed or a zero byte; carriage returns
// are dropped, a tab becomes three spaces and every other control character a
// space, so that a line can go straight into a fixed text buffer and onto the
// screen.
#pragma once

#include <cstdint>

#include "files/disk_file.h"

class TextReader : public BufferedReader {
 public:
  // Open like the buffered reader, then fetch the first character, so that
  // the reader always holds the character that comes next.
  void OpenTextFile(const char* path);
  void OpenTextMemory(const char* name, const void* data, std::uint32_t size);

  void NextChar();
  // Reads one line into destination (capacity counts the terminator; at most
  // capacity - 1 characters are stored) and returns the number of characters
  // stored plus one. A line that fills the destination logs "Zeile wurde
  // gekürzt"; its rest, or only its line end, comes with the next call.
  std::uint32_t ReadLine(char* destination, std::uint32_t capacity);

  // True once no further character can be read.
  bool AtEnd() const { return atEnd; }
  char Current() const { return current; }

 private:
  char current = 0;
  bool atEnd = true;
};
