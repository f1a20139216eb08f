#include "toml_reading.h"

#include <cstdint>

namespace {

// The characters that toml++'s whitespace test sends to its unreachable
// branch (every character of the blocks it does not expect whitespace in,
// but the one whitespace character of each). They travel through the parser
// as private-use characters from U+F0000 on, which it takes for plain ones.
struct Range {
  char32_t first, last;
};
constexpr Range Unexpected[] = {{0xA1, 0x499}, {0x2C5E, 0x2FFF}, {0x3001, 0x3057}, {0xFB26, 0xFEFE}};
constexpr char32_t Moved = 0xF0000;

constexpr char32_t MovedEnd() {
  char32_t end = Moved;
  for (const Range& range : Unexpected) end += range.last - range.first + 1;
  return end;
}
static_assert(MovedEnd() <= 0xF1000, "the private-use range named in the refusal");

char32_t MoveIn(char32_t c) {
  char32_t base = Moved;
  for (const Range& range : Unexpected) {
    if (c >= range.first && c <= range.last) return base + (c - range.first);
    base += range.last - range.first + 1;
  }
  return c;
}

char32_t MoveOut(char32_t c) {
  if (c < Moved || c >= MovedEnd()) return c;
  char32_t base = Moved;
  for (const Range& range : Unexpected) {
    char32_t size = range.last - range.first + 1;
    if (c < base + size) return range.first + (c - base);
    base += size;
  }
  return c;
}

// Decodes the UTF-8 sequence at text[i]; length 0 for anything else.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
  auto byte = [&](std::size_t k) { return std::uint8_t(text[i + k]); };
  std::uint8_t lead = byte(0);
  std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  length = 0;
  if (n == 0 || lead > 0xF4 || text.size() - i < n) return 0;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(k) & 0x3F);
  }
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  length = n;
  return c;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x800) {
    out += char(0xC0 | c >> 6);
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
  }
  out += char(0x80 | (c & 0x3F));
}

// Copies text, replacing each valid multi-byte character through map; bytes
// that are not valid UTF-8 stay as they are (toml++ reports them).
template <typename Map>
std::string Translate(std::string_view text, Map map) {
  // Most manifests are ASCII, and a moved letter grows by two bytes: room
  // for the text as it is, grown only where it must.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A run of plain ASCII is copied whole.
    std::size_t run = i;
    while (run < text.size() && std::uint8_t(text[run]) < 0x80) ++run;
    if (run > i) {
      out.append(text.data() + i, run - i);
      i = run;
      continue;
    }
    std::size_t length = 0;
    char32_t c = Decode(text, i, length);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    Encode(map(c), out);
    i += length;
  }
  return out;
}

}  // namespace

void TomlCheckFailed(const char* check) { throw TomlFault(std::string("TOML reader check failed: ") + check); }

std::optional<std::string> TomlInput(std::string_view text) {
  bool clash = false;
  std::string input = Translate(text, [&](char32_t c) {
    clash = clash || (c >= Moved && c < MovedEnd());
    return MoveIn(c);
  });
  if (clash) return std::nullopt;
  return input;
}

std::string TomlText(std::string_view parsed) {
  return Translate(parsed, MoveOut);
}
