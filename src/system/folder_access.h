// Who may change a program folder. The setup runs elevated, and the programs
// it registers there (the setup copy that the uninstall entry starts, the
// services that run as the system) run with the rights of whoever starts
// them: a folder that a standard user may write into would let that user's
// files run elevated.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"

// Windows only.

// Whether path is the system's program files folder (either of them on a
// 64-bit system) or lies inside it. Folders made there inherit its access
// list; folders made anywhere else get FolderAccess::AdministratorsOnly.
bool InProgramFiles(const char* path);

// The rights among FolderWriteRights that a security descriptor grants a
// standard user: this user's own token with the Administrators group for
// deny only and no privileges, as the user's programs run unelevated. The
// owner's implicit rights count; a null list grants everything.
std::uint32_t StandardUserWriteRights(void* descriptor);

// Adding files or folders, deleting what is inside, removing or renaming the
// folder itself, and changing its access list or its owner.
extern const std::uint32_t FolderWriteRights;

// Whether a standard user may do something of FolderWriteRights in folder
// that it may not do in the program files folder (the platform's own
// protected folder is the measure). True as well when the folder's access
// list cannot be read.
bool OpenToStandardUsers(const char* folder);

// Removing or renaming a folder, removing what is inside it, and changing its
// access list or owner: in a folder above another, what lets a user put a
// folder of its own in that one's place.
extern const std::uint32_t ParentChangeRights;

// The folders above folder whose change could swap it, nearest first: every
// parent up to the volume root ("C:\", "\\SERVER\SHARE\") in the file
// system's spelling; for a folder in the program files folder only up to
// that folder, whose own parents the system sets. False for a path without
// a volume root, or one that does not fit.
bool FoldersAbove(const char* folder, std::vector<Text>& parents);

// Whether a standard user may do something of ParentChangeRights in one of
// FoldersAbove(folder) that it may not do in the program files folder; open
// receives the first such folder. True as well when a folder's list cannot be
// read or the parents cannot be told (open is then folder itself).
bool ParentOpenToStandardUsers(const char* folder, Text& open);

// Makes an existing folder the administrators' folder that a program folder
// made by the setup is: owner Administrators, the protected list of
// FolderAccess::AdministratorsOnly, and everything inside owned by
// Administrators with its own entries removed, so that it has only what it
// inherits from there. Links inside, and files that also have a name
// elsewhere, are neither followed nor changed; the files' contents are left
// as they are. Takes ownership where another account owns something (the
// administrators' privileges for that are enabled meanwhile). False when
// the platform refuses a step; what was done stays.
bool ProtectFolder(const char* folder);
