// Registry values for tests, read and written through the registry API as
// they are stored: whether there is one, its type and its bytes.
#pragma once

#include <string>
#include <vector>

#include "base/windows_api.h"

struct RegistryValue {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// The value name (nullptr: the key's default value) of root\path, of any
// length; not present when the key or the value is missing. keyFound, when
// given, tells whether the key could be opened.
RegistryValue ReadRegistryValue(HKEY root, const std::string& path, const char* name,
                                bool* keyFound = nullptr);
bool RegistryKeyExists(HKEY root, const std::string& path);
// Stores value under name, creating the key; a value that is not present
// deletes the name. True when done.
bool WriteRegistryValue(HKEY root, const std::string& path, const char* name,
                        const RegistryValue& value);
// A string value of the type: the text's bytes and its terminating zero.
RegistryValue StringRegistryValue(DWORD type, const std::string& text);
// The bytes as text, without the terminating zeros.
std::string RegistryText(const RegistryValue& value);
