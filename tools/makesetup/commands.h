// makesetup's own commands. Each returns its exit status (ExitDone, or
// ExitFailed after one error line) or throws ToolError.
#pragma once

#include <string>
#include <vector>

int RunBuild(const std::vector<std::string>& arguments);
int RunList(const std::vector<std::string>& arguments);
int RunExtract(const std::vector<std::string>& arguments);

// The default compression level: libdeflate's strongest.
inline constexpr int DefaultLevel = 12;
