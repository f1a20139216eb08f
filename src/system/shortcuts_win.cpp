// CreateShellLink through the shell's link object (IShellLinkA for the
// settings, IPersistFile to save it).
#include "base/windows_api.h"

#include <shlobj.h>

#include "system/shortcuts.h"

namespace {

// Owns one COM interface pointer; Release on destruction.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (pointer) pointer->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* operator->() const { return pointer; }
  Interface* get() const { return pointer; }
  void** out() { return reinterpret_cast<void**>(&pointer); }

 private:
  Interface* pointer = nullptr;
};

}  // namespace

bool CreateShellLink(const char* target, const char* linkPath, const char* iconFile,
                     const char* arguments, int iconIndex) {
  ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.out())))
    return false;
  if (FAILED(link->SetPath(target))) return false;

  // The working folder and the arguments are conveniences: when one cannot be
  // set the shortcut is still saved, only without the later settings.
  Text folder;
  bool settingsMade = LinkWorkingFolder(target, folder) &&
                      SUCCEEDED(link->SetWorkingDirectory(folder.c_str()));
  if (settingsMade && arguments) settingsMade = SUCCEEDED(link->SetArguments(arguments));

  if (settingsMade && iconFile && iconFile[0]) {
    // The icon is stored by its 8.3 path, which the shell resolves also where
    // the long name holds characters of another code page.
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(iconFile, shortPath, sizeof shortPath);
    if (length == 0 || length >= sizeof shortPath) return false;
    link->SetIconLocation(shortPath, iconIndex);
  }

  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
  wchar_t widePath[TextCapacity];
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, linkPath, -1, widePath,
                          int(TextCapacity)) == 0)
    return false;
  return file->Save(widePath, TRUE) == S_OK;
}
