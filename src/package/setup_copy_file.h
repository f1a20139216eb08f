// The setup copy: the program file with its package, byte for byte, except
// that the directory header has its patch flag cleared and its check value
// computed again, so the copy left in the program folder is never a patch.
// It keeps the source's last-write time.
#pragma once

#include <cstdint>

class DiskFile;
class RunProgress;

// Copies the open source (read directly, past any buffer of a reader, after
// positioning) to the open target in blocks of at most 128 KiB, telling
// progress (when given) of every block written, and gives the target the
// source's last-write time. Returns the source's size. File
// failures abort with the file layer's message; a trailer that does not point
// at a header inside the file aborts with the invalid-package line.
std::uint64_t WriteSetupCopyStream(DiskFile& source, DiskFile& target,
                                   RunProgress* progress = nullptr);

// Opens sourcePath for reading and creates targetPath, then as above. The
// target is closed on every path; it is left incomplete when the copy failed.
std::uint64_t WriteSetupCopyFile(const char* sourcePath, const char* targetPath);
