// Installation throughput under Wine: the package of an installer that
// makesetup wrote (50 MiB in 10 files, half real text and half random bytes,
// which end up in stored blocks) is installed the way an installation run
// does it, unpacking every file through ReconcileEntries and writing the
// setup copy of the installer; against that, `cmd /c copy` copies the same
// files uncompressed in the same prefix. Both alternate round by round; the
// medians, their ratio and the parts of the installation (unpacking,
// unpacking with every file checked against its CRC-32, the setup copy, and
// CopyFileA of the plain files as the platform's own copy) are printed. A
// measurement, not a test.
// Run: cmake --build BUILD --target entries_package (makes BUILD/entries_package/entries.exe
//      and its sources), then
//      scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_entries_bench.exe [FOLDER]
// where FOLDER holds entries.exe and sources/datei0.bin ... datei9.bin.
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
#include "package/run_context.h"
#include "package/setup_copy_file.h"
#include "setup/entries.h"
#include "support/bench_timing.h"

namespace {

constexpr int FileCount = 10;
constexpr int Rounds = 7;

// The whole file, or nothing when it cannot be read.
std::string ReadWhole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string data(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  if (!ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr) || read != data.size()) data.clear();
  CloseHandle(file);
  return data;
}

std::uint64_t FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Runs `cmd /c copy` in the folder `from` and waits for it.
bool CommandCopy(const std::string& from, const std::string& to) {
  return RunCommand("cmd.exe /c copy /y /b *.bin \"" + to + "\" >nul", from.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ENTRIES_PACKAGE;
  const std::string packagePath = folder + "\\entries.exe";
  const std::string plain = folder + "\\sources";
  if (GetFileAttributesA(packagePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("%s not found (cmake --build BUILD --target entries_package)\n", packagePath.c_str());
    return 1;
  }
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string root = std::string(temp) + "sysA_bench_" + std::to_string(GetCurrentProcessId());
  for (const char* sub : {"", "\\copy", "\\command", "\\install"})
    CreateDirectoryA((root + sub).c_str(), nullptr);

  // What an integrity record would give, from the plain files.
  std::vector<std::uint32_t> crcs;
  std::uint64_t payload = 0;
  for (int i = 0; i < FileCount; ++i) {
    std::string data = ReadWhole(plain + "\\datei" + std::to_string(i) + ".bin");
    if (data.empty()) {
      std::printf("%s\\datei%d.bin cannot be read\n", plain.c_str(), i);
      return 1;
    }
    crcs.push_back(Crc32Of(data.data(), data.size()));
    payload += data.size();
  }
  const std::uint64_t imageSize = FileBytes(packagePath);

  auto context = std::make_unique<SetupContext>();
  if (!ReadPackageDirectory(context->package, packagePath.c_str())) {
    std::printf("package cannot be read\n");
    return 1;
  }
  context->package.ProgramFolder.Set((root + "\\install").c_str());
  // Entry k + 1 is datei<k>.bin, in the manifest's order.
  auto& entries = context->package.entries;
  for (int i = 0; i < FileCount; ++i) {
    if (std::size_t(i + 1) >= entries.size() || !entries[i + 1] ||
        lstrcmpA(entries[i + 1]->name.c_str(), ("datei" + std::to_string(i) + ".bin").c_str()) != 0) {
      std::printf("%s is not the benchmark's package\n", packagePath.c_str());
      return 1;
    }
  }
  auto checkAll = [&](bool checked) {
    for (int i = 0; i < FileCount; ++i) {
      entries[i + 1]->checked = checked;
      entries[i + 1]->crc = crcs[std::size_t(i)];
    }
  };

  std::string setupCopy = root + "\\install\\setup.exe";
  try {
    std::vector<double> unpacking, checkedUnpacking, copying, installing, commands, platform;
    for (int round = 0; round < Rounds; ++round) {
      checkAll(false);
      double unpack = Time([&] {
        ReleasePackageDirectory(context->installed);
        ClearPackageDirectory(context->installed);
        context->source.OpenBufferedFile(packagePath.c_str());
        ReconcileEntries(*context);
        context->source.Close();
      });
      // The same unpacking with every file checked against its CRC-32, as
      // for an installer whose stub carries the integrity record.
      checkAll(true);
      checkedUnpacking.push_back(Time([&] {
        ReleasePackageDirectory(context->installed);
        ClearPackageDirectory(context->installed);
        context->source.OpenBufferedFile(packagePath.c_str());
        ReconcileEntries(*context);
        context->source.Close();
      }));
      double copy = Time([&] { WriteSetupCopyFile(packagePath.c_str(), setupCopy.c_str()); });
      unpacking.push_back(unpack);
      copying.push_back(copy);
      installing.push_back(unpack + copy);
      double command = Time([&] {
        if (!CommandCopy(plain, root + "\\command")) std::printf("cmd /c copy failed\n");
      });
      commands.push_back(command);
      platform.push_back(Time([&] {
        for (int i = 0; i < FileCount; ++i) {
          std::string name = "\\datei" + std::to_string(i) + ".bin";
          CopyFileA((plain + name).c_str(), (root + "\\copy" + name).c_str(), FALSE);
        }
      }));
    }
    double megabytes = double(payload) / (1024.0 * 1024.0);
    double installed = Median(installing);
    double command = Median(commands);
    std::printf("payload %.1f MiB in %d files (half text, half random), installer %.1f MiB (makesetup)\n",
                megabytes, FileCount, double(imageSize) / (1024.0 * 1024.0));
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
