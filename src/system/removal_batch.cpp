#include "system/removal_batch.h"

#include <cstring>

namespace {

std::string Quoted(const std::string& path) {
  std::string text = "\"";
  for (char c : path) {
    text += c;
    if (c == '%') text += '%';
  }
  return text + "\"";
}

}  // namespace

std::string RemovalBatchText(const char* programPath) {
  std::string program = programPath;
  std::string folder = program.substr(0, program.rfind('\\') == std::string::npos
                                             ? 0
                                             : program.rfind('\\'));
  std::string text;
  text += ":Repeat\r\n";
  text += "Del " + Quoted(program) + " \r\n";
  text += "if exist " + Quoted(program) + " goto Repeat\r\n";
  text += "rmdir " + Quoted(folder) + "\r\n";
  // Parents from the innermost outwards; a cut at the third character or
  // earlier would be a drive root and is never removed.
  std::string parent = folder;
  for (;;) {
    std::size_t cut = parent.rfind('\\');
    if (cut == std::string::npos || cut <= 2) break;
    parent.resize(cut);
    text += "rmdir " + Quoted(parent) + "\r\n";
  }
  text += "del %0";
  return text;
}
