// Package size: what makesetup build stores for a set of files at its default
// level (libdeflate level 12, one raw-deflate stream per file, an empty file
// as the two-byte end-of-block stream) against the same files compressed one
// by one with zlib level 9 (raw deflate, default strategy). Sets: the text of
// /usr/share/common-licenses and a fixed sample of Wine's Windows DLLs. The
// ratio is printed after the timed runs; below 1.0 means smaller packages.
// Then the cost of makesetup's check of what it wrote: the time to compress
// every file at the default level, against that plus the time to decode each
// stream again with the setup's decoder and compare it with the file, which
// makesetup build does before it writes an installer.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/stream_check.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

struct FileSet {
  const char* name;
  std::vector<Bytes> files;
  std::size_t total = 0;
};

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FileSet Licenses() {
  FileSet set{"text (common-licenses)", {}, 0};
  std::vector<fs::path> paths;
  std::error_code error;
  for (auto& entry : fs::directory_iterator("/usr/share/common-licenses", error))
    if (entry.is_regular_file() && !entry.is_symlink()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) set.files.push_back(ReadAll(path));
  return set;
}

// Every eighth DLL between 32 KiB and 4 MiB by name, up to 24 MiB: a fixed
// sample of real Windows binaries that a level-12 run compresses in seconds.
FileSet Dlls() {
  FileSet set{"Windows DLLs (wine x86_64)", {}, 0};
  std::vector<fs::path> paths;
  std::error_code error;
  for (auto& entry : fs::directory_iterator("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", error))
    if (entry.path().extension() == ".dll" && entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::size_t total = 0;
  for (std::size_t i = 0; i < paths.size() && total < (24u << 20); i += 8) {
    std::uintmax_t size = fs::file_size(paths[i], error);
    if (error || size < (32u << 10) || size > (4u << 20)) continue;
    set.files.push_back(ReadAll(paths[i]));
    total += set.files.back().size();
  }
  return set;
}

std::size_t PackageBytes(const FileSet& set, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::size_t total = 0;
  Bytes out;
  for (const Bytes& file : set.files) {
    if (file.empty()) {
      total += 2;
      continue;
    }
    out.resize(libdeflate_deflate_compress_bound(compressor, file.size()));
    total += libdeflate_deflate_compress(compressor, file.data(), file.size(), out.data(), out.size());
  }
  libdeflate_free_compressor(compressor);
  return total;
}

// Seconds to compress every file of the set at the default level, and to
// check each stream as makesetup build does.
struct BuildTimes {
  double compress = 0;
  double check = 0;
  bool allDecoded = true;
};

BuildTimes TimeBuild(const FileSet& set) {
  using Clock = std::chrono::steady_clock;
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  std::vector<std::uint8_t> stream;
  BuildTimes times;
  for (const Bytes& file : set.files) {
    Clock::time_point start = Clock::now();
    if (file.empty()) {
      stream = {0x03, 0x00};
    } else {
      stream.resize(libdeflate_deflate_compress_bound(compressor, file.size()));
      stream.resize(libdeflate_deflate_compress(compressor, file.data(), file.size(), stream.data(), stream.size()));
    }
    Clock::time_point compressed = Clock::now();
    std::vector<std::uint8_t> source(file.begin(), file.end());
    Clock::time_point copied = Clock::now();
    times.allDecoded = StreamDecodesTo(stream, source) && times.allDecoded;
    Clock::time_point checked = Clock::now();
    times.compress += std::chrono::duration<double>(compressed - start).count();
    times.check += std::chrono::duration<double>(checked - copied).count();
  }
  libdeflate_free_compressor(compressor);
  return times;
}

std::size_t ZlibBytes(const FileSet& set, int level) {
  std::size_t total = 0;
  Bytes out;
  for (const Bytes& file : set.files) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&stream, uLong(file.size())) + 16);
    stream.next_in = const_cast<Bytef*>(file.data());
    stream.avail_in = uInt(file.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    total += stream.total_out;
    deflateEnd(&stream);
  }
  return total;
}

std::vector<FileSet>& Sets() {
  static std::vector<FileSet> sets = [] {
    std::vector<FileSet> made = {Licenses(), Dlls()};
    for (FileSet& set : made)
      for (const Bytes& file : set.files) set.total += file.size();
    return made;
  }();
  return sets;
}

void PackageDefaultLevel(benchmark::State& state) {
  const FileSet& set = Sets()[std::size_t(state.range(0))];
  std::size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = PackageBytes(set, 12));
  state.SetLabel(set.name);
  state.counters["packed"] = double(bytes);
  state.SetBytesProcessed(std::int64_t(state.iterations() * set.total));
}

void ZlibLevel9(benchmark::State& state) {
  const FileSet& set = Sets()[std::size_t(state.range(0))];
  std::size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = ZlibBytes(set, 9));
  state.SetLabel(set.name);
  state.counters["packed"] = double(bytes);
  state.SetBytesProcessed(std::int64_t(state.iterations() * set.total));
}

BENCHMARK(PackageDefaultLevel)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibLevel9)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\npackage size at the default level / zlib level 9, file by file (target <= 0.965):\n");
  for (const FileSet& set : Sets()) {
    if (set.files.empty()) {
      std::printf("  %-28s no files found\n", set.name);
      continue;
    }
    std::size_t package = PackageBytes(set, 12);
    std::size_t zlib = ZlibBytes(set, 9);
    std::printf("  %-28s %3zu files %10zu bytes: package %10zu, zlib %10zu, ratio %.4f\n", set.name,
                set.files.size(), set.total, package, zlib, double(package) / double(zlib));
  }
  std::printf("\nbuild time with / without the check of every stream by the setup's decoder:\n");
  for (const FileSet& set : Sets()) {
    if (set.files.empty()) continue;
    BuildTimes times = TimeBuild(set);
    std::printf("  %-28s compress %8.1f ms, check %6.1f ms, ratio %.4f%s\n", set.name, times.compress * 1e3,
                times.check * 1e3, (times.compress + times.check) / times.compress,
                times.allDecoded ? "" : "  (A STREAM DID NOT DECODE)");
  }
  benchmark::Shutdown();
  return 0;
}
