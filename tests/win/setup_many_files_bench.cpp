// Installing thousands of files under Wine: the package of 5,013 files in
// 315 nested folders that the window test installs (many1.exe of the window
// packages, CRC-checked as it unpacks) is installed the way an installation
// run does it, through ReconcileEntries into an empty folder; against that,
// `cmd /c xcopy /e` copies the same tree from its source folder in the same
// prefix. Then the update to the version with 1% of the files changed
// (many1b.exe) and the removal (against `cmd /c rmdir /s`). The three
// alternate round by round; the medians and their ratios are printed. A
// measurement, not a test; run after the window packages were built
// (ctest -R setup_window_packages):
//   scripts/wine-run --prefix BUILD/wineprefix BUILD/tests/setup_many_files_bench.exe
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/windows_api.h"
#include "files/log.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "setup/entries.h"
#include "support/bench_timing.h"

namespace {

constexpr int Rounds = 5;

// Reads the package of path into directory, to be installed into folder.
bool Load(PackageDirectory& directory, const std::string& path, const std::string& folder) {
  ReleasePackageDirectory(directory);
  if (!ReadPackageDirectory(directory, path.c_str())) return false;
  directory.ProgramFolder.Set(folder.c_str());
  return true;
}

void Reconcile(SetupContext& context, const std::string& package) {
  context.source.OpenBufferedFile(package.c_str());
  ReconcileEntries(context);
  context.source.Close();
  context.installed.ProgramFolder = context.package.ProgramFolder;
}

}  // namespace

int main() {
  const std::string packages = WINDOW_PACKAGES;
  const std::string first = packages + "\\many1.exe", changed = packages + "\\many1b.exe";
  const std::string tree = packages + "\\sources\\many1";
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string root = std::string(temp) + "sysA_many_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string ours = root + "\\installiert", copy = root + "\\kopie";

  auto context = std::make_unique<SetupContext>();
  std::vector<double> installs, updates, removals, copies, rmdirs;
  int files = 0;
  try {
    for (int round = 0; round < Rounds; ++round) {
      if (!Load(context->package, first, ours)) {
        std::printf("%s cannot be read: build the window packages first\n", first.c_str());
        return 1;
      }
      files = context->package.entryCount - 1;
      ReleasePackageDirectory(context->installed);
      ClearPackageDirectory(context->installed);
      CreateDirectoryA(ours.c_str(), nullptr);
      installs.push_back(Time([&] { Reconcile(*context, first); }));

      copies.push_back(Time([&] {
        if (!RunCommand("cmd.exe /c xcopy /e /i /q /y \"" + tree + "\" \"" + copy + "\" >nul"))
          std::printf("xcopy failed\n");
      }));

      Load(context->package, changed, ours);
      updates.push_back(Time([&] { Reconcile(*context, changed); }));

      removals.push_back(Time([&] { RemoveAllEntries(context->installed, false); }));
      RemoveDirectoryA(ours.c_str());
      rmdirs.push_back(Time([&] {
        if (!RunCommand("cmd.exe /c rmdir /s /q \"" + copy + "\"")) std::printf("rmdir failed\n");
      }));
    }
  } catch (const AbortException&) {
    std::printf("aborted\n");
    return 1;
  }
  ReleasePackageDirectory(context->package);
  ReleasePackageDirectory(context->installed);
  RemoveDirectoryA(root.c_str());

  double install = Median(installs), xcopy = Median(copies);
  std::printf("%d files in nested folders (%s), medians of %d alternating rounds:\n", files,
              first.c_str(), Rounds);
  std::printf("installation (ReconcileEntries, CRC-checked): %8.1f ms\n", install * 1e3);
  std::printf("cmd /c xcopy /e of the source tree:           %8.1f ms\n", xcopy * 1e3);
  std::printf("update, 1%% of the files changed:              %8.1f ms\n", Median(updates) * 1e3);
  std::printf("removal (RemoveAllEntries):                   %8.1f ms\n", Median(removals) * 1e3);
  std::printf("cmd /c rmdir /s of the copy:                  %8.1f ms\n", Median(rmdirs) * 1e3);
  std::printf("ratio installation / xcopy:                   %.2f (goal at most 2.5)\n", install / xcopy);
  std::printf("ratio update / xcopy:                         %.2f\n", Median(updates) / xcopy);
  std::printf("ratio removal / rmdir:                        %.2f\n", Median(removals) / Median(rmdirs));
  return 0;
}
