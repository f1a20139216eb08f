// The skin subcommands of makesetup (building and previewing skin blocks).
#pragma once

// Runs the command named by argv[1] and returns its exit status, or -1 when
// argv[1] is not one of the skin commands.
int RunSkinCommand(int argc, char** argv);
