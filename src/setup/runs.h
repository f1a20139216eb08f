// The installation and uninstallation runs: what the setup window's buttons
// start. Each step logs through the setup log; the first failing step ends
// the run, which then reports "... wurde abgebrochen." in the notice box.
// Nothing done before the failing step is undone, and the installed state
// records what was done, so pressing the same button again finishes the job.
#pragma once

struct PackageDirectory;
struct SetupContext;
class RunProgress;

// Installs the context's package from sourcePath (the running program) with
// the options and folders chosen in the context. True when every step ran.
bool InstallRun(SetupContext& context, const char* sourcePath);

// Removes everything that installed records; removalPending is set when the
// running program is the setup copy and has to be deleted after it ends.
// Progress (when given) is told of every entry removed and of the waits.
bool UninstallRun(PackageDirectory& installed, bool keepData, bool& removalPending,
                  RunProgress* progress = nullptr);
