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

// The name of the batch file.
inline constexpr const char* RemovalBatchName = "_uninst.bat";

#ifdef _WIN32
#include "base/text.h"

// The access list of the batch folder in security-descriptor text: only the
// system and the administrators, nothing inherited from the temp folder, so an
// unelevated process of the same user cannot replace the batch between the
// moment it is written and the moment the elevated shell runs it.
inline constexpr const char* BatchFolderSecurity = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Creates a new folder with an unpredictable name under the Windows temp
// folder, with the access list above; a name that already exists is never
// reused. Returns false when no folder could be made.
bool CreateBatchFolder(Text& folder);

// Writes the removal batch for the running program into a new batch folder
// and starts it hidden through the shell; batchPath receives the batch's path.
// Failures are not reported (the program is ending and the copy simply
// stays); the result tells whether the batch was started.
bool WriteRemovalBatch(const char* programPath, Text* batchPath = nullptr);
#endif
