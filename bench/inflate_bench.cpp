// Inflate against zlib's inflate and libdeflate on the same streams in the
// same run: text and Windows DLLs, compressed by libdeflate at its strongest
// level as makesetup writes packages ("text", "dll"), and the same data
// compressed by zlib at level 9 ("text-zlib9", "dll-zlib9"). Two modes: our decoder and zlib pull the
// output in requests of the extraction's size into one buffer, the way the
// extraction does; and our decoder asked for the whole output at once against
// libdeflate's whole-buffer decoder. After the runs the ratios of the median
// throughputs (ours / peer) are printed per data set; with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true the
// repetitions of all runs are interleaved, so that a change of load on the
// machine falls on the peers alike.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "files/disk_file.h"
#include "package/extraction.h"
#include "package/inflater.h"

namespace {

using bench::Bytes;

constexpr std::uint32_t Request = ExtractChunkSize;

// The licence texts and the C headers of this machine: a few megabytes of
// text.
Bytes LargeText() {
  Bytes data = bench::TextData();
  const std::string folder = "/usr/include/";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.' || entry->d_type != DT_REG) continue;
      Bytes file = bench::ReadFileBytes(folder + entry->d_name);
      data.insert(data.end(), file.begin(), file.end());
    }
    closedir(dir);
  }
  return data;
}

// The streams by name: a data set, by zlib at level 9 when the name ends in
// ZlibSuffix, otherwise by libdeflate at level 12.
const char* const StreamNames[] = {"text", "dll", "text-zlib9", "dll-zlib9"};
const std::string ZlibSuffix = "-zlib9";

Bytes DataSet(const std::string& name) { return name.rfind("text", 0) == 0 ? LargeText() : bench::DllData(); }

const bench::Stream& ZlibStream(const std::string& name) {
  static std::map<std::string, bench::Stream> streams;
  auto found = streams.find(name);
  if (found != streams.end()) return found->second;
  Bytes data = DataSet(name);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = data.data();
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return streams.emplace(name, bench::Stream{out, data.size()}).first->second;
}

const bench::Stream& GetStream(const std::string& name) {
  if (name.size() > ZlibSuffix.size() && name.compare(name.size() - ZlibSuffix.size(), ZlibSuffix.size(), ZlibSuffix) == 0)
    return ZlibStream(name);
  return bench::CompressedStream(name, DataSet);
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

void InflateOursWhole(benchmark::State& state, const std::string& name) {
  const bench::Stream& stream = GetStream(name);
  if (stream.size == 0) {
    state.SkipWithError("no data on this machine");
    return;
  }
  Bytes out(stream.size);
  auto inflater = std::make_unique<Inflater>(nullptr);
  for (auto _ : state) {
    BufferedReader reader;
    reader.OpenMemory("stream", stream.compressed.data(), std::uint32_t(stream.compressed.size()));
    inflater->SetSource(&reader);
    inflater->RestartInflater();
    if (inflater->Inflate(out.data(), std::uint32_t(out.size())) != stream.size) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size));
}

void InflateLibdeflate(benchmark::State& state, const std::string& name) {
  const bench::Stream& stream = GetStream(name);
  if (stream.size == 0) {
    state.SkipWithError("no data on this machine");
    return;
  }
  Bytes out(stream.size);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    std::size_t size = 0;
    if (libdeflate_deflate_decompress(decompressor, stream.compressed.data(), stream.compressed.size(), out.data(),
                                      out.size(), &size) != LIBDEFLATE_SUCCESS ||
        size != stream.size)
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(decompressor);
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

// Keeps the throughput of every repetition, so that the ratios of the medians
// can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) rates[run.run_name.str()].push_back(found->second);
    }
  }
  double Median(const std::string& name) {
    std::vector<double>& values = rates[name];
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> rates;
};

struct Pair {
  const char* ours;
  const char* peer;
  const char* label;
};
constexpr Pair Pairs[] = {{"Inflate/", "ZlibInflate/", "requests ours/zlib"},
                          {"InflateWhole/", "LibdeflateWhole/", "whole buffer ours/libdeflate"}};

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : StreamNames) {
    auto add = [&](const char* prefix, void (*run)(benchmark::State&, const std::string&)) {
      benchmark::RegisterBenchmark((std::string(prefix) + name).c_str(), run, std::string(name))
          ->Unit(benchmark::kMillisecond);
    };
    add("Inflate/", InflateOurs);
    add("ZlibInflate/", InflateZlib);
    add("InflateWhole/", InflateOursWhole);
    add("LibdeflateWhole/", InflateLibdeflate);
  }
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("requests of %u bytes\n", unsigned(Request));
  for (const char* name : StreamNames) {
    for (const Pair& pair : Pairs) {
      double ours = reporter.Median(std::string(pair.ours) + name);
      double peer = reporter.Median(std::string(pair.peer) + name);
      if (ours == 0 || peer == 0) continue;
      std::printf("%-10s ours %7.1f MB/s  peer %7.1f MB/s  ratio %s %.2f\n", name, ours / 1e6, peer / 1e6,
                  pair.label, ours / peer);
    }
  }
  benchmark::Shutdown();
  return 0;
}
