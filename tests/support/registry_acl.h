// Registry faults for tests, made through the platform's own access checks:
// a key whose access list lets everyone only read it cannot be opened for
// writing, by the setup or anyone else, until the list is opened up again.
#pragma once

#include "base/windows_api.h"

// Limits the key to reading (it must exist). True when the list was set.
bool RestrictKeyToReading(HKEY root, const char* path);
// Gives everyone full access again, so that the key can be changed and deleted.
void OpenKeyToEveryone(HKEY root, const char* path);
