// The skin subcommands of makesetup (building and previewing skin blocks).
// Like the other commands they return the exit status and throw ToolError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int RunSkin(const std::vector<std::string>& arguments);
int RunSkinDump(const std::vector<std::string>& arguments);

// Empty when bytes are a skin block that the setup can read with at least one
// image in it (every used record named, inside the block, and a PNG file);
// else what is wrong, such as "record 3 (\"check1\") lies outside the block".
std::string SkinBlockProblem(const std::vector<std::uint8_t>& bytes);
