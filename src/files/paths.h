// Path operations of the file layer.
//
// JoinPath and FileTypeOfName are plain text functions and compile everywhere.
// The folder and file operations below them are Windows code (paths_win.cpp):
// they never abort; each logs its fixed German line with the path and returns
// false, and the caller decides what follows. A path that does not fit the
// 513-byte buffers is refused with the operation's failure line, so no
// operation ever works on a half-cut path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"

// Whether an operation logs its success line ("Verzeichnis kreiert: ...");
// failures are always logged.
enum class OnSuccess { Report, Silent };

// Whether DeleteFile logs a failed deletion.
enum class DeleteReport { ReportFailures, ReportNothing };

// destination = folder + "\" + name, where the backslash is left out when the
// folder is empty, already ends with one, or the name starts with one. The
// destination may be the folder's own buffer or the name's own buffer. When the
// result does not fit (capacity counts the terminator) the destination is
// emptied and false returned.
[[nodiscard]] bool JoinPath(const char* folder, const char* name, char* destination,
                            std::size_t capacity = TextCapacity);
[[nodiscard]] inline bool JoinPath(const char* folder, const char* name, Text& destination) {
  return JoinPath(folder, name, destination.data(), destination.capacity());
}

// folder as the file system compares it: / and \ alike, repeated separators
// and "." components dropped, ".." taking back the component before it (never
// the drive or share), no trailing separator except after a drive ("C:\"),
// letters in upper case (Windows-1252). False (normal emptied) when it does not
// fit. Both arguments may be the same buffer.
bool NormalFolder(const char* folder, Text& normal);

// Whether two paths name the same folder or file by NormalFolder; two texts
// that cannot be normalised are the same only when they are equal.
bool SameFolderPath(const char* a, const char* b);

// The type code of a file name from its extension; each value is the code's
// number.
enum class FileType : std::uint16_t {
  Unknown = 0,  // an unknown extension or a name without a dot
  Text = 2,     // .bat .c .h .inc .ini .log .pas .txt
  Program = 3,  // .exe
  Sound = 4,    // .mid .mp3 .wav
  Playlist = 5, // .m3u
  Bitmap = 6,
  Jpeg = 7,
  Gif = 8,
  Png = 9,
  Html = 10,    // .htm .html .php
  Pdf = 11,
  Bdb = 12,
  Shp = 13,
  Ac1 = 14,
  Pal = 15,
  Dia = 16,
  Frc = 17,
  Mjo = 18,
  Ly = 19,
};

FileType FileTypeOfName(const char* name);

// Windows only ---------------------------------------------------------------

// True when the platform reports attributes for the path (a file or a folder).
bool PathExists(const char* path);
// The access list a folder gets when CreateFolder makes it: the one its
// parent hands down, or one of its own that administrators and the system
// may change and users only read and run (inherited by everything made in
// it, and taking nothing from the parent).
enum class FolderAccess { Inherited, AdministratorsOnly };

// Creates the folder and any missing parents, each with the access list
// asked for. An existing folder is success, keeps its access list and logs
// nothing, unless the folder itself is a link (a junction or a symbolic
// link): that is refused with its own line.
bool CreateFolder(const char* path, OnSuccess report, FolderAccess access = FolderAccess::Inherited);
// The security descriptor of FolderAccess::AdministratorsOnly (owner
// Administrators, group SYSTEM; Administrators and SYSTEM full control, Users read and
// execute, each inherited by folders and files; protected from the
// parent's list), made once; null when the platform cannot make it.
void* AdministratorsOnlyDescriptor();
// Removes the folder with everything in it. Links inside it (junctions and
// symbolic links) are removed as links, never entered. A missing folder gives
// false and logs nothing; a folder that could not be emptied gives false, stays,
// and logs nothing either.
bool RemoveFolder(const char* path, OnSuccess report);
bool RemoveFolderIn(const char* folder, const char* name, OnSuccess report);
// Deletes the file, a read-only one too. A missing file or path counts as
// success and logs nothing. A link at the name is never followed: a symbolic
// link is deleted as the link where the platform can do that (Windows), and
// otherwise refused with the line "Datei ist ein Verweis auf eine andere
// Datei: %s" before the failure line.
bool DeleteFile(const char* path, DeleteReport report);
// The same for folder\name, refused as well (with the folder-link line, see
// NoLinkOnTheWay) when folder or a folder of name's path is a link.
bool DeleteFileIn(const char* folder, const char* name, DeleteReport report);
// Whether no folder on the way from folder to folder\name is a link (a
// junction or a symbolic link; a reparse point of another kind, such as a
// synchronised cloud folder, is none): folder itself and each folder of name's path,
// not name's last part. Folders that do not exist yet are no links. With
// report the first link found is logged as "Verzeichnis ist ein Verweis auf
// ein anderes Verzeichnis: %s".
bool NoLinkOnTheWay(const char* folder, const char* name, bool report);
// Renames folder\oldName to folder\newName.
bool RenameFile(const char* folder, const char* oldName, const char* newName);
// CopyPlainFile's outcome: to holds the copy; something was at to already
// (it is left as it was); or the copy failed and nothing is at to.
enum class CopyResult { Copied, TargetExists, Failed };
// Copies the plain file from to to, which must not exist yet: its bytes, its
// last-write time and its attributes are written to to + ".part" and that
// file is then renamed to to in one write-through step, so that to never
// holds a part of the copy. A link at from is never read through (a symbolic
// link, a junction or a second hard link is refused with the line "Datei
// ist ein Verweis auf eine andere Datei: %s"), and the part file is written
// as the file layer writes any file. The file is read sharing only reading,
// so that no one changes it meanwhile. served (when given) is called with
// context after every piece. A part file of an earlier copy that was cut
// short is overwritten. Failures log nothing but the link line; the caller
// reports them.
CopyResult CopyPlainFile(const char* from, const char* to, void (*served)(void*) = nullptr,
                         void* context = nullptr);
// Whether a and b are plain files (neither read through a link) with the
// same bytes.
bool SameFileBytes(const char* a, const char* b);
// Whether an open file handle (opened with FILE_FLAG_OPEN_REPARSE_POINT) is
// the plain file that path names, and not something a link leads to: no
// reparse point, no second hard link, and the platform's final path of the
// file is that of path's folder followed by its name. The folder itself may
// be reached through links (the user's profile may be moved that way).
bool OpenedAsNamed(void* handle, const char* path);
