/*
 * Replaces a registry key's whole access list with a single entry for everyone; the two public
 * functions differ only in the rights they pass to the shared helper. The key has to exist, since
 * it is opened and not created.
 */
#include "support/registry_acl.h"

#include <aclapi.h>

namespace {

bool SetEveryone(HKEY root, const char* path, DWORD access) {
  HKEY key;
  // The owner may always read and change the access list itself.
  if (RegOpenKeyExA(root, path, 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS) return false;
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = access;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  entry.Trustee.ptstrName = const_cast<char*>("EVERYONE");
  PACL list = nullptr;
  // Without an old list to merge, the new list holds this entry alone. The protected flag keeps
  // the parent key's entries from being inherited back into it.
  bool set = SetEntriesInAclA(1, &entry, nullptr, &list) == ERROR_SUCCESS &&
             SetSecurityInfo(key, SE_REGISTRY_KEY,
                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
  if (list) LocalFree(list);
  RegCloseKey(key);
  return set;
}

}  // namespace

bool RestrictKeyToReading(HKEY root, const char* path) { return SetEveryone(root, path, KEY_READ); }

void OpenKeyToEveryone(HKEY root, const char* path) { SetEveryone(root, path, KEY_ALL_ACCESS); }
