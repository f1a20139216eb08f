// Running the makesetup program from native tests, in scratch folders of
// their own. MAKESETUP_PATH is set by the test's .cmake file.
#pragma once

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "package/stub_marker.h"

struct RunResult {
  int status = -1;
  std::string output;
  std::string error;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A new empty folder under the system's temporary folder.
inline std::filesystem::path ScratchFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
  char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

// Runs a shell command and collects its exit status and output.
inline RunResult RunShell(const std::string& command) {
  std::filesystem::path folder = ScratchFolder("package_makesetup_run");
  std::filesystem::path out = folder / "out";
  std::filesystem::path err = folder / "err";
  int raw = std::system((command + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.output = ReadBytes(out);
  result.error = ReadBytes(err);
  std::filesystem::remove_all(folder);
  return result;
}

// Runs makesetup with the arguments (a shell word list).
inline RunResult RunMakesetup(const std::string& arguments) {
  return RunShell(std::string("'") + MAKESETUP_PATH + "' " + arguments);
}

inline void SetTime(const std::filesystem::path& path, long seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A minimal 64-bit PE image, as the stub check reads one: a DOS header, the PE
// headers with 16 empty data directories, and two sections of raw data, the
// first holding payload and the second named section (the setup program's
// marker by default) holding text.
inline std::string TestStub(const std::string& payload,
                            const std::string& section = StubMarkerSection,
                            const std::string& text = StubMarkerText) {
  auto put = [](std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  auto padded = [](std::size_t size) { return (size + 0x1FF) / 0x200 * 0x200; };
  std::string marker = text + std::string(1, '\0');
  std::size_t first = 0x200, second = first + padded(payload.size());
  std::string out(second + padded(marker.size()), '\0');
  out[0] = 'M';
  out[1] = 'Z';
  put(out, 0x3C, 0x40, 4);
  out.replace(0x40, 4, std::string("PE\0\0", 4));
  put(out, 0x44, 0x8664, 2);  // x86-64
  put(out, 0x46, 2, 2);       // sections
  put(out, 0x54, 240, 2);     // optional header size
  put(out, 0x56, 0x22, 2);
  put(out, 0x58, 0x20B, 2);   // PE32+
  put(out, 0x58 + 108, 16, 4);
  std::size_t table = 0x58 + 240;
  const std::string names[2] = {".text", section};
  const std::size_t sizes[2] = {padded(payload.size()), padded(marker.size())};
  const std::size_t offsets[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    std::size_t record = table + 40 * std::size_t(i);
    out.replace(record, names[i].size(), names[i]);
    put(out, record + 8, sizes[i], 4);
    put(out, record + 12, 0x1000 * (i + 1), 4);
    put(out, record + 16, sizes[i], 4);
    put(out, record + 20, offsets[i], 4);
  }
  out.replace(first, payload.size(), payload);
  out.replace(second, marker.size(), marker);
  return out;
}

// A UTF-8 text whatever the execution character set.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
