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

#include "bench_inputs.h"
#include "files/disk_file.h"
#include "package/inflater.h"

namespace {

using bench::Bytes;
using bench::DllData;
using bench::TextData;

constexpr std::uint32_t Request = 8192;

const bench::Stream& GetStream(const std::string& name) {
  return bench::CompressedStream(name, [](const std::string& set) { return set == "text" ? TextData() : DllData(); });
}

void InflateOurs(benchmark::State& state, const std::string& name) {
  const bench::Stream& stream = GetStream(name);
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
  const bench::Stream& stream = GetStream(name);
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

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"text", "dll"}) {
    benchmark::RegisterBenchmark((std::string("Inflate/") + name).c_str(), InflateOurs, std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ZlibInflate/") + name).c_str(), InflateZlib, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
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
