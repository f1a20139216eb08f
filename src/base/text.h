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

// Writes value's digits in base 10 or 16 (lower-case letters), at least
// minDigits of them with leading zeros, and a terminating zero; returns the
// position of that zero. out needs room for 21 bytes, or minDigits + 1 when
// that is more. (The program's numbers go through here rather than the C
// runtime's printf family, whose implementation is a large part of the stub.)
inline char* PutNumber(char* out, unsigned long long value, unsigned base = 10, int minDigits = 1) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  for (int zeros = minDigits - count; zeros > 0; --zeros) *out++ = '0';
  while (count > 0) *out++ = digits[--count];
  *out = 0;
  return out;
}

// The same for a signed value in base 10, with a minus sign when negative.
inline char* PutSignedNumber(char* out, long long value) {
  if (value >= 0) return PutNumber(out, static_cast<unsigned long long>(value));
  *out++ = '-';
  return PutNumber(out, 0ull - static_cast<unsigned long long>(value));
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
