#include "system/uninstall_entry.h"

#include <cstring>

#include "files/paths.h"
#include "package/package_directory.h"

bool BuildUninstallKeyName(Text& key, const char* packageName) {
  // A name that does not fit leaves the key empty rather than cut short, so no other key can be
  // addressed by accident.
  if (key.Set(UninstallKeyPrefix) && key.Append(packageName)) return true;
  key.clear();
  return false;
}

bool RunningUninstallKey(Text& key) {
  if (!PackageName.empty()) return BuildUninstallKeyName(key, PackageName.c_str());
  key.clear();
  return false;
}

std::uint32_t OptionFlags(const PackageDirectory& directory) {
  return (directory.startMenuLinks ? FlagStartMenuLinks : 0) |
         (directory.desktopLinks ? FlagDesktopLinks : 0) |
         (directory.addToPath ? FlagAddToPath : 0) | (directory.allUsers ? FlagAllUsers : 0) |
         (directory.addToPath && directory.pathElementFound ? FlagPathElementFound : 0);
}

void ApplyOptionFlags(PackageDirectory& directory, std::uint32_t flags) {
  directory.startMenuLinks = (flags & FlagStartMenuLinks) != 0;
  directory.desktopLinks = (flags & FlagDesktopLinks) != 0;
  directory.addToPath = (flags & FlagAddToPath) != 0;
  directory.allUsers = (flags & FlagAllUsers) != 0;
  directory.pathElementFound = directory.addToPath && (flags & FlagPathElementFound) != 0;
}

std::uint32_t EstimatedSizeUnits(std::uint32_t programFileSize, const PackageDirectory& package) {
  // Many sizes of up to 4 GiB each: the sum needs more than 32 bits.
  std::uint64_t bytes = programFileSize;
  for (std::size_t i = 1; i < package.entryCount && i < package.entries.size(); ++i)
    if (package.entries[i]) bytes += package.entries[i]->unpackedSize;
  return std::uint32_t(bytes / 1000);
}

bool BuildUninstallValues(const PackageDirectory& package, const char* packageName,
                          const char* setupCopyPath, std::uint32_t estimatedSize,
                          const LocalTime& today, const char* makerAddress,
                          std::vector<UninstallValue>& values) {
  Text icon;
  if (!JoinPath(package.ProgramFolder.c_str(), package.DisplayIconText.c_str(), icon))
    return false;
  std::string address = makerAddress;
  std::string updateInfo = address + "/" + packageName + ".php";
  for (char& c : updateInfo)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  char date[32];
  char* end = PutNumber(date, unsigned(today.year % 10000), 10, 4);
  end = PutNumber(end, unsigned(today.month % 100), 10, 2);
  PutNumber(end, unsigned(today.day % 100), 10, 2);
  std::string version =
      std::to_string(package.VersionMajor()) + "." + std::to_string(package.VersionMinor());
  auto text = [](const char* name, std::string value) {
    return UninstallValue{name, false, std::move(value), 0};
  };
  auto number = [](const char* name, std::uint32_t value) {
    return UninstallValue{name, true, std::string(), value};
  };
  values = {
      text("DisplayName", packageName),
      text("UninstallString", std::string("\"") + setupCopyPath + "\""),
      text("HelpLink", address + "/install.php"),
      text("URLUpdateInfo", updateInfo),
      text("URLInfoAbout", address),
      text("Publisher", "Trelvik AG"),
      number("Flags", OptionFlags(package)),
      text("DisplayIcon", icon.c_str()),
      number("EstimatedSize", estimatedSize),
      text("InstallLocation", package.ProgramFolder.c_str()),
      text("InstallDate", date),
      number("VersionMajor", package.VersionMajor()),
      number("VersionMinor", package.VersionMinor()),
      text("DisplayVersion", version),
  };
  return true;
}

void SplitUninstallString(const char* value, Text& setupCopyPath, Text& programFolder) {
  char path[TextCapacity];
  if (value[0] == '"') {
    std::size_t length = 0;
    // Stops at the closing quote, so anything after it is dropped; one byte is kept for the
    // terminator.
    for (const char* p = value + 1; *p && *p != '"' && length + 1 < sizeof path; ++p)
      path[length++] = *p;
    path[length] = 0;
  } else {
    CopyText(path, sizeof path, value);
  }
  // Must come before the cut below, which shortens the same buffer to the folder.
  setupCopyPath.Set(path);
  char* lastBackslash = std::strrchr(path, '\\');
  if (lastBackslash)
    *lastBackslash = 0;
  else
    path[0] = 0;
  programFolder.Set(path);
}
