#include "skin_commands.h"

// No skin commands yet.
int RunSkinCommand(int argc, char** argv) { return -1; }
