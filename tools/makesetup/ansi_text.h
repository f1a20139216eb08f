// Texts between the publisher's world (UTF-8 manifests, file names and
// terminals) and the package's (Windows ANSI code page 1252).
#pragma once

#include <optional>
#include <string>

// UTF-8 to CP1252; nothing when the text is not valid UTF-8 or holds a
// character that CP1252 cannot write.
std::optional<std::string> Utf8ToAnsi(const std::string& text);
// CP1252 to UTF-8. Valid UTF-8 sequences already in the text (paths given on
// the command line and formatted into the setup's ANSI messages) are kept as
// they are; every other byte is taken as CP1252.
std::string AnsiToUtf8(const std::string& text);
// CP1252 to UTF-8 for names read from a package: every byte is CP1252; the
// five bytes the code page leaves without a character (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become U+FFFD.
std::string StrictAnsiToUtf8(const std::string& text);
// The same, but nothing when the text holds one of those five bytes (for file
// names, where two of them must not become the same name).
std::optional<std::string> ExactAnsiToUtf8(const std::string& text);
