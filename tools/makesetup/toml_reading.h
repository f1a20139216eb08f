// The one place that includes toml++ (header-only, so every file including
// it compiles its parser, and all must agree on the macros below).
//
// toml++ 3.3 checks its own invariants with TOML_ASSERT and marks branches it
// takes for impossible with TOML_UNREACHABLE. In a build with NDEBUG both
// become assumptions that the compiler may build on, and manifest text can
// reach them: a table header such as [[&x]] fails an assertion, and a letter
// such as Ä right after a value falls into the unreachable branch of its
// whitespace test. Here every assertion is checked and throws TomlFault,
// which the reader reports as a parse error (an assertion inside one of
// toml++'s noexcept functions ends the program instead: defined, if not
// friendly); and the letters that would reach the unreachable branch are
// moved into a private-use range while toml++ parses and moved back in every
// text taken from the result (TomlText).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct TomlFault : std::logic_error {
  using std::logic_error::logic_error;
};

[[noreturn]] void TomlCheckFailed(const char* check);

#pragma push_macro("NDEBUG")
#undef NDEBUG
#undef TOML_ASSERT
#define TOML_ASSERT(expr) ((expr) ? static_cast<void>(0) : TomlCheckFailed(#expr))
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

// The manifest text as toml++ gets it; nothing when the text holds one of the
// private-use characters that the letters are moved to (they cannot be told
// apart afterwards).
std::optional<std::string> TomlInput(std::string_view text);
// A text from the parsed result (a key, a string value, an error) as it was
// written in the manifest.
std::string TomlText(std::string_view parsed);
