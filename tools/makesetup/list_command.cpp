// makesetup list: the package directory of an installer, as the setup reads it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "ansi_text.h"
#include "authenticode.h"
#include "commands.h"
#include "files/disk_file.h"
#include "files/log.h"
#include "installer_reading.h"
#include "package/crc32.h"
#include "package/entry_names.h"
#include "package/extraction.h"
#include "package/inflater.h"
#include "package/pe_image.h"
#include "package/pe_resources.h"
#include "package/version_info.h"
#include "tool_log.h"

namespace {

// The program image in front of the package: the file up to the end of its
// last section's data (the resources lie inside).
std::vector<std::uint8_t> ImageOf(const std::string& installer) {
  // Reads twice: a probe that is long enough to parse the headers, then the image up to the end
  // they give. A file whose headers do not parse yields just the probe, in which the caller then
  // looks for resources.
  std::ifstream file(installer, std::ios::binary);
  std::vector<std::uint8_t> probe(PeProbeSize);
  file.read(reinterpret_cast<char*>(probe.data()), std::streamsize(probe.size()));
  probe.resize(std::size_t(file.gcount()));
  PeHeaders headers;
  if (!ParsePeHeaders(probe.data(), std::uint32_t(probe.size()), headers)) return probe;
  std::uint64_t end = probe.size();
  // The sum is taken in 64 bits because offset and size come from the file: 4000000000 + 500000000
  // would wrap in 32 bits.
  for (int i = 0; i < headers.sectionCount; ++i)
    end = std::max<std::uint64_t>(end, std::uint64_t(headers.sections[i].rawOffset) + headers.sections[i].rawSize);
  // The cap of 256 MiB keeps damaged section headers from asking for an enormous buffer.
  std::vector<std::uint8_t> image(std::size_t(std::min<std::uint64_t>(end, 256u << 20)));
  // A file shorter than the probe has left the stream in a failed state, in which neither the seek
  // nor the second read would work.
  file.clear();
  file.seekg(0);
  file.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
  // Cuts the buffer to what was really read, so that sections said to reach past the end of the
  // file do not leave a tail of zeros.
  image.resize(std::size_t(file.gcount()));
  return image;
}

// Unpacks every carried entry in memory against its recorded CRC, as the
// setup does while it installs; one error line for each damaged entry.
int CheckEntries(const std::string& installer, const PackageDirectory& directory) {
  // The flag of entry 0 decides for the whole package. Having nothing to compare with is no
  // failure, so the status stays ExitDone.
  if (!directory.entries[0]->checked) {
    std::printf("integrity     no CRC-32 recorded: the files are not checked\n");
    return ExitDone;
  }
  constexpr std::uint32_t ChunkSize = 1 << 20;
  BufferedReader reader;
  reader.OpenBufferedFile(installer.c_str());
  auto chunk = std::make_unique<std::uint8_t[]>(ChunkSize);
  auto inflater = std::make_unique<Inflater>(&reader);
  int damaged = 0;

  const PackageEntry& skin = *directory.entries[0];
  // The skin block is read as it lies in the file, without the inflater, so its unpacked size is
  // also the number of bytes to read.
  std::vector<std::uint8_t> block(skin.unpackedSize);
  reader.Seek(skin.dataOffset);
  if (!block.empty()) reader.ReadExact(block.data(), std::uint32_t(block.size()));
  if (Crc32Of(block.data(), block.size()) != skin.crc) {
    PrintError(DamagedEntryText(skin, "entry 0 (the skin block)"));
    ++damaged;
  }
  for (int i = 1; i < directory.entryCount; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    if (entry.folderKind == FolderKind::DataOnly) continue;
    std::string what = "entry " + std::to_string(i) + " (" + StrictAnsiToUtf8(entry.name.c_str()) + ")";
    // Starts as a failure, so that an exception from UnpackEntry leaves a result other than Good.
    // Catching inside the loop lets the entries after a damaged one still be checked.
    UnpackResult result = UnpackResult::Short;
    try {
      // The unpacked bytes are dropped; only the result matters here, so memory use stays at one
      // chunk however large the file is.
      result = UnpackEntry(reader, *inflater, entry, chunk.get(), ChunkSize, ChunkSize,
                           [](const std::uint8_t*, std::uint32_t) {});
    } catch (const DecodeError&) {
      // The decoder refuses the stream without a line of its own.
    } catch (const AbortException&) {
      // The file layer has printed why the stream could not be read.
    }
    if (result == UnpackResult::Good) continue;
    PrintError(result == UnpackResult::Damaged ? DamagedEntryText(entry, what)
                                               : what + ": cannot be unpacked; the installer is damaged");
    ++damaged;
  }
  if (damaged > 0) return ExitFailed;
  std::printf("integrity     CRC-32 recorded for every file, all match\n");
  return ExitDone;
}

// The file's version information, as its properties show it.
int PrintVersionInfo(const std::string& installer) {
  std::vector<std::uint8_t> image = ImageOf(installer);
  std::vector<ResourceItem> items;
  VersionInfo info;
  bool found = false;
  // ReadResources returns a problem text, empty on success. Unreadable resources therefore end up
  // as "none", like a file without version information, and neither makes the command fail.
  if (ReadResources(image, items).empty())
    for (const ResourceItem& item : items)
      if (item.type.name.empty() && item.type.id == ResourceVersion && DecodeVersionInfo(item.data, info)) {
        found = true;
        break;
      }
  if (!found) {
    std::printf("file version  none\n");
    return ExitDone;
  }
  std::printf("file version  %u.%u\n", info.major, info.minor);
  for (const auto& [key, text] : info.strings)
    std::printf("  %-16s  %s\n", Utf8Of(key).c_str(), Utf8Of(text).c_str());
  return ExitDone;
}

// The Authenticode signature: who signed, and whether the file is still what
// was signed.
int PrintSignature(const std::string& installer) {
  // A file without a signature is fine, and so is a digest that was not checked; a signature that
  // cannot be read or a digest that differs gives ExitFailed.
  SignatureReport report = ReadSignature(installer);
  if (!report.present) {
    std::printf("signature     none\n");
    return ExitDone;
  }
  if (!report.problem.empty()) {
    PrintError(installer + ": signed, but " + report.problem);
    return ExitFailed;
  }
  std::printf("signature     Authenticode, %s digest %s\n", report.algorithm.c_str(),
              !report.checked ? "(not checked here)" : report.matches ? "matches the file" : "DOES NOT MATCH the file");
  std::printf("  signer        %s\n", report.subject.empty() ? "(not found)" : report.subject.c_str());
  std::printf("  issuer        %s\n", report.issuer.empty() ? "(not found)" : report.issuer.c_str());
  // Comes after the signer and issuer lines, so that a changed file still shows whose signature it
  // carries.
  if (report.checked && !report.matches) {
    PrintError(installer + ": the signature's digest does not match the file: it was changed after it was signed");
    return ExitFailed;
  }
  return ExitDone;
}

// What a folder holds, its subfolders included.
struct FolderTotals {
  std::string name;  // as the package spells it first
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t packed = 0;
  std::map<std::string, FolderTotals> folders;  // by name in upper case
};

// Prints a folder before its children and indents by two more spaces a level: depth 0 gets 2,
// depth 2 gets 6. Children come in the order of their map keys, not in package order.
void PrintTotals(const FolderTotals& folder, int depth) {
  std::string label = std::string(std::size_t(2 + 2 * depth), ' ') + folder.name;
  std::printf("%-48s %7llu files  %12llu bytes  %12llu packed\n", label.c_str(),
              (unsigned long long)folder.files, (unsigned long long)folder.bytes,
              (unsigned long long)folder.packed);
  for (const auto& [key, child] : folder.folders) PrintTotals(child, depth + 1);
}

// The files as a tree of folders, each with its totals, one line a folder:
// readable for packages of thousands of files.
void PrintTree(const PackageDirectory& directory, const std::vector<std::uint64_t>& stored) {
  // The three roots stand in the order of kinds, and the index chosen for each entry below has to
  // follow the same order.
  FolderTotals targets[3];
  const FolderKind kinds[3] = {FolderKind::Program, FolderKind::Data, FolderKind::DataOnly};
  for (int k = 0; k < 3; ++k) targets[k].name = std::string(FolderName(kinds[k])) + " folder";
  targets[2].name = "data folder, not carried";
  for (int i = 1; i < directory.entryCount; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    FolderTotals* folder = &targets[entry.folderKind == FolderKind::Program ? 0
                                    : entry.folderKind == FolderKind::Data  ? 1
                                                                            : 2];
    std::string name = entry.name.c_str();
    std::string folded = FoldedWindowsName(name.c_str());
    std::size_t start = 0;
    for (;;) {
      folder->files += 1;
      folder->bytes += entry.unpackedSize;
      folder->packed += stored[std::size_t(i)];
      std::size_t cut = name.find('\\', start);
      if (cut == std::string::npos) break;
      FolderTotals& child = folder->folders[folded.substr(0, cut)];
      if (child.name.empty()) child.name = StrictAnsiToUtf8(name.substr(start, cut - start).c_str()) + "\\";
      folder = &child;
      start = cut + 1;
    }
  }
  for (const FolderTotals& target : targets)
    if (target.files > 0) PrintTotals(target, 0);
}

}  // namespace

