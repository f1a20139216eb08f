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

// A UTF-8 text whatever the execution character set.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
