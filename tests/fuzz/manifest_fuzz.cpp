// makesetup's manifest reader on arbitrary text: it must either give a
// package layout that the package writer's checks accept or refuse the text
// with one line (ToolError); toml++ must neither fail its own checks silently
// nor reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "manifest.h"
#include "package/entry_names.h"
#include "tool_log.h"

namespace {

// A packed folder holds these files, whatever it is: the reader's rules are
// fuzzed, not the machine's file system, and each pattern is still matched.
std::vector<std::string> FixedFolder(const std::string&, const FolderSelection& selection) {
  std::vector<std::string> files;
  for (const char* name : {"a.txt", "bin/Tool.exe", "docs/sub/x.html", "CON.txt", "A.TXT"}) {
    bool chosen = selection.include.empty();
    for (const std::string& pattern : selection.include) chosen = chosen || MatchesPattern(pattern, name);
    for (const std::string& pattern : selection.exclude) chosen = chosen && !MatchesPattern(pattern, name);
    if (chosen) files.push_back(name);
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ToolLog log;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Manifest manifest = ReadManifestText("/fuzz/m.toml", text, FixedFolder);
    const PackageLayout& layout = manifest.layout;
    if (PackageNameProblem(layout.name.c_str()) || layout.name.size() >= TextCapacity) std::abort();
    if (manifest.files.size() != layout.files.size()) std::abort();
    for (const PackageFile& file : layout.files)
      if (EntryNameProblem(file.name.c_str()) || file.name.size() >= TextCapacity) std::abort();
  } catch (const ToolError& error) {
    if (error.text.empty()) std::abort();
  }
  return 0;
}
