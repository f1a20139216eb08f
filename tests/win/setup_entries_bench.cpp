// Extraction throughput under Wine: a package of 50 MB of files (compressed
// with zlib at its best level, as a publisher would) installed by
// ReconcileEntries, against copying the same bytes uncompressed, once with
// the platform's CopyFileA and once read and written in 8192-byte chunks
// through the file layer. Prints the times and the ratios; a measurement, not
// a test. Run: scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_entries_bench.exe
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include <shellapi.h>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/extraction.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "setup/setup_context.h"

namespace {

constexpr int FileCount = 10;
constexpr std::size_t FileSize = 5 * 1024 * 1024;
constexpr int Rounds = 5;

// Program-like content: runs of words and numbers with some noise, which
// deflate shrinks to roughly a third.
std::string Payload(int seed) {
  std::string data;
  data.reserve(FileSize);
  std::uint32_t state = 2166136261u ^ std::uint32_t(seed);
  static const char* words[] = {"Trelvik ", "Setup ", "Dienst ", "Daten ", "Programm ", "\r\n"};
  while (data.size() < FileSize) {
    state = state * 1103515245u + 12345u;
    if ((state >> 28) < 3) {
      for (int i = 0; i < 8; ++i) data += char(state >> (i * 3));
    } else {
      data += words[(state >> 16) % 6];
    }
  }
  data.resize(FileSize);
  return data;
}

std::vector<std::uint8_t> Deflate(const std::string& data) {
  z_stream stream = {};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&stream, uLong(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool WriteWhole(const std::string& path, const void* data, std::size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(file, data, DWORD(size), &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

template <typename Work>
double Best(Work work) {
  double best = 1e30;
  for (int round = 0; round < Rounds; ++round) {
    double start = Seconds();
    work();
    double elapsed = Seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  return best;
}

void ChunkCopy(const std::string& from, const std::string& to) {
  BufferedReader source;
  source.OpenBufferedFile(from.c_str());
  DiskFile target;
  target.SetName(to.c_str());
  target.Open(OpenMode::CreateForWrite);
  std::uint8_t buffer[ExtractChunkSize];
  while (std::uint32_t n = source.Read(buffer, sizeof buffer)) target.Write(buffer, n);
  target.Close();
  source.Close();
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string root = std::string(temp) + "sysA_bench_" + std::to_string(GetCurrentProcessId());
  for (const char* folder : {"", "\\plain", "\\copy", "\\chunks", "\\install"})
    CreateDirectoryA((root + folder).c_str(), nullptr);

  PackageLayout layout;
  layout.name = "sysA Benchmark";
  layout.skin = {0};
  std::size_t compressed = 0;
  for (int i = 0; i < FileCount; ++i) {
    std::string data = Payload(i);
    std::string name = "datei" + std::to_string(i) + ".bin";
    WriteWhole(root + "\\plain\\" + name, data.data(), data.size());
    PackageFile file;
    file.name = name;
    file.unpackedSize = std::uint32_t(data.size());
    file.fileTime = 0x01D8C0DE12345600ull;
    file.data = Deflate(data);
    compressed += file.data.size();
    layout.files.push_back(std::move(file));
  }
  std::string packagePath = root + "\\paket.exe";
  std::vector<std::uint8_t> image = BuildPackageImage(std::vector<std::uint8_t>(4096, 'S'), layout);
  WriteWhole(packagePath, image.data(), image.size());
  layout.files.clear();
  image.clear();

  auto context = std::make_unique<SetupContext>();
  if (!ReadPackageDirectory(context->package, packagePath.c_str())) {
    std::printf("package cannot be read\n");
    return 1;
  }
  context->package.ProgramFolder.Set((root + "\\install").c_str());

  try {
    double extraction = Best([&] {
      ReleasePackageDirectory(context->installed);
      ClearPackageDirectory(context->installed);
      context->source.OpenBufferedFile(packagePath.c_str());
      ReconcileEntries(*context);
      context->source.Close();
    });
    double copy = Best([&] {
      for (int i = 0; i < FileCount; ++i) {
        std::string name = "\\datei" + std::to_string(i) + ".bin";
        CopyFileA((root + "\\plain" + name).c_str(), (root + "\\copy" + name).c_str(), FALSE);
      }
    });
    double chunks = Best([&] {
      for (int i = 0; i < FileCount; ++i) {
        std::string name = "\\datei" + std::to_string(i) + ".bin";
        ChunkCopy(root + "\\plain" + name, root + "\\chunks" + name);
      }
    });
    double megabytes = double(FileCount) * double(FileSize) / (1024.0 * 1024.0);
    std::printf("payload %.1f MB in %d files, compressed to %.1f MB (zlib level 9)\n", megabytes,
                FileCount, double(compressed) / (1024.0 * 1024.0));
    std::printf("extraction (ReconcileEntries): %8.1f ms  %7.1f MB/s\n", extraction * 1e3,
                megabytes / extraction);
    std::printf("CopyFileA of the plain files:  %8.1f ms  %7.1f MB/s\n", copy * 1e3, megabytes / copy);
    std::printf("8 KiB chunk copy (file layer): %8.1f ms  %7.1f MB/s\n", chunks * 1e3,
                megabytes / chunks);
    std::printf("ratio extraction / CopyFileA:  %.2f\n", extraction / copy);
    std::printf("ratio extraction / chunk copy: %.2f\n", extraction / chunks);
  } catch (const AbortException&) {
    std::printf("aborted\n");
  }
  context->source.Close();

  std::string from = root + std::string(2, '\0');
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationA(&operation);
  return 0;
}
