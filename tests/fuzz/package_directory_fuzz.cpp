// The package directory reader on arbitrary program files: it must either
// accept them with every record inside the model or refuse them with its
// line, never read outside the input or write outside the model.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/log.h"
#include "package/entry_names.h"
#include "package/package_directory.h"

// A directory of 20 records may hold up to DirectorySizeBound(20) bytes (four
// associations with texts of 64 KiB each), far beyond libFuzzer's default of
// 4096 bytes per input: unless the command line says otherwise, inputs may be
// as long as that directory with its trailer and a byte before it (which
// still holds thousands of the smallest records).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  static std::string option = "-max_len=" + std::to_string(DirectorySizeBound(ClassicMaxEntries) + TrailerSize + 1);
  static std::vector<char*> arguments((*argv), (*argv) + *argc);
  arguments.insert(arguments.begin() + 1, option.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PackageDirectory directory;
  Text name;
  if (!ReadPackageDirectoryFromMemory(directory, "fuzz.exe", data, size, &name)) {
    if (directory.entryCount != 0 || directory.entries[0]) __builtin_trap();
    return 0;
  }
  // What the setup's users of the model rely on.
  if (directory.entryCount > MaxEntries || directory.associationCount > MaxAssociations) __builtin_trap();
  int records = directory.entryCount < 1 ? 1 : directory.entryCount;
  if (directory.entries.size() < std::size_t(records)) __builtin_trap();
  for (int i = 0; i < records; ++i) {
    const PackageEntry& entry = *directory.entries[i];
    if (entry.name.size() >= TextCapacity) __builtin_trap();
    if (i > 0 && EntryNameProblem(entry.name.c_str())) __builtin_trap();
    // Each lookup walks the entries: the first ones stand for all.
    if (i > 0 && i < 64 && FindEntry(directory, entry.name.c_str()) == 0) __builtin_trap();
  }
  for (int i = 0; i < directory.associationCount; ++i) {
    const FileAssociation& association = directory.associations[i];
    if (std::strlen(association.Extension()) >= TextCapacity) __builtin_trap();
    if (EntryNameProblem(association.Program())) __builtin_trap();
    if (std::strlen(association.ThirdText()) >= TextCapacity) __builtin_trap();
    if (!FindAssociation(directory, association.Extension())) __builtin_trap();
  }
  if (PackageNameProblem(name.c_str())) __builtin_trap();
  return 0;
}
