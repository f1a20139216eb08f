#include "files/text_reader.h"

#include "files/log.h"

void TextReader::OpenTextFile(const char* path) {
  atEnd = true;
  OpenBufferedFile(path);
  atEnd = false;
  NextChar();
}

void TextReader::OpenTextMemory(const char* name, const void* data, std::uint32_t size) {
  OpenMemory(name, data, size);
  atEnd = false;
  NextChar();
}

void TextReader::NextChar() {
  if (offset < length) {
    current = char(buffer[offset++]);
    return;
  }
  std::uint8_t byte = 0;
  if (Read(&byte, 1) == 1) {
    current = char(byte);
  } else {
    atEnd = true;
    current = 0;
  }
}

std::uint32_t TextReader::ReadLine(char* destination, std::uint32_t capacity) {
  if (capacity == 0) return 0;
  const std::uint32_t limit = capacity - 1;
  std::uint32_t stored = 0;
  while (!atEnd && stored < limit) {
    auto c = std::uint8_t(current);
    if (c == 10 || c == 0) {
      NextChar();
      break;
    }
    if (c == 9) {
      if (limit - stored < 3) {
        // The tab stays for the next line; this one is filled up with spaces.
        // A tab at the start of a line that can never hold three spaces is
        // consumed all the same, or the next call would stop at it again.
        bool first = stored == 0;
        while (stored < limit) destination[stored++] = ' ';
        if (first) NextChar();
        break;
      }
      destination[stored++] = ' ';
      destination[stored++] = ' ';
      destination[stored++] = ' ';
    } else if (c >= 32 && c <= 254) {
      destination[stored++] = char(c);
    } else if (c != 13) {
      destination[stored++] = ' ';
    }
    NextChar();
  }
  destination[stored] = 0;
  if (stored == limit) LogMessage("Zeile wurde gekürzt");
  return stored + 1;
}
