// Unpacking one package entry: the one loop that the setup's installation,
// makesetup extract and makesetup list all run, so that what makesetup
// extracts and checks is byte for byte what the setup installs. Also where an
// entry's file lies in an installation.
#pragma once

#include <cstdint>
#include <functional>

#include "base/text.h"

class BufferedReader;
class DiskFile;
class Inflater;
struct PackageDirectory;
struct PackageEntry;
class RunProgress;

// Output is requested from the decoder in chunks of at most this size ...
inline constexpr unsigned ExtractChunkSize = 65536;
// ... and written to the file in pieces of up to this size.
inline constexpr unsigned ExtractWriteSize = 128 * 1024;

// The line of a file whose unpacked bytes do not match the recorded CRC.
inline constexpr char DamagedFileText[] = "Prüfsummenfehler in der Datei: %s";

enum class UnpackResult { Good, Short, Long, Damaged };

// Decodes an entry's data from source (moved to the entry's data here) into
// buffer, asking the decoder for at most chunkSize bytes at a time, and hands
// the collected bytes to write whenever less than chunkSize room is left and
// at the end (chunkSize <= bufferSize). Short: the stream ended before the
// entry's size; Long: it goes on past it; Damaged: the bytes do not match the entry's recorded CRC. A
// broken stream raises the decoder's DecodeError; a failure of the package
// file has been logged by the file layer and aborts.
UnpackResult UnpackEntry(BufferedReader& source, Inflater& inflater, const PackageEntry& entry,
                         std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t chunkSize,
                         const std::function<void(const std::uint8_t*, std::uint32_t)>& write);

// UnpackEntry for an installation, into the open file, telling progress (when
// given) of the entry's name and of every piece written. A stream that is
// invalid or ends before unpackedSize bytes aborts with
// "Lesefehler in der Datei: %s" naming the package file; an entry with a
// recorded CRC that its bytes do not match aborts with DamagedFileText naming
// the entry.
void ExtractEntry(BufferedReader& source, Inflater& inflater, const PackageEntry& entry,
                  DiskFile& file, RunProgress* progress = nullptr);

// The folder of an entry in directory (program folder for kind 0, data folder
// for kinds 1 and 2) and its full path; false when the path does not fit.
const Text& EntryFolder(const PackageDirectory& directory, const PackageEntry& entry);
bool EntryPath(const PackageDirectory& directory, const PackageEntry& entry, Text& path);
