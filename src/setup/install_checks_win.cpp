#include "setup/install_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/windows_api.h"
#include "files/log.h"
#include "files/paths.h"
#include "package/entry_names.h"
#include "package/extraction.h"

namespace {

struct VolumeNeed {
  std::string root;
  std::uint64_t bytes = 0;
};

// Bytes the file at path holds now (0 when there is none): writing the new
// file over it frees them.
std::uint64_t PresentSize(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A target path, refused when the platform could not reach it.
void CheckPath(const char* folder, const char* name, Text& path) {
  if (!JoinPath(folder, name, path) || path.size() > MaxTargetPath) {
    std::string whole = std::string(folder) + "\\" + name;
    LogErrorF("Der Pfad %s ist zu lang", whole.c_str());
  }
}

// The volume of the folder that the last path was in: a package's files
// come folder by folder, so one question to the platform serves a folder.
struct VolumeOfFolder {
  std::string folder;
  std::string root;  // empty: the platform did not say
};

void AddNeed(std::vector<VolumeNeed>& needs, const char* path, std::uint64_t bytes,
             VolumeOfFolder& last) {
  const char* cut = std::strrchr(path, '\\');
  std::string folder(path, cut ? std::size_t(cut - path) : 0);
  if (folder.empty() || !SameText(folder.c_str(), last.folder.c_str())) {
    char root[MAX_PATH + 1];
    last.folder = folder;
    last.root = GetVolumePathNameA(path, root, sizeof root) ? root : "";
  }
  if (last.root.empty()) return;  // the folder step reports it
  const char* root = last.root.c_str();
  std::uint64_t present = PresentSize(path);
  std::uint64_t more = bytes > present ? bytes - present : 0;
  for (VolumeNeed& need : needs)
    if (SameText(need.root.c_str(), root)) {
      need.bytes += more;
      return;
    }
  needs.push_back({root, more});
}

}  // namespace

void CheckBeforeInstalling(const PackageDirectory& package, std::uint64_t setupCopySize) {
  std::vector<VolumeNeed> needs;
  VolumeOfFolder last;
  Text path;
  for (int i = 1; i < package.entryCount; ++i) {
    const PackageEntry& entry = *package.entries[i];
    CheckPath(EntryFolder(package, entry).c_str(), entry.name.c_str(), path);
    if (entry.folderKind != FolderKind::DataOnly)
      AddNeed(needs, path.c_str(), entry.unpackedSize, last);
  }
  std::string copyName = PackageName.c_str() + std::string(SetupCopySuffix);
  CheckPath(package.ProgramFolder.c_str(), copyName.c_str(), path);
  AddNeed(needs, path.c_str(), setupCopySize, last);

  for (const VolumeNeed& need : needs) {
    ULARGE_INTEGER available;
    // A volume that does not answer is left to the writes, which report it.
    if (!GetDiskFreeSpaceExA(need.root.c_str(), &available, nullptr, nullptr)) continue;
    if (need.bytes <= available.QuadPart) continue;
    std::string needed = GroupedNumber(need.bytes), free = GroupedNumber(available.QuadPart);
    LogErrorF("Zu wenig freier Speicherplatz auf %s: benötigt werden %s Bytes, frei sind %s Bytes",
              {need.root.c_str(), needed.c_str(), free.c_str()});
  }
}
