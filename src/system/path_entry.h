// The program folder in the PATH environment variable: appended for all users
// (machine environment) or for the current user, taken out again on removal
// and when an update moves or drops the entry.
//
// The element edits are plain text operations so that every rule about
// separators and matching is tested without a registry. The value is handled
// at its full length: a long PATH is edited whole, never cut or replaced.
#pragma once

#include <string>

struct PackageDirectory;

// Whether a whole element of the value (quoted or not) names the folder, as
// the file system compares folders (SameFolderPath): D:\Apps\Demo\ and
// d:\apps\demo are the folder, D:\Apps\Demo2 is not.
bool PathMentionsFolder(const std::string& value, const char* folder);

// Appends the folder as a new element (a ";" before it only when the value is not empty
// and does not already end with one). False, value unchanged, when the adding
// rule finds the folder already there, or when the folder is empty or holds a
// ";" or a quote and so could not be read back as one element.
bool AppendFolderToPath(std::string& value, const char* folder);

// The removing rule: the first whole element that names the folder goes, together with the ";" behind it; a ";" left at the end is
// dropped. False, value unchanged, when no whole element matches. An empty
// result means the value is to be deleted.
bool RemoveFolderFromPath(std::string& value, const char* folder);

// Whether both directories ask for the same PATH element: the same root (their
// allUsers option) and the same program folder.
bool SamePathElement(const PackageDirectory& a, const PackageDirectory& b);

// Whether the element that package asks for is someone else's, given whether
// PATH holds it now (elementThere): it is there and is not the element that
// the installed state added itself. An element that is not there is added by
// this run and so is the package's own.
bool PathElementForeign(const PackageDirectory& package, const PackageDirectory& installed,
                        bool elementThere);

// Windows only.
// Before the uninstall entry is written: records in package.pathElementFound
// whether the element it asks for is someone else's (PathElementForeign on the
// PATH as it is now), so that the entry says whose element it is.
void NotePathElementOwner(PackageDirectory& package, const PackageDirectory& installed);
// Installation step after the uninstall entry: adds the package's folder when
// it asks for PATH and takes out the installed one unless it is the same entry.
void UpdatePath(const PackageDirectory& package, const PackageDirectory& installed);
// Adds the directory's ProgramFolder to the PATH of its allUsers root. Never
// aborts: a failed write is reported as a message.
void AddToPath(const PackageDirectory& directory);
// Takes the directory's ProgramFolder out of the PATH of its allUsers root,
// unless the element was someone else's (pathElementFound), which stays;
// aborts when the changed value cannot be stored.
void RemoveFromPath(const PackageDirectory& directory);
