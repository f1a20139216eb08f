/*
 * Wraps the ANSI registry calls around a handle that one RegistryKey object owns. Open and Create
 * turn a failure into an empty object, which callers test before they read or write. Errors come
 * back as a status or false, not as exceptions or messages.
 */
#include "system/registry_key.h"

#include <cstring>
#include <vector>

RegistryKey RegistryKey::Open(HKEY root, const char* path, REGSAM access) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path, 0, access, &opened) != ERROR_SUCCESS) return RegistryKey();
  return RegistryKey(opened);
}

RegistryKey RegistryKey::Create(HKEY root, const char* path, REGSAM access) {
  HKEY created = nullptr;
  if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                      nullptr) != ERROR_SUCCESS)
    return RegistryKey();
  return RegistryKey(created);
}

// Clearing the handle makes a second call harmless: DeleteOwnKey closes early, and the destructor
// then finds nothing to close.
void RegistryKey::Close() {
  if (key) RegCloseKey(key);
  key = nullptr;
}

RegistryRead RegistryKey::ReadString(const char* name, std::string& value) const {
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return RegistryRead::Missing;
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return RegistryRead::Failed;
  // The value may grow between the two calls; the platform then asks for more.
  std::vector<char> data;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The extra byte keeps the buffer non-empty for a zero-length value; with a null data pointer
    // the call would only query the size.
    data.assign(std::size_t(size) + 1, 0);
    DWORD got = size;
    status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (status == ERROR_MORE_DATA) {
      // Doubling covers a reported size that is no larger than the one just tried.
      size = got > size ? got : size * 2;
      continue;
    }
    if (status == ERROR_FILE_NOT_FOUND) return RegistryRead::Missing;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
      return RegistryRead::Failed;
    // Stored strings usually end with a zero, but nothing forces them to.
    value.assign(data.data(), strnlen(data.data(), got));
    return RegistryRead::Done;
  }
  // Reached when the buffer was too small four times running.
  return RegistryRead::Failed;
}

bool RegistryKey::ReadText(const char* name, Text& text) const {
  // One byte beyond the text's room for a terminator the value may lack.
  char buffer[TextCapacity + 1];
  DWORD type = 0;
  // A value over TextCapacity bytes fails the query, so on success size is at most the index of
  // the spare last byte.
  DWORD size = TextCapacity;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  buffer[size] = 0;
  return text.Set(buffer);
}

bool RegistryKey::ReadNumber(const char* name, std::uint32_t& number) const {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data)
    return false;
  // Assigned only after type and size are checked, so a failed read leaves the caller's number as
  // it was.
  number = data;
  return true;
}

bool RegistryKey::HasValue(const char* name) const {
  // A null name asks for the key's default value; any error, not just a missing value, gives
  // false.
  return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryKey::WriteText(const char* name, const char* text) const {
  // The size counts the terminating zero: "abc" is stored as 4 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        DWORD(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool RegistryKey::WriteNumber(const char* name, std::uint32_t number) const {
  DWORD data = number;
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof data) == ERROR_SUCCESS;
}
