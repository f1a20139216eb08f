// makesetup list: the package directory of an installer, as the setup reads it.
#include <cstdio>

#include "ansi_text.h"
#include "commands.h"
#include "installer_reading.h"
#include "tool_log.h"

int RunList(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) FailUsage(arguments.empty() ? "no installer given" : "list takes one installer");
  PackageDirectory directory;
  ReadInstaller(arguments[0], directory);

  auto utf8 = [](const char* text) { return StrictAnsiToUtf8(text); };
  std::printf("package       %s\n", utf8(PackageName.c_str()).c_str());
  std::printf("version       %u.%u, %s%s\n", directory.VersionMajor(), directory.VersionMinor(),
              directory.IsGerman() ? "German" : "English", directory.IsPatch() ? ", patch" : "");
  std::printf("directory     at offset %u, header check valid\n", directory.directoryOffset);
  std::printf("display icon  %s\n", utf8(directory.DisplayIconText.c_str()).c_str());
  std::printf("data folder   %s\n", directory.needsDataFolder ? "needed" : "not needed");

  const PackageEntry& skin = *directory.entries[0];
  std::printf("skin block    entry 0: %u bytes at offset %u\n", skin.unpackedSize, skin.dataOffset);
  int count = directory.entryCount;
  std::printf("files         %d\n", count > 1 ? count - 1 : 0);
  for (int i = 1; i < count; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    bool carried = entry.folderKind != 2;
    std::printf("  %2d  %-9s  %-18s  icon %3u  %-7s  %10u bytes", i, FolderName(entry.folderKind),
                ShortcutName(entry.shortcutKind), entry.iconIndex,
                entry.service ? "service" : "-", entry.unpackedSize);
    if (carried)
      std::printf("  %10llu packed  at %10u",
                  (unsigned long long)StoredSize(directory, i), entry.dataOffset);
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
  return ExitDone;
}
