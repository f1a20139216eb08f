// What checking every unpacked byte costs during extraction: our decoder
// alone, then with our CRC-32 and with SHA-256 (OpenSSL's, the fastest one at
// hand) fed with each 8192-byte piece as the extraction does, on text, Windows
// DLLs and random bytes (stored blocks, where decoding is cheapest and the
// check weighs most). zlib's crc32 runs beside ours as its peer. After the
// runs the cost of each check is printed as a share of the decoding time.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "files/disk_file.h"
#include "package/crc32.h"
#include "package/inflater.h"

namespace {

using bench::Bytes;
using bench::DllData;
using bench::TextData;

constexpr std::uint32_t Request = 8192;

Bytes RandomData() {
  std::mt19937 random(5);
  Bytes data(8 << 20);
  for (auto& b : data) b = std::uint8_t(random());
  return data;
}

const bench::Stream& GetStream(const std::string& name) {
  return bench::CompressedStream(name, [](const std::string& set) {
    return set == "text" ? TextData() : set == "dll" ? DllData() : RandomData();
  });
}

enum class Check { None, Crc32, ZlibCrc32, Sha256 };

void Extract(benchmark::State& state, const std::string& name, Check check) {
  const bench::Stream& stream = GetStream(name);
  if (stream.size == 0) {
    state.SkipWithError("no data on this machine");
    return;
  }
  Bytes out(Request);
  auto inflater = std::make_unique<Inflater>(nullptr);
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  for (auto _ : state) {
    BufferedReader reader;
    reader.OpenMemory("stream", stream.compressed.data(), std::uint32_t(stream.compressed.size()));
    inflater->SetSource(&reader);
    inflater->RestartInflater();
    Crc32 crc;
    uLong zlibCrc = crc32(0, nullptr, 0);
    if (check == Check::Sha256) EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
    std::size_t total = 0;
    while (std::uint32_t n = inflater->Inflate(out.data(), Request)) {
      total += n;
      if (check == Check::Crc32) crc.Add(out.data(), n);
      if (check == Check::ZlibCrc32) zlibCrc = crc32(zlibCrc, out.data(), n);
      if (check == Check::Sha256) EVP_DigestUpdate(sha, out.data(), n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (check == Check::Sha256) EVP_DigestFinal_ex(sha, digest, &length);
    if (total != stream.size) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(crc.Value());
    benchmark::DoNotOptimize(zlibCrc);
    benchmark::DoNotOptimize(digest[0]);
  }
  EVP_MD_CTX_free(sha);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.size));
}

const char* const Sets[] = {"text", "dll", "random"};
const std::pair<const char*, Check> Checks[] = {{"Inflate", Check::None},
                                                {"InflateCrc32", Check::Crc32},
                                                {"InflateZlibCrc32", Check::ZlibCrc32},
                                                {"InflateSha256", Check::Sha256}};

}  // namespace

int main(int argc, char** argv) {
  for (const char* set : Sets)
    for (const auto& [label, check] : Checks)
      benchmark::RegisterBenchmark((std::string(label) + "/" + set).c_str(), Extract, std::string(set), check)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* set : Sets) {
    auto plain = reporter.rates.find(std::string("Inflate/") + set);
    if (plain == reporter.rates.end()) continue;
    std::printf("%-6s decode %7.1f MB/s", set, plain->second / 1e6);
    for (const auto& [label, check] : Checks) {
      if (check == Check::None) continue;
      auto with = reporter.rates.find(std::string(label) + "/" + set);
      if (with == reporter.rates.end()) continue;
      // Extra time per byte as a share of the decoding time alone.
      double cost = (plain->second / with->second - 1.0) * 100.0;
      std::printf("  %s +%.1f%%", label + 7, cost);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
