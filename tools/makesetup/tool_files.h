// Whole files for makesetup, read and written through the setup's file layer
// (its errors are logged with the file's path and abort).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoadedFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t time = 0;  // last-write time as FILETIME
};

LoadedFile LoadFile(const std::string& path);
void SaveFile(const std::string& path, const std::uint8_t* data, std::size_t size);
