// The access list that lets ordinary users control a service. Windows-only
// (it speaks in platform handles); the rest of the program uses services.h.
#pragma once

#include <memory>

#include "base/windows_api.h"

// An ACL from SetEntriesInAclA, freed with LocalFree.
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
using OwnedAcl = std::unique_ptr<ACL, LocalFreeDeleter>;

// The rights everyone (S-1-1-0) gets on a setup's service.
inline constexpr DWORD UserControlRights =
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP;

// oldAcl (may be null) with the one entry for everyone set to
// UserControlRights, without inheritance; all other entries stay. Null when
// the list cannot be built.
OwnedAcl BuildUserControlAcl(PACL oldAcl);

// Reads the service's DACL, applies BuildUserControlAcl to it and writes it
// back. True only when every step succeeded.
bool AllowUsersToControl(SC_HANDLE service);
