// Stub size: what every installer carries in front of its package. Prints
// the size of the Windows tree's setup.exe with its sections as stored in the
// file, against the goal of 450 KiB, and builds the demo installer with
// makesetup to print its size and the stub's share of it.
//   stub_size_bench [SETUP.exe [DEMO.toml]]  (defaults: the Windows tree beside)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double GoalBytes = 450 * 1024;

std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

// The sections of a PE file with the bytes each takes in the file.
void PrintSections(const std::vector<unsigned char>& file) {
  std::uint32_t pe = U32(file, 0x3C);
  if (U32(file, pe) != 0x00004550) {
    std::printf("  (not a PE file)\n");
    return;
  }
  std::uint16_t count = U16(file, pe + 6);
  std::uint16_t optionalSize = U16(file, pe + 20);
  std::size_t table = pe + 24 + optionalSize;
  std::uint64_t headers = count ? U32(file, table + 20) : file.size();
  std::printf("  %-10s %9llu bytes\n", "headers", (unsigned long long)headers);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t at = table + i * 40u;
    if (at + 40 > file.size()) break;
    std::string name(reinterpret_cast<const char*>(&file[at]), 8);
    name = name.c_str();
    std::printf("  %-10s %9u bytes in the file (%u in memory)\n", name.c_str(), U32(file, at + 16),
                U32(file, at + 8));
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path stub = argc > 1 ? argv[1] : MAKESETUP_DEFAULT_STUB;
  fs::path manifest = argc > 2 ? fs::path(argv[2]) : stub.parent_path() / "examples/demo/demo.toml";
  std::error_code error;
  if (!fs::is_regular_file(stub, error) || !fs::is_regular_file(manifest, error)) {
    std::fprintf(stderr, "stub_size_bench: %s or %s is missing: build the Windows tree first\n",
                 stub.c_str(), manifest.c_str());
    return 1;
  }
  std::vector<unsigned char> bytes = ReadAll(stub);
  std::printf("stub %s: %zu bytes (%.1f KiB), %.3f of the 450 KiB goal\n", stub.c_str(), bytes.size(),
              bytes.size() / 1024.0, bytes.size() / GoalBytes);
  PrintSections(bytes);

  char pattern[] = "/tmp/stub_size_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  fs::path installer = fs::path(pattern) / "DemoSetup.exe";
  std::string command = std::string("'") + MAKESETUP_PATH + "' build '" + manifest.string() +
                        "' -o '" + installer.string() + "' --stub '" + stub.string() + "' >/dev/null";
  int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "stub_size_bench: makesetup build of %s failed\n", manifest.c_str());
    fs::remove_all(pattern, error);
    return 1;
  }
  std::uintmax_t size = fs::file_size(installer);
  std::printf("demo installer: %ju bytes (%.1f KiB); the stub is %.3f of it, the package %ju bytes\n",
              size, size / 1024.0, double(bytes.size()) / double(size), size - bytes.size());
  fs::remove_all(pattern, error);
  return 0;
}
