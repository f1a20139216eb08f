/*
 * Reads an installer's package directory and turns its records into the texts and sizes that are
 * shown to the user. ReadInstaller comes first: it fills the directory that StoredSizes works on
 * and throws AbortException when the reader reports failure. The formatting functions depend on
 * their arguments alone.
 */
#include "installer_reading.h"

#include <algorithm>
#include <cstdio>

#include "files/disk_file.h"
#include "files/log.h"
#include "package/crc32.h"
#include "package/inflater.h"
#include "tool_log.h"

void ReadInstaller(const std::string& path, PackageDirectory& directory, Text* packageName) {
  SetErrorPlace(path + ": ");
  bool read = ReadPackageDirectory(directory, path.c_str(), packageName);
  SetErrorPlace("");
  // The reader has printed why.
  if (!read) throw AbortException{};
}

std::string FormatFileTime(std::uint64_t time) {
  std::int64_t seconds = std::int64_t(time / 10000000ull);
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Civil date of a day count from 1601-01-01 (proleptic Gregorian): shift to
  // days since 0000-03-01, then split into 400-year eras.
  std::int64_t z = days + 584694;
  // Years are counted from March, so that a leap day is the last day of its year. For time 0, z is
  // 584694, era 4 and doe 306, so yoe is 0 and doy 306; mp 10 then gives day 1 and month 1, and
  // the step for January and February turns 1600 into 1601.
  std::int64_t era = z / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = std::int64_t(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned day = doy - (153 * mp + 2) / 5 + 1;
  unsigned month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", (long long)year, month,
                day, (long long)(rest / 3600), (long long)(rest / 60 % 60), (long long)(rest % 60));
  return text;
}

const char* FolderName(FolderKind folderKind) {
  switch (folderKind) {
    case FolderKind::Program: return "program";
    case FolderKind::Data: return "data";
    case FolderKind::DataOnly: return "data-only";
  }
  return "unknown";
}

const char* ShortcutName(ShortcutKind shortcutKind) {
  switch (shortcutKind) {
    case ShortcutKind::None: return "none";
    case ShortcutKind::StartMenu: return "start-menu";
    case ShortcutKind::StartMenuAndDesktop: return "start-menu+desktop";
  }
  return "unknown";
}

std::vector<std::uint64_t> StoredSizes(const PackageDirectory& directory) {
  int records = directory.entryCount < 1 ? 1 : directory.entryCount;
  // The starts of all carried areas in order; an area ends where the next
  // one after its start begins.
  std::vector<std::uint64_t> starts;
  for (int i = 0; i < records; ++i)
    if (i == 0 || directory.entries[i]->folderKind != FolderKind::DataOnly)
      starts.push_back(directory.entries[i]->dataOffset);
  std::sort(starts.begin(), starts.end());
  std::vector<std::uint64_t> sizes(std::size_t(records), 0);
  for (int i = 0; i < records; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    if (i > 0 && entry.folderKind == FolderKind::DataOnly) continue;
    std::uint64_t end = directory.directoryOffset;
    // Looks for a start strictly greater than this one, so entries that share an offset each get
    // the whole area instead of 0. With starts 1000 and 1400 and the directory at 2000, the sizes
    // are 400 and 600.
    auto next = std::upper_bound(starts.begin(), starts.end(), std::uint64_t(entry.dataOffset));
    if (next != starts.end() && *next < end) end = *next;
    // An offset at or past the directory gives 0; the unsigned subtraction would otherwise wrap to
    // a huge size.
    sizes[std::size_t(i)] = end > entry.dataOffset ? end - entry.dataOffset : 0;
  }
  return sizes;
}

std::string DamagedEntryText(const PackageEntry& entry, const std::string& what) {
  char recorded[16];
  std::snprintf(recorded, sizeof recorded, "%08X", entry.crc);
  return what + ": damaged: its bytes do not match the CRC-32 " + recorded +
         " recorded when the installer was built";
}
