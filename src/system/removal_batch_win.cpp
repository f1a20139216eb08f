#include "base/windows_api.h"
#include "system/removal_batch.h"

#include "base/system_library.h"

#include <sddl.h>
#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

// Owns a security descriptor allocated by the platform with LocalAlloc.
class LocalSecurityDescriptor {
 public:
  LocalSecurityDescriptor() {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(BatchFolderSecurity, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
      descriptor = nullptr;
  }
  ~LocalSecurityDescriptor() {
    if (descriptor) LocalFree(descriptor);
  }
  LocalSecurityDescriptor(const LocalSecurityDescriptor&) = delete;
  LocalSecurityDescriptor& operator=(const LocalSecurityDescriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return descriptor; }

 private:
  PSECURITY_DESCRIPTOR descriptor = nullptr;
};

// 64 random bits from the system's generator (RtlGenRandom, exported by
// advapi32 as SystemFunction036).
bool RandomBits(unsigned long long* value) {
  using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
  HMODULE advapi = LoadSystemLibrary("advapi32.dll");
  auto generate = advapi ? reinterpret_cast<GenRandom>(reinterpret_cast<void*>(
                               GetProcAddress(advapi, "SystemFunction036")))
                         : nullptr;
  return generate && generate(value, sizeof *value);
}

}  // namespace

bool CreateBatchFolder(Text& folder) {
  char windows[MAX_PATH + 1] = "";
  UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return false;
  LocalSecurityDescriptor security;
  if (!security.get()) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security.get(), FALSE};
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned long long bits;
    if (!RandomBits(&bits)) return false;
    char name[32] = "\\Temp\\_setup_";
    PutNumber(name + std::strlen(name), bits, 16, 16);
    if (!folder.Set(windows) || !folder.Append(name)) return false;
    if (CreateDirectoryA(folder.c_str(), &attributes)) return true;
    // An existing name may belong to someone else: never reuse it, draw again.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool WriteRemovalBatch(const char* programPath, Text* batchPath, int tries) {
  Text folder;
  if (!CreateBatchFolder(folder)) return false;
  Text batch = folder;
  if (!batch.Append("\\") || !batch.Append(RemovalBatchName)) return false;
  std::string text = RemovalBatchText(programPath, tries);
  // CREATE_NEW: the folder is new, so the file cannot exist; anything else is
  // somebody else's doing and the batch is not written.
  HANDLE file = CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != text.size()) return false;
  if (batchPath) *batchPath = batch;
  for (const BatchVariable& variable : RemovalBatchVariables(programPath))
    if (!SetEnvironmentVariableA(variable.name.c_str(), variable.value.c_str())) return false;
  // The batch removes its own folder at the end, so it runs in the parent.
  Text parent = folder;
  if (char* cut = std::strrchr(parent.data(), '\\')) *cut = 0;
  // Values above 32 mean the shell started it.
  return reinterpret_cast<INT_PTR>(
             ShellExecuteA(nullptr, "open", batch.c_str(), nullptr, parent.c_str(), SW_HIDE)) > 32;
}
