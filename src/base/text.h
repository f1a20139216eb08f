// Fixed text buffers and the program's one text comparison rule.
//
// Paths, names and registry texts live in buffers of 513 bytes, the terminating
// zero included. A text that does not fit is refused (the setters return false
// and leave the buffer empty), so nothing is ever written past a buffer and no
// half-cut path is ever used for a file operation.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr std::size_t TextCapacity = 513;

template <std::size_t Capacity>
struct FixedText {
  char chars[Capacity] = {};

  const char* c_str() const { return chars; }
  char* data() { return chars; }
  std::size_t size() const { return std::strlen(chars); }
  bool empty() const { return chars[0] == 0; }
  void clear() { chars[0] = 0; }
  static constexpr std::size_t capacity() { return Capacity; }

  // Stores text; false (and an empty buffer) when it does not fit.
  bool Set(const char* text) {
    std::size_t length = std::strlen(text);
    if (length >= Capacity) {
      chars[0] = 0;
      return false;
    }
    std::memmove(chars, text, length + 1);
    return true;
  }

  // Appends text; false and the buffer unchanged when the result would not fit.
  bool Append(const char* text) {
    std::size_t have = size();
    std::size_t length = std::strlen(text);
    if (have + length >= Capacity) return false;
    std::memmove(chars + have, text, length + 1);
    return true;
  }
};

using Text = FixedText<TextCapacity>;

// Compares without regard to case: a-z equal A-Z, every other byte must match.
inline char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

inline bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
    if (*a == 0) return true;
  }
}

// Copies text into a buffer of the given size; false (empty destination) when
// it does not fit.
inline bool CopyText(char* destination, std::size_t capacity, const char* text) {
  std::size_t length = std::strlen(text);
  if (length >= capacity) {
    if (capacity > 0) destination[0] = 0;
    return false;
  }
  std::memmove(destination, text, length + 1);
  return true;
}
