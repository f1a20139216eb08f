/*
 * Reads and writes registry values for tests, with each call opening and closing its own key. What
 * the reader returns can be handed back to the writer to restore an earlier state, absence
 * included, because the present flag decides between storing and deleting. The text helpers work
 * on the bytes alone.
 */
#include "support/registry_values.h"

RegistryValue ReadRegistryValue(HKEY root, const std::string& path, const char* name,
                                bool* keyFound) {
  RegistryValue value;
  HKEY key;
  bool opened = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (keyFound) *keyFound = opened;
  if (!opened) return value;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    // One byte more than asked: a value that grew between the two calls is
    // not cut short unnoticed.
    value.bytes.resize(size + 1);
    // The extra byte also keeps the buffer non-empty for a value of 0 bytes. Growth beyond it
    // fails the call, and the value counts as not present.
    DWORD got = size + 1;
    value.present = RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(), &got) ==
                    ERROR_SUCCESS;
    // got now holds the real length: 4 stored bytes are read into 5 and cut back to 4.
    value.bytes.resize(value.present ? got : 0);
  }
  RegCloseKey(key);
  return value;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool WriteRegistryValue(HKEY root, const std::string& path, const char* name,
                        const RegistryValue& value) {
  HKEY key;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG status = value.present ? RegSetValueExA(key, name, 0, value.type, value.bytes.data(),
                                               DWORD(value.bytes.size()))
                              : RegDeleteValueA(key, name);
  RegCloseKey(key);
  // Deleting a name that is already gone counts as done.
  return status == ERROR_SUCCESS || (!value.present && status == ERROR_FILE_NOT_FOUND);
}

RegistryValue StringRegistryValue(DWORD type, const std::string& text) {
  RegistryValue value{true, type, std::vector<BYTE>(text.begin(), text.end())};
  value.bytes.push_back(0);
  return value;
}

std::string RegistryText(const RegistryValue& value) {
  // Zeros inside the text stay; "ab" stored as 3 bytes comes back as 2 characters.
  std::string text(value.bytes.begin(), value.bytes.end());
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}
