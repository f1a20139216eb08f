// The text of the removal batch: it deletes the running setup copy once the
// program has ended, removes the copy's folder and its empty parents, and then
// itself.
#pragma once

#include <string>

// Lines separated by CR LF, no line end after the last:
//   :Repeat
//   Del "P" 
//   if exist "P" goto Repeat
//   rmdir "F"
//   rmdir "<each parent of F, innermost first, never a drive root>"
//   del %0
// P is the program's full path, F its folder. A "%" in a path is doubled:
// the command interpreter expands "%...%" even inside quotes, which would
// make the batch delete something else.
std::string RemovalBatchText(const char* programPath);
