// What an installation checks before it writes anything: a package that
// cannot be installed whole is refused with its reason while nothing of it
// is on the disk yet, instead of aborting half-way with files already placed
// and no uninstall entry that would find them.
#pragma once

#include <cstdint>
#include <string>

#include "package/package_directory.h"

// A number of bytes as German text, with dots between groups of three digits
// ("4.294.967.295").
std::string GroupedNumber(std::uint64_t value);

// Windows only ---------------------------------------------------------------

// Every entry's path below its target folder, and the setup copy's, fits the
// platform's path limit; and each target volume has room for what the
// carried entries declare and the setup copy (setupCopySize bytes), less what
// the files they replace hold now. Failure: "Der Pfad %s ist zu lang" or "Zu
// wenig freier Speicherplatz auf %s: benötigt werden %s Bytes, frei sind %s
// Bytes" through LogErrorF (aborts).
void CheckBeforeInstalling(const PackageDirectory& package, std::uint64_t setupCopySize);
