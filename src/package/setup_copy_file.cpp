#include "package/setup_copy_file.h"

#include <algorithm>
#include <cstring>

#include "files/disk_file.h"
#include "files/log.h"
#include "files/transfer_buffer.h"
#include "package/package_directory.h"
#include "package/pe_image.h"
#include "package/run_progress.h"

namespace {

// The copy goes in blocks this large: every read and write is a platform
// call, and at this size their cost is small against moving the bytes, as in
// a plain file copy.
constexpr std::uint32_t ChunkSize = 128 * 1024;

// Where a copy goes: the target, the block it goes through (of ChunkSize
// bytes) and who is told of every block written (nil for nobody).
struct CopyTarget {
  DiskFile& file;
  std::uint8_t* chunk;
  RunProgress* progress;
};

// Copies count bytes from the source's current position to the target,
// adding what it writes to the checksum when one is given.
void CopyBytes(DiskFile& source, CopyTarget& copy, std::uint64_t count, PeChecksum* checksum) {
  while (count > 0) {
    std::uint32_t take = std::uint32_t(std::min<std::uint64_t>(count, ChunkSize));
    // The base class's read goes to the platform, past a reader's buffer.
    source.DiskFile::ReadExact(copy.chunk, take);
    copy.file.Write(copy.chunk, take);
    if (checksum) checksum->Add(copy.chunk, take);
    if (copy.progress) copy.progress->Advanced(take);
    count -= take;
  }
}

void WriteUnsignedCopy(DiskFile& source, CopyTarget& copy, const PeHeaders& pe,
                       std::uint32_t offset, const std::uint8_t* header, std::uint64_t end) {
  DiskFile& target = copy.file;
  PeChecksum checksum(pe.checksumAt);
  // The headers lie in the first bytes (they were read from there), before
  // the package's directory.
  std::uint32_t headersEnd = pe.securityEntryAt + 8;
  if (headersEnd > offset || pe.checksumAt + 4 > offset) LogError(InvalidPackageText);
  std::uint8_t first[PeProbeSize];
  source.DiskFile::ReadExact(first, headersEnd);
  std::memset(first + pe.securityEntryAt, 0, 8);
  target.Write(first, headersEnd);
  checksum.Add(first, headersEnd);
  CopyBytes(source, copy, offset - headersEnd, &checksum);
  target.Write(header, HeaderSize);
  checksum.Add(header, HeaderSize);
  source.Seek(offset + HeaderSize);
  CopyBytes(source, copy, end - offset - HeaderSize, &checksum);

  std::uint32_t sum = checksum.Finish();
  std::uint8_t field[4] = {std::uint8_t(sum), std::uint8_t(sum >> 8), std::uint8_t(sum >> 16),
                           std::uint8_t(sum >> 24)};
  target.Seek(pe.checksumAt);
  target.Write(field, 4);
}

}  // namespace

std::uint64_t WriteSetupCopyStream(DiskFile& source, DiskFile& target, RunProgress* progress) {
  std::uint64_t time = 0;
  source.GetTime(&time);
  std::uint64_t size = source.GetSize();
  PeHeaders pe;
  std::uint64_t end = FindPackageEnd(source, &pe);
  if (end < TrailerSize + HeaderSize) LogError(InvalidPackageText);

  std::uint8_t trailer[TrailerSize];
  source.Seek(end - TrailerSize);
  source.DiskFile::ReadExact(trailer, TrailerSize);
  std::uint32_t offset = std::uint32_t(trailer[0]) | (std::uint32_t(trailer[1]) << 8) |
                         (std::uint32_t(trailer[2]) << 16) | (std::uint32_t(trailer[3]) << 24);
  if (std::uint64_t(offset) + HeaderSize > end - TrailerSize) LogError(InvalidPackageText);

  std::uint8_t header[HeaderSize];
  source.Seek(offset);
  source.DiskFile::ReadExact(header, HeaderSize);
  std::uint8_t copied[HeaderSize];
  std::memcpy(copied, header, HeaderSize);
  copied[HeaderPatch] = 0;
  ComputeHeaderCheck(copied);

  source.Seek(0);
  TransferBuffer chunk(ChunkSize);
  CopyTarget copy{target, chunk.get(), progress};
  if (std::memcmp(copied, header, HeaderSize) == 0 || !pe.HasCertificateTable()) {
    // Unchanged bytes keep a signature valid, so a signed installer that is
    // no patch is copied whole, certificate table and all.
    CopyBytes(source, copy, offset, nullptr);
    target.Write(copied, HeaderSize);
    source.Seek(offset + HeaderSize);
    CopyBytes(source, copy, size - offset - HeaderSize, nullptr);
  } else {
    // The header is covered by the signature: a copy that kept the table
    // would carry a broken signature. It goes unsigned instead, without the
    // table, with the security entry cleared and the checksum made anew.
    WriteUnsignedCopy(source, copy, pe, offset, copied, end);
  }
  target.SetTime(time);
  return size;
}

std::uint64_t WriteSetupCopyFile(const char* sourcePath, const char* targetPath) {
  DiskFile source;
  DiskFile target;
  source.SetName(sourcePath);
  source.Open(OpenMode::ReadShared);
  target.SetName(targetPath);
  target.Open(OpenMode::CreateForWrite);
  std::uint64_t size = WriteSetupCopyStream(source, target);
  target.Close();
  source.Close();
  return size;
}
