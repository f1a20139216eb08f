// Windows services of package entries: registration with the service control
// manager (LocalSystem, demand start, errors ignored), the right of ordinary
// users to start and stop them, stopping, deletion, and their start and stop
// shortcuts in the start-menu folder. The setup starts a service only to give
// back what ran before: one it stopped to replace its files.
#pragma once

struct PackageDirectory;
class RunProgress;

enum class RegisterResult {
  Registered,  // created now
  Kept,        // it existed already and runs programPath
  Moved,       // it ran previousPath and now runs programPath
  Foreign,     // a service of that name runs another program; it stays as it is
  Failed,
};

// Registers programPath (quoted) as the service serviceName, display name
// "<name> Service", and lets everyone query, start and stop it. A service of
// that name is ours only when it runs programPath or, after the program folder
// moved, previousPath (may be null); any other stays untouched.
RegisterResult RegisterService(const char* programPath, const char* serviceName,
                               const char* previousPath = nullptr);

// Whether serviceName runs programPath: Yes, No (another program), Missing
// (no such service) or Unknown (its configuration cannot be read).
enum class ServiceOwner { Yes, No, Missing, Unknown };
ServiceOwner ServiceRuns(const char* serviceName, const char* programPath);

enum class StopResult {
  Stopped = 0,         // it ran and has stopped; its start type is now manual
  AlreadyStopped = 1,
  CannotStop = 2,      // no manager, no status, or it did not stop in time
  NotInstalled = 3,    // there is no service of that name
};

// What a stopped service's start type becomes: manual before its removal, so
// that a service whose deletion fails does not come back with the next boot;
// unchanged when it is stopped only while its files are replaced.
enum class AfterStop { ManualStart, KeepStartType };

// Sends the stop request and polls 50 times, 200 ms apart (about 10 seconds);
// once stopped, waits up to 30 seconds more for the service's process to end,
// so that its program file is no longer in use. Progress (when given) is told
// every few tens of milliseconds of these waits.
StopResult StopService(const char* serviceName, AfterStop after = AfterStop::ManualStart,
                       RunProgress* progress = nullptr);

// Starts the service and polls like the stop until it runs; true when it
// runs (also when it ran already), false when it cannot be started or stops
// again at once. Progress (when given) is told while it waits.
bool StartService(const char* serviceName, RunProgress* progress = nullptr);

// Deletes the service; true also when there is no service of that name.
bool UnregisterService(const char* serviceName);

// Stops and deletes the service when it runs programPath and, when directory
// has start-menu links, removes its start and stop shortcuts. A service that
// is gone counts as removed; one that runs another program stays. Aborts with
// "Der Dienst %s konnte nicht gestoppt werden" or "... gelöscht werden".
// Progress (when given) is told while the stop waits.
void RemoveService(const PackageDirectory& directory, const char* serviceName,
                   const char* programPath, RunProgress* progress = nullptr);

// Deletes "Start <name> Dienst.lnk" and "Stop <name> Dienst.lnk" from the
// directory's start-menu folder; a failed deletion aborts.
void RemoveServiceShortcuts(const PackageDirectory& directory, const char* serviceName);
