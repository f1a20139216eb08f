// Inflate against zlib's inflate on the same streams in the same run: text and
// Windows DLLs, compressed by libdeflate at its strongest level as makesetup
// writes packages. Both decoders pull the output in 8192-byte requests into
// one buffer, the way the extraction does. After the runs the ratio of the
// throughputs (ours / zlib) is printed per data set.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "files/disk_file.h"
#include "package/inflater.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t Request = 8192;

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Bytes TextData() {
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

Bytes DllData() {
  Bytes data;
  const char* names[] = {"kernel32.dll", "user32.dll", "comctl32.dll", "advapi32.dll"};
  for (const char* name : names) {
    Bytes file = ReadFileBytes(std::string("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/") + name);
    data.insert(data.end(), file.begin(), file.end());
  }
  return data;
}

Bytes Compress(const Bytes& data) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

struct Stream {
  Bytes compressed;
  std::size_t size = 0;
};

const Stream& GetStream(const std::string& name) {
  static std::map<std::string, Stream> streams;
  auto found = streams.find(name);
  if (found != streams.end()) return found->second;
  Bytes data = name == "text" ? TextData() : DllData();
  Stream stream{Compress(data), data.size()};
  return streams.emplace(name, std::move(stream)).first->second;
}

void InflateOurs(benchmark::State& state, const std::string& name) {
  const Stream& stream = GetStream(name);
  if (stream.size == 0) {
    state.SkipWithError("no data on this machine");
    return;
  }
  Bytes out(Request);
  auto inflater = std::make_unique<Inflater>(nullptr);
  for (auto _ : state) {
    BufferedReader reader;
    reader.OpenMemory("stream", stream.compressed.data(), std::uint32_t(stream.compressed.size()));
    inflater->SetSource(&reader);
    inflater->RestartInflater();
    std::size_t total = 0;
    while (std::uint32_t n = inflater->Inflate(out.data(), Request)) total += n;
    if (total != stream.size) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size));
}

void InflateZlib(benchmark::State& state, const std::string& name) {
  const Stream& stream = GetStream(name);
  if (stream.size == 0) {
    state.SkipWithError("no data on this machine");
    return;
  }
  Bytes out(Request);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    inflateReset(&z);
    z.next_in = const_cast<std::uint8_t*>(stream.compressed.data());
    z.avail_in = unsigned(stream.compressed.size());
    std::size_t total = 0;
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = Request;
      result = inflate(&z, Z_NO_FLUSH);
      total += Request - z.avail_out;
    }
    if (result != Z_STREAM_END || total != stream.size) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  inflateEnd(&z);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size));
}

// Keeps the throughput of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end() && !run.error_occurred) rates[run.benchmark_name()] = found->second;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"text", "dll"}) {
    benchmark::RegisterBenchmark((std::string("Inflate/") + name).c_str(), InflateOurs, std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ZlibInflate/") + name).c_str(), InflateZlib, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"text", "dll"}) {
    auto ours = reporter.rates.find(std::string("Inflate/") + name);
    auto zlib = reporter.rates.find(std::string("ZlibInflate/") + name);
    if (ours == reporter.rates.end() || zlib == reporter.rates.end()) continue;
    std::printf("%-5s ours %7.1f MB/s  zlib %7.1f MB/s  ratio ours/zlib %.2f\n", name,
                ours->second / 1e6, zlib->second / 1e6, ours->second / zlib->second);
  }
  benchmark::Shutdown();
  return 0;
}
