#include "system/removal_batch.h"

#include <cstring>

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t cut = path.rfind('\\');
  return path.substr(0, cut == std::string::npos ? 0 : cut);
}

// The copy's folder, then its parents from the innermost outwards; a cut at
// the third character or earlier would be a drive root and is never listed.
std::vector<std::string> FoldersToRemove(const std::string& program) {
  std::vector<std::string> folders{FolderOf(program)};
  std::string parent = folders[0];
  for (;;) {
    std::size_t cut = parent.rfind('\\');
    if (cut == std::string::npos || cut <= 2) break;
    parent.resize(cut);
    folders.push_back(parent);
  }
  return folders;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The program, then the folders to remove, each with the variable that
// carries it when it is not plain ASCII.
std::vector<BatchVariable> Paths(const char* programPath) {
  std::vector<BatchVariable> paths{{RemovalBatchProgramVariable, programPath}};
  std::vector<std::string> folders = FoldersToRemove(programPath);
  for (std::size_t i = 0; i < folders.size(); ++i)
    paths.push_back({RemovalBatchFolderVariable + std::to_string(i + 1), folders[i]});
  return paths;
}

// A path as the batch writes it: in quotes, with "%" doubled so that nothing
// expands; a path that is not plain ASCII as the reference to its variable.
std::string Quoted(const BatchVariable& path) {
  if (!IsAscii(path.value)) return "\"%" + path.name + "%\"";
  std::string text = "\"";
  for (char c : path.value) {
    text += c;
    if (c == '%') text += '%';
  }
  return text + "\"";
}

}  // namespace

std::vector<BatchVariable> RemovalBatchVariables(const char* programPath) {
  std::vector<BatchVariable> variables;
  for (BatchVariable& path : Paths(programPath))
    if (!IsAscii(path.value)) variables.push_back(std::move(path));
  return variables;
}

std::string RemovalBatchText(const char* programPath, int tries) {
  std::vector<BatchVariable> paths = Paths(programPath);
  const std::string program = Quoted(paths[0]);
  std::string text;
  text += "setlocal DisableDelayedExpansion\r\n";
  text += "set TrelvikRemoveTries=0\r\n";
  text += ":Repeat\r\n";
  text += "Del " + program + " \r\n";
  text += "if not exist " + program + " goto Removed\r\n";
  text += "set /a TrelvikRemoveTries+=1\r\n";
  text += "if %TrelvikRemoveTries% GEQ " + std::to_string(tries) + " goto Removed\r\n";
  text += "ping -n 2 127.0.0.1 >nul\r\n";
  text += "goto Repeat\r\n";
  text += ":Removed\r\n";
  for (std::size_t i = 1; i < paths.size(); ++i) text += "rmdir " + Quoted(paths[i]) + "\r\n";
  text += "start \"\" /b cmd /d /c \"ping -n 2 127.0.0.1 >nul & rmdir \"%~dp0\"\" & del \"%~f0\"";
  return text;
}
