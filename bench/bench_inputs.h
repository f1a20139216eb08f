// What the benchmarks share: real inputs found on this machine (the licence
// texts, Wine's Windows DLLs), their compressed streams, and a reporter that keeps every run's
// throughput, so that each benchmark prints its ratios at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <libdeflate.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every file of /usr/share/common-licenses, one after the other.
inline Bytes TextData() {
  Bytes data;
  const std::string folder = "/usr/share/common-licenses/";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      Bytes file = ReadFileBytes(folder + entry->d_name);
      data.insert(data.end(), file.begin(), file.end());
    }
    closedir(dir);
  }
  return data;
}

// Four of Wine's 64-bit Windows DLLs.
inline Bytes DllData() {
  Bytes data;
  for (const char* name : {"kernel32.dll", "user32.dll", "comctl32.dll", "advapi32.dll"}) {
    Bytes file = ReadFileBytes(std::string("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/") + name);
    data.insert(data.end(), file.begin(), file.end());
  }
  return data;
}

struct Stream {
  Bytes compressed;
  std::size_t size = 0;
};

// The data set of that name (made by make(name) on first use) compressed by
// libdeflate at its strongest level, as makesetup writes packages.
template <typename Make>
const Stream& CompressedStream(const std::string& name, Make make) {
  static std::map<std::string, Stream> streams;
  auto found = streams.find(name);
  if (found != streams.end()) return found->second;
  Bytes data = make(name);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return streams.emplace(name, Stream{out, data.size()}).first->second;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions the median stands for the repetitions.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end() && !run.error_occurred) rates[run.run_name.str()] = found->second;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace bench
