// A registry key owned by one object, and the few typed reads and writes the
// system steps need. Windows only.
//
// Strings are read in two ways: ReadText for the 513-byte texts of the
// program (a longer value counts as unreadable, never as cut), ReadString for
// values that must be handled at their full length (PATH).
#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"
#include "base/windows_api.h"

enum class RegistryRead { Done, Missing, Failed };

class RegistryKey {
 public:
  RegistryKey() = default;
  explicit RegistryKey(HKEY key) : key(key) {}
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept : key(other.key) { other.key = nullptr; }
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
      Close();
      key = other.key;
      other.key = nullptr;
    }
    return *this;
  }

  // An empty key when it cannot be opened.
  static RegistryKey Open(HKEY root, const char* path, REGSAM access);
  // Opens the key or creates it with its missing parents.
  static RegistryKey Create(HKEY root, const char* path, REGSAM access);

  HKEY get() const { return key; }
  explicit operator bool() const { return key != nullptr; }
  void Close();

  // A REG_SZ or REG_EXPAND_SZ value at its full length (no expansion).
  RegistryRead ReadString(const char* name, std::string& value) const;
  // A string value of at most 512 characters; false when it is missing, of
  // another type or longer (the text is then left unchanged).
  bool ReadText(const char* name, Text& text) const;
  // A REG_DWORD value; false when missing or of another type or size.
  bool ReadNumber(const char* name, std::uint32_t& number) const;
  bool HasValue(const char* name) const;

  // REG_SZ with its terminating zero.
  bool WriteText(const char* name, const char* text) const;
  bool WriteNumber(const char* name, std::uint32_t number) const;

 private:
  HKEY key = nullptr;
};
