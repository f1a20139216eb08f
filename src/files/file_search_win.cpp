#include "files/file_search.h"

#include "base/text.h"

namespace {

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

void TakeEntry(FileSearch& search) {
  search.isFolder = (search.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Moves to the next entry that is not "." or ".."; closes the search at the end.
bool SkipToEntry(FileSearch& search) {
  while (IsDotEntry(search.data.cFileName)) {
    if (!FindNextFileA(search.handle, &search.data)) {
      EndSearch(search);
      return false;
    }
  }
  TakeEntry(search);
  return true;
}

}  // namespace

FileSearch::~FileSearch() { EndSearch(*this); }

FindResult FindFirst(FileSearch& search, const char* folder) {
  EndSearch(search);
  if (folder[0] == 0) return FindResult::NoEntry;
  Text pattern;
  if (!pattern.Set(folder)) return FindResult::CannotOpen;
  std::size_t length = pattern.size();
  if (pattern.c_str()[length - 1] != '\\' && !pattern.Append("\\")) return FindResult::CannotOpen;
  if (!pattern.Append("*")) return FindResult::CannotOpen;

  search.handle = FindFirstFileA(pattern.c_str(), &search.data);
  if (search.handle == INVALID_HANDLE_VALUE) {
    // A drive root has no "." and ".." entries; when it is empty the platform
    // reports "file not found" although the folder itself is there.
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(folder);
    bool folderExists =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return error == ERROR_FILE_NOT_FOUND && folderExists ? FindResult::NoEntry
                                                         : FindResult::CannotOpen;
  }
  return SkipToEntry(search) ? FindResult::HasEntry : FindResult::NoEntry;
}

bool FindNext(FileSearch& search) {
  if (search.handle == INVALID_HANDLE_VALUE) return false;
  if (!FindNextFileA(search.handle, &search.data)) {
    EndSearch(search);
    return false;
  }
  return SkipToEntry(search);
}

void EndSearch(FileSearch& search) {
  if (search.handle != INVALID_HANDLE_VALUE) {
    FindClose(search.handle);
    search.handle = INVALID_HANDLE_VALUE;
  }
}
