// The portable part of the target folders: walking a path outwards.
#include "system/target_folders.h"

bool CutToParentFolder(Text& path) {
  char* chars = path.data();
  std::size_t end = path.size();
  // A path written with a trailing backslash names the same folder.
  while (end > 0 && chars[end - 1] == '\\') --end;
  while (end > 0 && chars[end - 1] != '\\') --end;
  if (end == 0) return false;
  std::size_t cut = end - 1;  // the backslash
  // "C:" or less would be the drive itself (or nothing at all).
  if (cut <= 2) return false;
  chars[cut] = 0;
  return true;
}
