// The portable core's one contact with the platform: a single open file.
//
// Win32 (platform_file_win.cpp) and POSIX (platform_file_posix.cpp) implement
// these few calls; DiskFile and BufferedReader are written against them, so the
// setup and makesetup read packages with the same code. Handles are opaque
// integers, 0 meaning "no file".
#pragma once

#include <cstdint>

using PlatformHandle = std::intptr_t;

enum class OpenMode : int {
  ReadShared = 0,      // read; others may read and write; existing files only
  CreateForWrite = 1,  // write; others may read; create or truncate
};

enum class SetTimeResult { Done, WriteFault, Failed };

// CreateForWrite clears a read-only file's attributes so it can be replaced,
// and never writes through a link: on Windows a symbolic link, junction or
// second hard link at the name is refused with the line "Datei ist ein
// Verweis auf eine andere Datei: %s". Returns 0 when the file cannot be
// opened.
PlatformHandle PlatformOpen(const char* name, OpenMode mode);
void PlatformClose(PlatformHandle handle);
bool PlatformRead(PlatformHandle handle, void* buffer, std::uint32_t count, std::uint32_t* got);
bool PlatformWrite(PlatformHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written);
bool PlatformSeek(PlatformHandle handle, std::uint64_t position);
bool PlatformSize(PlatformHandle handle, std::uint64_t* size);
// File times are Windows FILETIME values: 100-ns units since 1601-01-01 UTC.
bool PlatformGetTime(PlatformHandle handle, std::uint64_t* time);
// Sets the last-write time only; creation and access times stay.
SetTimeResult PlatformSetTime(PlatformHandle handle, std::uint64_t time);
