// Program-wide folders, fixed once at start before the log is opened.
#pragma once

#include "base/text.h"

extern Text ExePath;      // full path of the running setup program
extern Text ExeFolder;    // its folder, without a trailing backslash
extern Text ExeBaseName;  // its file name without folder and extension
extern Text TempFolder;   // folder of the log file

// Splits a program path into its folder and its base name (no extension).
void SplitProgramPath(const char* path, Text& folder, Text& baseName);

// Reads the program's path and chooses TempFolder (Windows only).
void InitWorkingFolders();
