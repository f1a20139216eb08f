// makesetup extract: every carried file of an installer into a folder, with
// the setup's own reader and decoder, so that what comes out is what the setup
// would install. Program-folder files go to DIR/program, data-folder files to
// DIR/data (a backslash in a name is a subfolder), the skin block to
// DIR/skin.bin. Data-only entries have no data and are not written.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "commands.h"
#include "files/disk_file.h"
#include "installer_reading.h"
#include "package/crc32.h"
#include "package/extraction.h"
#include "package/inflater.h"
#include "tool_files.h"
#include "tool_log.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ChunkSize = 1 << 20;

// What one run writes. Every file is written under a part name beside its
// target and renamed over the target only when all of them are complete, so
// that a failure leaves nothing of this run: neither a partial or empty file
// nor a replaced older one. Folders this run created go again when empty.
class ExtractionOutput {
 public:
  ~ExtractionOutput() {
    if (committed) return;
    std::error_code error;
    for (const Part& part : parts) fs::remove(part.written, error);
    for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder)
      fs::remove(*folder, error);  // only removes an empty folder
  }

  void CreateFolders(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return;
    if (path.has_parent_path() && path.parent_path() != path) CreateFolders(path.parent_path());
    if (fs::create_directory(path, error)) createdFolders.push_back(path);
    if (error || !fs::is_directory(path, error))
      Fail("cannot create the folder " + path.string() + (error ? ": " + error.message() : ""));
  }

  // A new name beside target for writing it.
  fs::path Begin(const fs::path& target) {
    CreateFolders(target.parent_path());
    std::error_code error;
    for (int n = 0;; ++n) {
      fs::path written = target.parent_path() /
                         ("." + target.filename().string() + ".part" + (n ? std::to_string(n) : ""));
      if (fs::exists(fs::symlink_status(written, error)) || targets.count(written.string())) continue;
      parts.push_back({written, target});
      return written;
    }
  }

  // Names that the run writes, so that no part name is taken for one of them.
  void Reserve(const fs::path& target) { targets.insert(target.string()); }

  void Commit() {
    for (const Part& part : parts) {
      std::error_code error;
      fs::rename(part.written, part.target, error);
      if (error) Fail("cannot rename " + part.written.string() + " to " + part.target.string() + ": " +
                      error.message());
    }
    committed = true;
  }

 private:
  struct Part {
    fs::path written;
    fs::path target;
  };
  std::vector<Part> parts;
  std::vector<fs::path> createdFolders;
  std::set<std::string> targets;
  bool committed = false;
};

std::string NameOf(const PackageEntry& entry, int index) {
  // Five bytes have no character in the code page; a file name cannot hold
  // them as what they are, and writing U+FFFD for each would let two entries
  // write the same file.
  std::optional<std::string> name = ExactAnsiToUtf8(entry.name.c_str());
  if (!name)
    Fail("entry " + std::to_string(index) + " (" + StrictAnsiToUtf8(entry.name.c_str()) +
         "): the name holds a byte that Windows-1252 has no character for (0x81, 0x8D, 0x8F, "
         "0x90 or 0x9D); it cannot be written as a file name here");
  return *name;
}

fs::path TargetOf(const fs::path& folder, const PackageEntry& entry, int index) {
  // The reader has refused names that leave their folder.
  std::string name = NameOf(entry, index);
  for (char& c : name)
    if (c == '\\') c = '/';
  return folder / (entry.folderKind == FolderKind::Program ? "program" : "data") / name;
}

void ExtractTo(BufferedReader& reader, Inflater& inflater, std::uint8_t* chunk,
                  const PackageEntry& entry, const fs::path& written, const fs::path& target) {
  DiskFile out;
  out.SetName(written.string().c_str());
  SetErrorAlias(written.string(), target.string());
  out.Open(OpenMode::CreateForWrite);
  // The setup's own loop, so that what comes out is what the setup installs.
  UnpackResult result = UnpackEntry(reader, inflater, entry, chunk, ChunkSize, ChunkSize,
                                    [&](const std::uint8_t* bytes, std::uint32_t count) {
                                      out.Write(bytes, count);
                                    });
  if (result == UnpackResult::Short)
    Fail(target.string() + ": the compressed data ends before the file's size");
  if (result == UnpackResult::Long)
    Fail(target.string() + ": the compressed data goes on past the file's size");
  if (result == UnpackResult::Damaged) Fail(DamagedEntryText(entry, target.string()));
  out.SetTime(entry.fileTime);
  out.Close();
  SetErrorAlias("", "");
}

}  // namespace

int RunExtract(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) FailUsage("extract takes an installer and a folder");
  const std::string& installer = arguments[0];
  fs::path folder(arguments[1]);
  PackageDirectory directory;
  ReadInstaller(installer, directory);

  BufferedReader reader;
  reader.OpenBufferedFile(installer.c_str());
  auto chunk = std::make_unique<std::uint8_t[]>(ChunkSize);
  auto inflater = std::make_unique<Inflater>(&reader);
  ExtractionOutput output;

  // Every name is checked before anything is written.
  std::vector<fs::path> targets(std::size_t(directory.entryCount));
  targets[0] = folder / "skin.bin";
  output.Reserve(targets[0]);
  for (int i = 1; i < directory.entryCount; ++i) {
    if (directory.entries[i]->folderKind == FolderKind::DataOnly) continue;
    targets[std::size_t(i)] = TargetOf(folder, *directory.entries[i], i);
    output.Reserve(targets[std::size_t(i)]);
  }
  output.CreateFolders(folder);

  const PackageEntry& skin = *directory.entries[0];
  std::vector<std::uint8_t> block(skin.unpackedSize);
  reader.Seek(skin.dataOffset);
  if (!block.empty()) reader.ReadExact(block.data(), std::uint32_t(block.size()));
  if (skin.checked && Crc32Of(block.data(), block.size()) != skin.crc)
    Fail(DamagedEntryText(skin, "entry 0 (the skin block)"));
  fs::path skinPart = output.Begin(targets[0]);
  SetErrorAlias(skinPart.string(), targets[0].string());
  SaveFile(skinPart.string(), block.data(), block.size());
  SetErrorAlias("", "");

  int written = 0;
  for (int i = 1; i < directory.entryCount; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    if (entry.folderKind == FolderKind::DataOnly) continue;
    const fs::path& target = targets[std::size_t(i)];
    fs::path part = output.Begin(target);
    try {
      ExtractTo(reader, *inflater, chunk.get(), entry, part, target);
    } catch (const DecodeError&) {
      Fail("entry " + std::to_string(i) + " (" + StrictAnsiToUtf8(entry.name.c_str()) +
           "): cannot be unpacked; the installer is damaged");
    }
    ++written;
  }
  output.Commit();
  std::printf("%s: %d files and the skin block unpacked to %s\n", installer.c_str(), written,
              folder.string().c_str());
  return ExitDone;
}
