// Shell shortcuts (.lnk) and the catalogue of the shortcut files the setup
// makes: one per package entry that asks for it (start menu, desktop), a start
// and a stop shortcut per service, and one for the setup copy.
//
// The names are plain text functions so they are computed and tested without
// the platform; CreateShellLink (shortcuts_win.cpp) is the one call that goes
// through the shell's COM object.
#pragma once

#include "base/text.h"

// An entry's base name: the part of its name after the last backslash, up to
// its first dot (all of that part when it has no dot). "tools\My.Tool.exe"
// gives "My". False (and an empty result) when it does not fit.
bool EntryBaseName(const char* entryName, Text& baseName);

// The shortcut file of a package entry: its base name followed by ".lnk".
bool EntryShortcutName(const char* entryName, Text& fileName);

enum class ServiceCommand { Start, Stop };

// "Start %s Dienst.lnk" or "Stop %s Dienst.lnk" with the service name.
bool ServiceShortcutName(const char* serviceName, ServiceCommand command, Text& fileName);
// The argument the service program gets from that shortcut ("start", "stop")
// and the icon it shows (1 and 2 of the service program).
const char* ServiceShortcutArguments(ServiceCommand command);
int ServiceShortcutIconIndex(ServiceCommand command);

// The setup copy's shortcut: the package name followed by "_Setup.lnk".
bool SetupShortcutName(const char* packageName, Text& fileName);

// The working folder of a shortcut: its target up to the last backslash
// (empty when the target has none).
bool LinkWorkingFolder(const char* target, Text& folder);

// Creates (or replaces) the shortcut file linkPath pointing at target, with
// the target's folder as working folder. iconFile null or empty: the target's
// own icon; otherwise that file's icon iconIndex, stored by its short path.
// arguments may be null. Returns true when the shortcut file was saved.
// COM must be initialised on the calling thread.
bool CreateShellLink(const char* target, const char* linkPath, const char* iconFile,
                     const char* arguments, int iconIndex);
