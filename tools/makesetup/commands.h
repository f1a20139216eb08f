// makesetup's own commands. Each returns the exit status: 0 done, 1 failed
// (one error line has then been printed).
#pragma once

#include <string>
#include <vector>

int RunBuild(const std::vector<std::string>& arguments);
int RunList(const std::vector<std::string>& arguments);
int RunExtract(const std::vector<std::string>& arguments);

// The default compression level: libdeflate's strongest.
inline constexpr int DefaultLevel = 12;
