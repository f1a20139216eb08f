// Texts the setup reads from the registry that other programs may have
// written: the PATH value it edits and the "UninstallString" it splits. The
// input is split at its first zero byte into a value and a folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "system/path_entry.h"
#include "system/uninstall_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(bytes, 0, size);
  std::size_t valueLength = zero ? std::size_t(static_cast<const char*>(zero) - bytes) : size;
  std::string value(bytes, valueLength);
  std::string folder;
  if (zero) folder.assign(bytes + valueLength + 1, size - valueLength - 1);
  folder = folder.c_str();  // a folder is a zero-terminated text

  std::string added = value;
  if (AppendFolderToPath(added, folder.c_str())) {
    // After adding, the folder is there, and nothing of the old value is lost.
    if (!PathMentionsFolder(added, folder.c_str())) std::abort();
    if (added.compare(0, value.size(), value) != 0) std::abort();
  } else if (added != value) {
    std::abort();
  }
  std::string removed = value;
  if (RemoveFolderFromPath(removed, folder.c_str())) {
    // The element taken out may be spelt unlike the folder (case, a trailing
    // separator), but something of the value went.
    if (removed.size() >= value.size()) std::abort();
  } else if (removed != value) {
    std::abort();
  }

  Text command, path, programFolder;
  if (command.Set(value.c_str())) {
    SplitUninstallString(command.c_str(), path, programFolder);
    if (programFolder.size() > path.size()) std::abort();
  }
  return 0;
}
