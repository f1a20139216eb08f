// Decompressing one entry into a file: the portable part of extraction.
#include "package/extraction.h"

#include <algorithm>
#include <cstdint>

#include "files/disk_file.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/package_directory.h"
#include "setup/setup_context.h"

namespace {

// The inflater reports a broken stream by aborting without a line, and a read
// failure of the package has already been reported by the file layer (which
// closes the package file). Only the first needs its line here.
[[noreturn]] void ReportBrokenData(BufferedReader& source) {
  if (source.IsOpen()) LogErrorF("Lesefehler in der Datei: %s", source.Name());
  throw AbortException{};
}

}  // namespace

void ExtractEntry(SetupContext& context, const PackageEntry& entry, DiskFile& file) {
  std::uint8_t buffer[ExtractChunkSize];
  std::uint32_t remaining = entry.unpackedSize;
  try {
    context.inflater.RestartInflater();
    while (remaining > 0) {
      std::uint32_t n =
          context.inflater.Inflate(buffer, std::min<std::uint32_t>(ExtractChunkSize, remaining));
      if (n == 0) break;
      file.Write(buffer, n);
      remaining -= n;
    }
  } catch (const AbortException&) {
    // The output file reports its own failures (and is closed by them); only
    // a failure while the package was being read can be silent here.
    if (!file.IsOpen()) throw;
    ReportBrokenData(context.source);
  }
  // A stream that ends early would leave a cut file that looks complete.
  if (remaining > 0) ReportBrokenData(context.source);
}

const Text& EntryFolder(const PackageDirectory& directory, const PackageEntry& entry) {
  return entry.folderKind == std::uint8_t(FolderKind::Program) ? directory.ProgramFolder
                                                                : directory.DataFolder;
}

bool EntryPath(const PackageDirectory& directory, const PackageEntry& entry, Text& path) {
  return JoinPath(EntryFolder(directory, entry).c_str(), entry.name.c_str(), path);
}
