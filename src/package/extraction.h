// Extraction of package files and reconciliation with an earlier
// installation. An installation run reconciles first (files the new package no
// longer carries go, data files follow a moved data folder, shortcuts and
// services whose settings changed are taken down), then unpacks every package
// file with its recorded time stamp, registers it as a service when it is one
// and gives it its shortcuts. The installed state is brought up to date entry
// by entry, so after an abort it still describes what is on disk.
#pragma once

#include "base/text.h"

class DiskFile;
struct PackageDirectory;
struct PackageEntry;
struct SetupContext;

// Output is requested from the decoder in chunks of at most this size ...
inline constexpr unsigned ExtractChunkSize = 65536;
// ... and written to the file in pieces of up to this size.
inline constexpr unsigned ExtractWriteSize = 256 * 1024;

// The line of a file whose unpacked bytes do not match the recorded CRC.
inline constexpr char DamagedFileText[] = "Prüfsummenfehler in der Datei: %s";

// Decompresses entry into the open file. The context's source must stand at
// the entry's data. A stream that is invalid or ends before unpackedSize bytes
// aborts with "Lesefehler in der Datei: %s" naming the package file; an entry
// with a recorded CRC that its bytes do not match aborts with DamagedFileText
// naming the entry.
void ExtractEntry(SetupContext& context, const PackageEntry& entry, DiskFile& file);

// The folder of an entry in directory (program folder for kind 0, data folder
// for kinds 1 and 2) and its full path; false when the path does not fit.
const Text& EntryFolder(const PackageDirectory& directory, const PackageEntry& entry);
bool EntryPath(const PackageDirectory& directory, const PackageEntry& entry, Text& path);

// Installs one package entry of the context's package: the file, the service,
// the shortcuts.
void InstallEntry(SetupContext& context, const PackageEntry& entry);

// The per-entry part of an installation run, from the context's package and
// installed state; afterwards the installed state lists exactly the package's
// entries.
void ReconcileEntries(SetupContext& context);

// Removes one entry of the installation that directory describes: its
// shortcuts, its service and its file (a data file stays when keepData).
void RemoveInstalledEntry(const PackageDirectory& directory, const PackageEntry& entry,
                          bool keepData);

// Removes the entries of directory from the last down to entry 1, dropping
// each record once it is removed.
void RemoveAllEntries(PackageDirectory& directory, bool keepData);
