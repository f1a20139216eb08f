// Installing, reconciling and removing package entries. An installation run
// reconciles first (files the new package no longer carries go, data files
// are copied to a moved data folder, shortcuts and services whose settings changed
// are taken down), then unpacks every package file with its recorded time
// stamp, registers it as a service when it is one and gives it its shortcuts.
// The installed state is brought up to date entry by entry, so after an abort
// it still describes what is on disk. A move leaves the files in the old
// program folder for RemoveReplacedFiles, and those in the old data folder
// for RemoveReplacedDataFiles.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"

struct PackageDirectory;
struct PackageEntry;
class RunProgress;
struct SetupContext;

// Files from this size on are closed, and deleted, through the run's progress
// (RunProgress::During), with the window served: the system can take its
// time over a large file's pages.
inline constexpr std::uint32_t ServedCallSize = 8u << 20;

// Installs one package entry of the context's package: the file, the service,
// the shortcuts.
void InstallEntry(SetupContext& context, const PackageEntry& entry);

// The per-entry part of an installation run, from the context's package and
// installed state; afterwards the installed state lists exactly the package's
// entries.
void ReconcileEntries(SetupContext& context);

// After a move, once the uninstall entry names the new copy: deletes the
// files that the installation left in its earlier program folder. replaced
// is the directory of the setup copy there, with that folder as its program
// folder; each of its program-folder files goes unless it is a file of keep
// or keepToo (may be null), the installations in place now, and the
// subfolders that this empties go with them. Shortcuts and services were
// taken down or moved by the reconciliation. A file that cannot be deleted
// aborts.
void RemoveReplacedFiles(const PackageDirectory& replaced, const PackageDirectory& keep,
                         const PackageDirectory* keepToo, RunProgress* progress = nullptr);

// Whether the run moves the data folder: the installation and the package
// both have one, and they differ.
bool DataFolderMoves(const PackageDirectory& installed, const PackageDirectory& package);

// What a data folder move left in the earlier data folder replacedFolder:
// each file there of a data-folder entry of directory. In an installation
// (dataFolder given: the folder that the uninstall entry names now) a file
// goes only when dataFolder holds one of that name, and with keepData only
// when the two have the same bytes: anything else is the user's and stays.
// In a removal (dataFolder null) every such file goes unless keepData.
// Nothing is done when replacedFolder is empty or dataFolder itself. A file
// that cannot be deleted aborts; progress (when given) is told of each name.
void RemoveReplacedDataFiles(const PackageDirectory& directory, const Text& replacedFolder,
                             const char* dataFolder, bool keepData, RunProgress* progress = nullptr);

// Removes one entry of the installation that directory describes: its
// shortcuts, its service and its file (a data file stays when keepData).
void RemoveInstalledEntry(const PackageDirectory& directory, const PackageEntry& entry,
                          bool keepData);

// Removes the entries of directory from the last down to entry 1, dropping
// each record once it is removed; progress (when given) is told of each
// entry's name before, of its size after and of a service stop's waits.
void RemoveAllEntries(PackageDirectory& directory, bool keepData, RunProgress* progress = nullptr);

// A service of the installed state that ran when an installation run began
// and was stopped so that its files could be replaced.
struct StoppedService {
  Text name;
  Text program;  // the file it ran
};

// Stops every service of the installed state that runs its installed file
// now, keeping its start type, and adds each one stopped to stopped; a
// service of that name that runs another program is left alone. Aborts with
// "Der Dienst %s konnte nicht gestoppt werden" for one that does not stop.
// Progress (when given) is told while a stop waits.
void StopInstalledServices(const PackageDirectory& installed, std::vector<StoppedService>& stopped,
                           RunProgress* progress = nullptr);

// Starts again each stopped service that is still ours, running the package's
// file of that name or its old file. One that does not start is reported
// with a line and does not end the run: the files are in place. Progress
// (when given) is told while a start waits; a stop of the run asked for
// meanwhile aborts only once every service has been started.
void StartStoppedServices(const PackageDirectory& package,
                          const std::vector<StoppedService>& stopped,
                          RunProgress* progress = nullptr);
