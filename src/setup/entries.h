// Installing, reconciling and removing package entries. An installation run
// reconciles first (files the new package no longer carries go, data files
// follow a moved data folder, shortcuts and services whose settings changed
// are taken down), then unpacks every package file with its recorded time
// stamp, registers it as a service when it is one and gives it its shortcuts.
// The installed state is brought up to date entry by entry, so after an abort
// it still describes what is on disk.
#pragma once

struct PackageDirectory;
struct PackageEntry;
struct SetupContext;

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
