// Decompressing one entry into a file: the portable part of extraction.
#include "package/extraction.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "files/disk_file.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/crc32.h"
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
  // The decoder is asked for at most ExtractChunkSize bytes at a time; its
  // output collects in a larger buffer so that the file is written in few,
  // large pieces (every write is a platform call).
  static_assert(ExtractWriteSize % ExtractChunkSize == 0);
  auto buffer = std::make_unique<std::uint8_t[]>(ExtractWriteSize);
  std::uint32_t filled = 0;
  std::uint32_t remaining = entry.unpackedSize;
  Crc32 crc;
  try {
    context.inflater.RestartInflater();
    while (remaining > 0) {
      std::uint32_t n = context.inflater.Inflate(
          buffer.get() + filled, std::min<std::uint32_t>(ExtractChunkSize, remaining));
      if (n == 0) break;
      crc.Add(buffer.get() + filled, n);
      filled += n;
      remaining -= n;
      if (ExtractWriteSize - filled < ExtractChunkSize) {
        file.Write(buffer.get(), filled);
        filled = 0;
      }
    }
    if (filled > 0) file.Write(buffer.get(), filled);
  } catch (const AbortException&) {
    // The output file reports its own failures (and is closed by them); only
    // a failure while the package was being read can be silent here.
    if (!file.IsOpen()) throw;
    ReportBrokenData(context.source);
  }
  // A stream that ends early would leave a cut file that looks complete.
  if (remaining > 0) ReportBrokenData(context.source);
  // A damaged stored block decodes without complaint: only the recorded CRC
  // tells that the file is not what the publisher packed.
  if (entry.checked && crc.Value() != entry.crc)
    LogErrorF(DamagedFileText, entry.name.c_str());
}

const Text& EntryFolder(const PackageDirectory& directory, const PackageEntry& entry) {
  return entry.folderKind == std::uint8_t(FolderKind::Program) ? directory.ProgramFolder
                                                                : directory.DataFolder;
}

bool EntryPath(const PackageDirectory& directory, const PackageEntry& entry, Text& path) {
  return JoinPath(EntryFolder(directory, entry).c_str(), entry.name.c_str(), path);
}
