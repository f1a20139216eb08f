// Unpacking one entry: the portable part of extraction.
#include "package/extraction.h"

#include <algorithm>
#include <cstdint>

#include "files/disk_file.h"
#include "files/log.h"
#include "files/paths.h"
#include "files/transfer_buffer.h"
#include "package/crc32.h"
#include "package/inflater.h"
#include "package/package_directory.h"
#include "package/run_progress.h"

UnpackResult UnpackEntry(BufferedReader& source, Inflater& inflater, const PackageEntry& entry,
                         std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t chunkSize,
                         const std::function<void(const std::uint8_t*, std::uint32_t)>& write) {
  source.Seek(entry.dataOffset);
  inflater.RestartInflater();
  Crc32 crc;
  std::uint32_t filled = 0;
  std::uint32_t remaining = entry.unpackedSize;
  while (remaining > 0) {
    std::uint32_t n =
        inflater.Inflate(buffer + filled, std::min<std::uint32_t>(chunkSize, remaining));
    if (n == 0) break;
    crc.Add(buffer + filled, n);
    filled += n;
    remaining -= n;
    if (bufferSize - filled < chunkSize) {
      write(buffer, filled);
      filled = 0;
    }
  }
  if (filled > 0) write(buffer, filled);
  if (remaining > 0) return UnpackResult::Short;
  // The stream must end with the declared size: one that would give more is
  // damaged, like one that gives less.
  std::uint8_t beyond;
  if (inflater.Inflate(&beyond, 1) != 0) return UnpackResult::Long;
  // A damaged stored block decodes without complaint: only the recorded CRC
  // tells that the file is not what the publisher packed.
  return entry.checked && crc.Value() != entry.crc ? UnpackResult::Damaged : UnpackResult::Good;
}

void ExtractEntry(BufferedReader& source, Inflater& inflater, const PackageEntry& entry,
                  DiskFile& file, RunProgress* progress) {
  // The decoder's output collects in a larger buffer so that the file is
  // written in few, large pieces (every write is a platform call).
  static_assert(ExtractWriteSize % ExtractChunkSize == 0);
  TransferBuffer buffer(ExtractWriteSize);
  UnpackResult result = UnpackResult::Short;
  if (progress) progress->FileStarted(entry.name.c_str());
  auto write = [&](const std::uint8_t* bytes, std::uint32_t count) {
    file.Write(bytes, count);
    if (progress) progress->Advanced(count);
  };
  // Failures to read the package or to write the file are logged by the file
  // layer and abort on their own, as does the progress when it ends the run
  // (it has logged why); a broken stream is reported here.
  try {
    result = UnpackEntry(source, inflater, entry, buffer.get(), ExtractWriteSize, ExtractChunkSize,
                         write);
  } catch (const DecodeError&) {
    result = UnpackResult::Short;
  }
  // A stream that ends early would leave a cut file that looks complete (and
  // one that goes on, a file other than the publisher's).
  if (result == UnpackResult::Short || result == UnpackResult::Long)
    LogErrorF("Lesefehler in der Datei: %s", source.Name());
  if (result == UnpackResult::Damaged) LogErrorF(DamagedFileText, entry.name.c_str());
}

const Text& EntryFolder(const PackageDirectory& directory, const PackageEntry& entry) {
  return entry.folderKind == FolderKind::Program ? directory.ProgramFolder
                                                                : directory.DataFolder;
}

bool EntryPath(const PackageDirectory& directory, const PackageEntry& entry, Text& path) {
  return JoinPath(EntryFolder(directory, entry).c_str(), entry.name.c_str(), path);
}
