// Installation throughput under Wine: a package of 50 MB in 10 files, half
// program-like text and half random bytes (compressed with zlib at its best
// level, as a publisher would; the random files end up in stored blocks), is
// installed the way an installation run does it, unpacking every file
// through ReconcileEntries and writing the setup copy of the installer;
// against that, `cmd /c copy` copies the same files uncompressed in the same
// prefix. Both alternate round by round; the medians, their ratio and the
// parts of the installation (unpacking, unpacking with every file checked
// against its CRC-32, the setup copy, and CopyFileA of the plain files as the
// platform's own copy) are printed. A measurement, not a
// test. Run: scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_entries_bench.exe
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/windows_api.h"

#include <shellapi.h>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/crc32.h"
#include "package/extraction.h"
#include "package/package_directory.h"
#include "package/package_writer.h"
#include "package/run_context.h"
#include "package/setup_copy_file.h"
#include "setup/entries.h"

namespace {

constexpr int FileCount = 10;
constexpr std::size_t FileSize = 5 * 1024 * 1024;
constexpr int Rounds = 7;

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

// Bytes that deflate cannot shrink.
std::string RandomPayload(int seed) {
  std::string data(FileSize, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ull * std::uint64_t(seed + 1);
  for (char& c : data) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = char(state >> 24);
  }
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Work>
double Time(Work work) {
  double start = Seconds();
  work();
  return Seconds() - start;
}

// Runs `cmd /c copy` in the folder `from` and waits for it.
bool CommandCopy(const std::string& from, const std::string& to) {
  std::string command = "cmd.exe /c copy /y /b *.bin \"" + to + "\" >nul";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      from.c_str(), &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string root = std::string(temp) + "sysA_bench_" + std::to_string(GetCurrentProcessId());
  for (const char* folder : {"", "\\plain", "\\copy", "\\command", "\\install"})
    CreateDirectoryA((root + folder).c_str(), nullptr);

  PackageLayout layout;
  layout.name = "sysA Benchmark";
  layout.skin = {0};
  std::size_t compressed = 0;
  std::vector<std::uint32_t> crcs;  // what an integrity record would give
  for (int i = 0; i < FileCount; ++i) {
    std::string data = i % 2 == 0 ? Payload(i) : RandomPayload(i);
    std::string name = "datei" + std::to_string(i) + ".bin";
    WriteWhole(root + "\\plain\\" + name, data.data(), data.size());
    PackageFile file;
    file.name = name;
    file.unpackedSize = std::uint32_t(data.size());
    file.fileTime = 0x01D8C0DE12345600ull;
    file.data = Deflate(data);
    crcs.push_back(Crc32Of(data.data(), data.size()));
    compressed += file.data.size();
    layout.files.push_back(std::move(file));
  }
  std::string packagePath = root + "\\paket.exe";
  std::vector<std::uint8_t> image = BuildPackageImage(std::vector<std::uint8_t>(4096, 'S'), layout);
  WriteWhole(packagePath, image.data(), image.size());
  layout.files.clear();
  std::size_t imageSize = image.size();
  image = {};

  auto context = std::make_unique<SetupContext>();
  if (!ReadPackageDirectory(context->package, packagePath.c_str())) {
    std::printf("package cannot be read\n");
    return 1;
  }
  context->package.ProgramFolder.Set((root + "\\install").c_str());

  std::string setupCopy = root + "\\install\\setup.exe";
  try {
    std::vector<double> unpacking, checkedUnpacking, copying, installing, commands, platform;
    for (int round = 0; round < Rounds; ++round) {
      double unpack = Time([&] {
        ReleasePackageDirectory(context->installed);
        ClearPackageDirectory(context->installed);
        context->source.OpenBufferedFile(packagePath.c_str());
        ReconcileEntries(*context);
        context->source.Close();
      });
      // The same unpacking with every file checked against its CRC-32, as
      // for an installer whose stub carries the integrity record.
      for (int i = 0; i < FileCount; ++i) {
        context->package.entries[i + 1]->checked = true;
        context->package.entries[i + 1]->crc = crcs[std::size_t(i)];
      }
      checkedUnpacking.push_back(Time([&] {
        ReleasePackageDirectory(context->installed);
        ClearPackageDirectory(context->installed);
        context->source.OpenBufferedFile(packagePath.c_str());
        ReconcileEntries(*context);
        context->source.Close();
      }));
      for (int i = 0; i < FileCount; ++i) context->package.entries[i + 1]->checked = false;
      double copy = Time([&] { WriteSetupCopyFile(packagePath.c_str(), setupCopy.c_str()); });
      unpacking.push_back(unpack);
      copying.push_back(copy);
      installing.push_back(unpack + copy);
      double command = Time([&] {
        if (!CommandCopy(root + "\\plain", root + "\\command")) std::printf("cmd /c copy failed\n");
      });
      commands.push_back(command);
      platform.push_back(Time([&] {
        for (int i = 0; i < FileCount; ++i) {
          std::string name = "\\datei" + std::to_string(i) + ".bin";
          CopyFileA((root + "\\plain" + name).c_str(), (root + "\\copy" + name).c_str(), FALSE);
        }
      }));
    }
    double megabytes = double(FileCount) * double(FileSize) / (1024.0 * 1024.0);
    double installed = Median(installing);
    double command = Median(commands);
    std::printf("payload %.1f MB in %d files (half text, half random), package %.1f MB (zlib level 9)\n",
                megabytes, FileCount, double(compressed) / (1024.0 * 1024.0));
    std::printf("medians of %d alternating rounds:\n", Rounds);
    std::printf("installation (unpacking + setup copy): %8.1f ms\n", installed * 1e3);
    std::printf("  unpacking (ReconcileEntries):        %8.1f ms  %7.1f MB/s\n", Median(unpacking) * 1e3,
                megabytes / Median(unpacking));
    std::printf("  unpacking, every file CRC-checked:   %8.1f ms  check costs %+.1f%% of unpacking\n",
                Median(checkedUnpacking) * 1e3, (Median(checkedUnpacking) / Median(unpacking) - 1) * 100);
    std::printf("  setup copy of the installer:         %8.1f ms  %7.1f MB/s\n", Median(copying) * 1e3,
                double(imageSize) / (1024.0 * 1024.0) / Median(copying));
    std::printf("cmd /c copy of the plain files:        %8.1f ms\n", command * 1e3);
    std::printf("CopyFileA of the plain files:          %8.1f ms\n", Median(platform) * 1e3);
    std::printf("ratio installation / cmd copy:         %.2f\n", installed / command);
    std::printf("ratio installation / CopyFileA:        %.2f\n", installed / Median(platform));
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
