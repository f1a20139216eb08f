// Helpers for Windows tests: processes, files and the user's temporary folder,
// all through the platform itself.
#pragma once

#include <string>
#include <vector>

// The user's temporary folder without its trailing backslash.
std::string UserTempFolder();
// Runs program with the command-line tail arguments, waits, returns its exit
// code (or -1 when it could not be started or did not end within the limit).
int RunAndWait(const std::string& program, const std::string& arguments,
               unsigned timeoutMilliseconds = 120000);
std::string ReadWholeFile(const std::string& path);
// The lines of a file with CR LF line ends, without the line ends.
std::vector<std::string> ReadLines(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// A name unique to this process, for files and keys that tests create.
std::string UniqueName(const std::string& stem);