int RunList(const std::vector<std::string>& arguments) {
  std::vector<std::string> installers;
  bool tree = false;
  for (const std::string& argument : arguments) {
    if (argument == "--tree")
      tree = true;
    else if (!argument.empty() && argument[0] == '-' && argument != "-")
      FailUsage("unknown option " + argument);
    else
      installers.push_back(argument);
  }
  // Everything below uses installers[0], so FailUsage must not return. A lone "-" was taken as a
  // file name above, not as an option.
  if (installers.size() != 1) FailUsage(installers.empty() ? "no installer given" : "list takes one installer");
  PackageDirectory directory;
  Text name;
  ReadInstaller(installers[0], directory, &name);

  auto utf8 = [](const char* text) { return StrictAnsiToUtf8(text); };
  std::printf("package       %s\n", utf8(name.c_str()).c_str());
  std::printf("version       %u.%u, %s%s\n", directory.VersionMajor(), directory.VersionMinor(),
              directory.IsGerman() ? "German" : "English", directory.IsPatch() ? ", patch" : "");
  // The words about the header check are fixed text: they hold because ReadInstaller throws when
  // the directory cannot be read.
  std::printf("directory     at offset %u, header check valid\n", directory.directoryOffset);
  std::printf("display icon  %s\n", utf8(directory.DisplayIconText.c_str()).c_str());
  std::printf("data folder   %s\n", directory.needsDataFolder ? "needed" : "not needed");

  const PackageEntry& skin = *directory.entries[0];
  std::printf("skin block    entry 0: %u bytes at offset %u\n", skin.unpackedSize, skin.dataOffset);
  int count = directory.entryCount;
  // Entry 0 is the skin block, so it is not counted as a file and the listing starts at 1.
  std::printf("files         %d\n", count > 1 ? count - 1 : 0);
  std::vector<std::uint64_t> stored = StoredSizes(directory);
  if (tree) PrintTree(directory, stored);
  for (int i = 1; i < count && !tree; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    bool carried = entry.folderKind != FolderKind::DataOnly;
    // The widths 9 and 18 fit the longest names, data-only and start-menu+desktop, which keeps the
    // columns aligned.
    std::printf("  %2d  %-9s  %-18s  icon %3u  %-7s  %10u bytes", i, FolderName(entry.folderKind),
                ShortcutName(entry.shortcutKind), entry.iconIndex,
                entry.service ? "service" : "-", entry.unpackedSize);
    // A data-only entry has no data in the package, so dashes of the same width replace its size
    // and offset.
    if (carried)
      std::printf("  %10llu packed  at %10u",
                  (unsigned long long)stored[std::size_t(i)], entry.dataOffset);
    else
      std::printf("  %10s packed  at %10s", "-", "-");
    std::printf("  %s  %s\n", FormatFileTime(entry.fileTime).c_str(), utf8(entry.name.c_str()).c_str());
  }
  std::printf("associations  %d\n", directory.associationCount);
  for (int i = 0; i < directory.associationCount; ++i) {
    const FileAssociation& association = directory.associations[i];
    std::printf("  .%s  opened by %s  icon %u  \"%s\"\n", utf8(association.Extension()).c_str(),
                utf8(association.Program()).c_str(), association.iconIndex,
                utf8(association.ThirdText()).c_str());
  }
  // All three run before their results are combined, so a bad signature does not keep damaged
  // entries from being reported.
  int version = PrintVersionInfo(installers[0]);
  int signature = PrintSignature(installers[0]);
  int entries = CheckEntries(installers[0], directory);
  return version != ExitDone || signature != ExitDone ? ExitFailed : entries;
}
