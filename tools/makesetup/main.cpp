// makesetup: builds a setup program from a manifest, lists and extracts one,
// and builds and checks skin blocks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "files/log.h"
#include "skin_commands.h"
#include "tool_log.h"

namespace {

const char Usage[] =
    "usage:\n"
    "  makesetup build MANIFEST.toml -o OUT.exe [--level N] [--stub SETUP.exe]\n"
    "  makesetup list SETUP.exe\n"
    "  makesetup extract SETUP.exe DIR\n"
    "  makesetup skin DIR -o skin.bin\n"
    "  makesetup skin-dump skin.bin DIR\n"
    "build: packs the files of the manifest behind the setup stub (level 1..12, default 12).\n"
    "list: prints the package directory of an installer.\n"
    "extract: unpacks an installer's files to DIR/program, DIR/data and DIR/skin.bin.\n"
    "skin: packs a folder of PNG images into a skin block, one record per file.\n"
    "skin-dump: decodes every image of a skin block into DIR as the setup draws it.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Usage, stderr);
    return 1;
  }
  std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  std::vector<std::string> arguments(argv + 2, argv + argc);
  ToolLog log;
  try {
    if (command == "build") return RunBuild(arguments);
    if (command == "list") return RunList(arguments);
    if (command == "extract") return RunExtract(arguments);
    if (command == "skin") return RunSkin(arguments);
    if (command == "skin-dump") return RunSkinDump(arguments);
    Fail("unknown command \"" + command + "\" (try makesetup --help)");
  } catch (const ToolError& error) {
    PrintError(error.text);
  } catch (const AbortException&) {
    // The log has printed the reason.
  } catch (const std::bad_alloc&) {
    PrintError("out of memory");
  } catch (const std::exception& error) {
    PrintError(error.what());
  }
  return 1;
}
