// The skin subcommands of makesetup (building and previewing skin blocks).
// Like the other commands they return the exit status and throw ToolError.
#pragma once

#include <string>
#include <vector>

int RunSkin(const std::vector<std::string>& arguments);
int RunSkinDump(const std::vector<std::string>& arguments);
