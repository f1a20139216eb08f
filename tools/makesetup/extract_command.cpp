// makesetup extract: every carried file of an installer into a folder, with
// the setup's own reader and decoder, so that what comes out is what the setup
// would install. Program-folder files go to DIR/program, data-folder files to
// DIR/data (a backslash in a name is a subfolder), the skin block to
// DIR/skin.bin. Data-only entries have no data and are not written.
#include <filesystem>
#include <memory>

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

fs::path TargetOf(const fs::path& folder, const PackageEntry& entry) {
  // The reader has refused names that leave their folder.
  std::string name = StrictAnsiToUtf8(entry.name.c_str());
  for (char& c : name)
    if (c == '\\') c = '/';
  return folder / (entry.folderKind == 0 ? "program" : "data") / name;
}

void CreateFolders(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) Fail("cannot create the folder " + path.string() + ": " + error.message());
}

void ExtractTo(BufferedReader& reader, Inflater& inflater, std::uint8_t* chunk,
               const PackageEntry& entry, const fs::path& target) {
  CreateFolders(target.parent_path());
  DiskFile out;
  out.SetName(target.string().c_str());
  out.Open(OpenMode::CreateForWrite);
  // Nothing of a file that does not unpack whole and unchanged stays behind.
  struct Partial {
    const fs::path& path;
    bool done = false;
    ~Partial() {
      std::error_code error;
      if (!done) fs::remove(path, error);
    }
  } partial{target};
  // The setup's own loop, so that what comes out is what the setup installs.
  UnpackResult result = UnpackEntry(reader, inflater, entry, chunk, ChunkSize, ChunkSize,
                                    [&](const std::uint8_t* bytes, std::uint32_t count) {
                                      out.Write(bytes, count);
                                    });
  if (result == UnpackResult::Short)
    Fail(target.string() + ": the compressed data ends before the file's size");
  if (result == UnpackResult::Damaged) Fail(DamagedEntryText(entry, target.string()));
  out.SetTime(entry.fileTime);
  out.Close();
  partial.done = true;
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
  CreateFolders(folder);

  const PackageEntry& skin = *directory.entries[0];
  std::vector<std::uint8_t> block(skin.unpackedSize);
  reader.Seek(skin.dataOffset);
  if (!block.empty()) reader.ReadExact(block.data(), std::uint32_t(block.size()));
  if (skin.checked && Crc32Of(block.data(), block.size()) != skin.crc)
    Fail(DamagedEntryText(skin, "entry 0 (the skin block)"));
  SaveFile((folder / "skin.bin").string(), block.data(), block.size());

  int written = 0;
  for (int i = 1; i < directory.entryCount; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    if (entry.folderKind == 2) continue;
    fs::path target = TargetOf(folder, entry);
    try {
      ExtractTo(reader, *inflater, chunk.get(), entry, target);
    } catch (const DecodeError&) {
      Fail("entry " + std::to_string(i) + " (" + StrictAnsiToUtf8(entry.name.c_str()) +
           "): cannot be unpacked; the installer is damaged");
    }
    ++written;
  }
  std::printf("%s: %d files and the skin block unpacked to %s\n", installer.c_str(), written,
              folder.string().c_str());
  return ExitDone;
}
