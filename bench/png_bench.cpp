// Decoding the whole default skin (its 90 PNG files): our decoder against
// libpng on the same files in the same run. Ours produces the setup's images
// (BGRA, bottom-up); libpng decodes each file to its RGBA rows. After the runs
// the ratio of the throughputs (ours / libpng) is printed.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "default_skin.h"
#include "files/disk_file.h"
#include "images/png_decoder.h"
#include "images/skin_block.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The files are cut out of the skin block once, on the first call, and kept for the whole run, so
// both decoders read the same bytes from memory.
const std::vector<Bytes>& SkinFiles() {
  static const std::vector<Bytes> files = [] {
    std::vector<Bytes> out;
    Bytes block = DefaultSkinBlock();
    for (std::uint32_t i = 0; i < SkinRecordCount; ++i) {
      SkinRecord r = ReadSkinRecord(block.data(), i);
      // Records with an empty name are skipped. Offsets count from the start of the block: offset
      // 100 and size 50 copy bytes 100 to 149.
      if (r.name[0]) out.emplace_back(block.begin() + r.offset, block.begin() + r.offset + r.size);
    }
    return out;
  }();
  return files;
}

// Counts the PNG files' bytes, not the decoded pixels. Both benchmarks report this same amount per
// iteration, so the ratio of their rates depends on time alone.
std::int64_t TotalBytes() {
  std::int64_t total = 0;
  for (const Bytes& f : SkinFiles()) total += std::int64_t(f.size());
  return total;
}

void DecodeOurs(benchmark::State& state) {
  PngDecoder decoder;
  Image image;
  for (auto _ : state) {
    for (const Bytes& file : SkinFiles()) {
      // Each file gets a fresh reader over its bytes, while the decoder and the image are reused
      // from file to file.
      BufferedReader reader;
      reader.OpenMemory("skin", file.data(), std::uint32_t(file.size()));
      decoder.DecodePng(image, reader);
      benchmark::DoNotOptimize(image.Block());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes());
}

struct Input {
  const Bytes* file;
  std::size_t at;
};

void ReadInput(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in DecodeWithLibpng. With 100 bytes and
  // at = 90, a request for 10 passes and one for 11 fails.
  if (in->at + length > in->file->size()) png_error(png, "end of data");
  std::memcpy(out, in->file->data() + in->at, length);
  in->at += length;
}

// One file to RGBA rows; false when libpng fails.
bool DecodeWithLibpng(const Bytes& file, Bytes& pixels) {
  Input input{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Later libpng errors land here with a nonzero result. Both pointers are set before setjmp and
  // not changed after it, so they are still valid for the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, ReadInput);
  png_read_info(png, info);
  std::size_t rowBytes = png_get_rowbytes(png, info);
  std::uint32_t height = png_get_image_height(png, info);
  // The caller passes the same vector for each file, so its memory is reused once it has grown to
  // the largest image.
  pixels.resize(rowBytes * height);
  for (std::uint32_t y = 0; y < height; ++y) png_read_row(png, pixels.data() + y * rowBytes, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void DecodeLibpng(benchmark::State& state) {
  Bytes pixels;
  for (auto _ : state) {
    for (const Bytes& file : SkinFiles()) {
      if (!DecodeWithLibpng(file, pixels)) {
        state.SkipWithError("libpng failed");
        // Leaves before any throughput is set; the reporter also drops failed runs, so no ratio is
        // printed.
        return;
      }
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("PngDecoder/default-skin", DecodeOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Libpng/default-skin", DecodeLibpng)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These keys must match the registered names. A benchmark that was filtered out or failed has no
  // entry.
  auto ours = reporter.rates.find("PngDecoder/default-skin");
  auto libpng = reporter.rates.find("Libpng/default-skin");
  if (ours != reporter.rates.end() && libpng != reporter.rates.end())
    std::printf("default skin (%zu files) ours %.1f MB/s  libpng %.1f MB/s  ratio ours/libpng %.2f\n",
                SkinFiles().size(), ours->second / 1e6, libpng->second / 1e6, ours->second / libpng->second);
  benchmark::Shutdown();
  return 0;
}
