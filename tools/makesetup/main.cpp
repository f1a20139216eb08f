// makesetup: builds a setup program from a manifest, lists and extracts one,
// and builds and checks skin blocks.
//
// Exit status: 0 done, 1 the command failed (one error line says why),
// 2 the command line is wrong (the error line and the command's usage).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "files/log.h"
#include "skin_commands.h"
#include "tool_log.h"

namespace {

// One row of the command table. The usage and help texts are printed as they stand, so help must
// end with its own line break.
struct Command {
  const char* name;
  const char* usage;  // the arguments after "makesetup NAME"
  const char* help;   // what it does, and its options
  int (*run)(const std::vector<std::string>& arguments);
};

// Declared ahead because the table points to RunHelp, while RunHelp searches the table through
// Find.
int RunHelp(const std::vector<std::string>& arguments);

const Command Commands[] = {
    {"build", "MANIFEST.toml -o OUT.exe [--level N] [-j N] [--stub SETUP.exe] [--sign]",
     "Packs the files of the manifest behind the setup stub into one installer.\n"
     "  -o, --output OUT.exe  the installer to write (replaced only when complete)\n"
     "  --level N             compression level, 1 (fastest) to 12 (smallest, the default)\n"
     "  -j, --jobs N          compress on at most N threads (default: one per core); the\n"
     "                        installer is the same with any number\n"
     "  --stub SETUP.exe      the setup program to put in front of the package; before\n"
     "                        the manifest's \"stub\" and the installed stub\n"
     "  --sign                signs the installer with Authenticode before it is put in\n"
     "                        place, as the manifest's [sign] table says, then reads it back\n"
     "  --sign-program P      the signer (default osslsigncode, or one taking its arguments)\n"
     "  --sign-pkcs12 F, --sign-certificate F, --sign-key F\n"
     "                        the key: a PKCS#12 file, or a certificate and its key\n"
     "  --sign-password-env V the environment variable that holds the key's password\n"
     "  --sign-timestamp-url U  a time-stamp server\n"
     "On a terminal it shows the progress of inputs that take longer than a second.\n",
     RunBuild},
    {"list", "[--tree] SETUP.exe",
     "Prints the package directory of an installer as the setup reads it.\n"
     "  --tree                the files as a tree of folders, one line a folder with\n"
     "                        its files, bytes and packed bytes, subfolders included\n",
     RunList},
    {"extract", "SETUP.exe DIR",
     "Unpacks an installer with the setup's own reader and decoder: program-folder\n"
     "files to DIR/program, data-folder files to DIR/data, the skin block to\n"
     "DIR/skin.bin.\n",
     RunExtract},
    {"skin", "DIR -o SKIN.bin",
     "Packs a folder of PNG images into a skin block, one record per file.\n", RunSkin},
    {"skin-dump", "SKIN.bin DIR",
     "Decodes every image of a skin block into DIR as the setup draws it.\n", RunSkinDump},
    {"help", "[COMMAND]", "Shows what a command does and its options.\n", RunHelp},
};

// Names must match exactly, including case. The pointer leads into the constant table and stays
// valid for the whole run; null means there is no such command.
const Command* Find(const std::string& name) {
  for (const Command& command : Commands)
    if (name == command.name) return &command;
  return nullptr;
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was empty.
void PrintOverview(std::FILE* out) {
  std::fputs("usage:\n", out);
  for (const Command& command : Commands)
    std::fprintf(out, "  makesetup %s %s\n", command.name, command.usage);
  std::fputs("  makesetup --version\n"
             "Run \"makesetup help COMMAND\" or \"makesetup COMMAND --help\" for a command's "
             "options.\n",
             out);
}

void PrintHelp(const Command& command) {
  std::printf("usage: makesetup %s %s\n%s", command.name, command.usage, command.help);
}

int RunHelp(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    PrintOverview(stdout);
    return ExitDone;
  }
  // A usage failure thrown here reaches main like one from another command, and main then prints
  // the usage line of help itself.
  if (arguments.size() > 1) FailUsage("help takes one command name");
  const Command* command = Find(arguments[0]);
  if (!command) FailUsage("unknown command \"" + arguments[0] + "\"");
  PrintHelp(*command);
  return ExitDone;
}

// Looks at every position, so "build app.toml --help" shows the help of build instead of starting
// it.
bool AsksForHelp(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "--help" || argument == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Covers an argc of 0 as well, so argv[1] can be read below.
  if (argc < 2) {
    PrintOverview(stderr);
    return ExitUsage;
  }
  std::string name = argv[1];
  if (name == "-h" || name == "--help") {
    PrintOverview(stdout);
    return ExitDone;
  }
  if (name == "-V" || name == "--version") {
    std::printf("makesetup %s\n", MAKESETUP_VERSION);
    return ExitDone;
  }
  // With argc at 2 both pointers are equal and the vector is empty; each command decides for
  // itself whether that is acceptable.
  std::vector<std::string> arguments(argv + 2, argv + argc);
  const Command* command = Find(name);
  if (!command) {
    PrintError("unknown command \"" + name + "\" (see makesetup --help)");
    return ExitUsage;
  }
  // Asked before the command runs, so help works even when required arguments are missing.
  if (AsksForHelp(arguments)) {
    PrintHelp(*command);
    return ExitDone;
  }
  // Created before the try block so that it is still alive while a command runs and while the
  // handlers below are at work.
  ToolLog log;
  try {
    // The command's own status is passed on, so a command can also fail without throwing, as
    // RunList does when it finds a damaged entry.
    return command->run(arguments);
  } catch (const ToolError& error) {
    PrintError(error.text);
    // Only a usage error returns 2 and repeats the usage line. Other tool errors drop out of the
    // handler to the common return of 1.
    if (error.usage) {
      std::fprintf(stderr, "usage: makesetup %s %s\n", command->name, command->usage);
      return ExitUsage;
    }
  } catch (const AbortException&) {
    // The log has printed the reason.
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, which is the base class of
    // bad_alloc and would take it first.
    PrintError("out of memory");
  } catch (const std::exception& error) {
    PrintError(error.what());
  }
  // Reached only from handlers that did not return a status themselves.
  return ExitFailed;
}
