// The text of the removal batch: it deletes the running setup copy once the
// program has ended, removes the copy's folder and its empty parents, and then
// itself.
#pragma once

#include <string>
#include <vector>

// The command interpreter reads a batch file in the console's OEM code page,
// in which the setup's ANSI bytes of a name such as "Büro" are other letters.
// A path that is not plain ASCII therefore reaches the batch through an
// environment variable that the setup sets for the batch's process: values
// arrive as the platform's wide text, and Windows does not expand them again.
// A plain ASCII path is written into the text, with "%" doubled (the
// interpreter expands "%...%" even inside quotes). The batch turns delayed
// expansion off, so that "!" in a name stays what it is.
struct BatchVariable {
  std::string name;
  std::string value;
};
inline constexpr const char* RemovalBatchProgramVariable = "TrelvikRemoveProgram";
inline constexpr const char* RemovalBatchFolderVariable = "TrelvikRemoveFolder";

// How often the batch tries to delete the program: a try about every second,
// so that a copy that can never be deleted does not keep the interpreter
// spinning until the machine restarts.
inline constexpr int RemovalBatchTries = 60;

// Lines separated by CR LF, no line end after the last, plain ASCII:
//   setlocal DisableDelayedExpansion
//   set TrelvikRemoveTries=0
//   :Repeat
//   Del P 
//   if not exist P goto Removed
//   set /a TrelvikRemoveTries+=1
//   if %TrelvikRemoveTries% GEQ <tries> goto Removed
//   ping -n 2 127.0.0.1 >nul          (about a second)
//   goto Repeat
//   :Removed
//   rmdir F1
//   rmdir F2, F3, ...   (each parent of F1, innermost first, never a drive root)
//   start "" /b cmd /d /c "ping -n 2 127.0.0.1 >nul & rmdir "%~dp0"" & del "%~f0"
// P is the program's full path, F1 its folder; each is "the path" or, when it
// is not plain ASCII, "%TrelvikRemoveProgram%", "%TrelvikRemoveFolder1%", ...
// The last line deletes the batch (the interpreter reads no further line
// from a deleted batch) and leaves its own folder to a second interpreter
// that removes it a second later, once the batch file is closed and gone.
std::string RemovalBatchText(const char* programPath, int tries = RemovalBatchTries);
// The variables that the batch of programPath refers to, with their values.
std::vector<BatchVariable> RemovalBatchVariables(const char* programPath);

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

// Writes the removal batch for the running program into a new batch folder,
// sets its variables in this process's environment (the batch inherits them)
// and starts it hidden through the shell in the folder's parent (a folder that
// is some process's current folder cannot be removed); batchPath receives the
// batch's path.
// Failures are not reported (the program is ending and the copy simply
// stays); the result tells whether the batch was started.
bool WriteRemovalBatch(const char* programPath, Text* batchPath = nullptr,
                       int tries = RemovalBatchTries);
#endif
