/*
 * Converts byte strings between CP1252 and UTF-8 with one table for bytes 0x80 to 0x9F, since
 * CP1252's other bytes equal their Unicode code points. The functions towards UTF-8 turn a byte
 * into a code point with CodePointOf and write it with PutUtf8; AnsiToUtf8 first lets Utf8Length
 * look for a sequence to keep. Utf8ToAnsi goes the other way, decoding with Utf8Length and
 * searching the same table backwards. No state is kept between calls.
 */
#include "ansi_text.h"

#include <cstdint>

namespace {

// Code points of CP1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr std::uint16_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The result 0 means "no character" except for byte 0 itself, which is why ExactAnsiToUtf8 tests
// the byte as well.
std::uint32_t CodePointOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return HighControls[byte - 0x80];
  return byte;
}

// Three bytes are enough, because the table's values and U+FFFD lie below 0x10000. Byte 0x80 is
// U+20AC and comes out as E2 82 AC.
void PutUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// Length of a valid UTF-8 sequence at text[at] (2..4), or 0.
std::size_t Utf8Length(const std::string& text, std::size_t at, std::uint32_t* code) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length;
  std::uint32_t value;
  // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only begin an overlong form,
  // and leads above 0xF4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // Tested before the loop, so that a sequence cut off by the end of the text is not read past it.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *code = value;
  return length;
}

}  // namespace

std::optional<std::string> Utf8ToAnsi(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += char(byte);
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    std::size_t length = Utf8Length(text, i, &code);
    if (length == 0) return std::nullopt;
    i += length;
    // U+0080 to U+009F are left to the search below, which refuses them because the table holds no
    // such values.
    if (code >= 0xA0 && code <= 0xFF) {
      out += char(code);
      continue;
    }
    bool found = false;
    for (int k = 0; k < 32 && !found; ++k) {
      // Unused entries are skipped. U+2019 is found at k = 18 and becomes byte 0x92.
      if (HighControls[k] != 0 && HighControls[k] == code) {
        out += char(0x80 + k);
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

std::string AnsiToUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    // A lone 0xE9 before an ASCII letter is no sequence and becomes C3 A9, while the pair C3 A9
    // already in the text is copied unchanged.
    std::size_t length = static_cast<unsigned char>(text[i]) >= 0x80 ? Utf8Length(text, i, &code) : 0;
    if (length > 0) {
      out.append(text, i, length);
      i += length;
    } else {
      std::uint32_t point = CodePointOf(static_cast<unsigned char>(text[i]));
      PutUtf8(out, point ? point : 0xFFFD);
      ++i;
    }
  }
  return out;
}

std::string StrictAnsiToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) {
    std::uint32_t point = CodePointOf(static_cast<unsigned char>(c));
    PutUtf8(out, point ? point : 0xFFFD);
  }
  return out;
}

std::optional<std::string> ExactAnsiToUtf8(const std::string& text) {
  for (char c : text)
    if (CodePointOf(static_cast<unsigned char>(c)) == 0 && c != 0) return std::nullopt;
  return StrictAnsiToUtf8(text);
}
