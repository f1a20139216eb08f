// Windows services of package entries: registration with the service control
// manager (LocalSystem, demand start, errors ignored), the right of ordinary
// users to start and stop them, stopping, deletion, and their start and stop
// shortcuts in the start-menu folder. The setup never starts a service.
#pragma once

struct PackageDirectory;

// Registers programPath (quoted) as the service serviceName, display name
// "<name> Service", and lets everyone query, start and stop it. A service of
// that name that exists already is success and stays as it is.
bool RegisterService(const char* programPath, const char* serviceName);

enum class StopResult {
  Stopped = 0,         // it ran and has stopped; its start type is now manual
  AlreadyStopped = 1,
  CannotStop = 2,      // no manager, no such service, no status, or it did not stop in time
};

// Sends the stop request and polls 50 times, 200 ms apart (about 10 seconds).
StopResult StopService(const char* serviceName);

// Deletes the service; true also when there is no service of that name.
bool UnregisterService(const char* serviceName);

// Stops and deletes the service and, when directory has start-menu links,
// removes its start and stop shortcuts. Aborts with "Der Dienst %s konnte nicht
// gestoppt werden" or "... gelöscht werden".
void RemoveService(const PackageDirectory& directory, const char* serviceName);

// Deletes "Start <name> Dienst.lnk" and "Stop <name> Dienst.lnk" from the
// directory's start-menu folder; a failed deletion aborts.
void RemoveServiceShortcuts(const PackageDirectory& directory, const char* serviceName);
