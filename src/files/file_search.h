// Folder enumeration (Windows only: the record holds the platform's find data).
//
// The search skips exactly the entries "." and ".."; every other name, those
// that begin with a dot included, is returned.
#pragma once

#include "base/windows_api.h"

struct FileSearch {
  FileSearch() = default;
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  const char* Name() const { return data.cFileName; }
  DWORD Attributes() const { return data.dwFileAttributes; }
  // A junction or symbolic link: removed as itself, never entered.
  bool IsLink() const { return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA data = {};
  bool isFolder = false;
};

enum class FindResult { CannotOpen = 0, NoEntry = 1, HasEntry = 2 };

// Searches folder\* (the backslash is added only when missing). CannotOpen when
// the search cannot be opened; NoEntry when the folder path is empty or holds
// nothing but "." and ".."; HasEntry when the record holds the first entry.
FindResult FindFirst(FileSearch& search, const char* folder);
// True when the record holds the next entry; at the end the search is closed.
bool FindNext(FileSearch& search);
void EndSearch(FileSearch& search);
