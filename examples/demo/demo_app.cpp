// The demo program: a viewer for .demo files. Started with a file (as the
// file association does), it shows the file's text; without one it greets.
#include <windows.h>

#include <cstring>

namespace {

// The first argument of the command line, without quotes; empty when none.
void FirstArgument(const char* commandLine, char* argument, std::size_t capacity) {
  argument[0] = 0;
  if (!commandLine) return;
  while (*commandLine == ' ') ++commandLine;
  char end = ' ';
  if (*commandLine == '"') {
    end = '"';
    ++commandLine;
  }
  std::size_t length = 0;
  while (commandLine[length] && commandLine[length] != end && length + 1 < capacity) ++length;
  std::memcpy(argument, commandLine, length);
  argument[length] = 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  char path[MAX_PATH + 1];
  FirstArgument(commandLine, path, sizeof path);
  if (path[0] == 0) {
    MessageBoxA(nullptr, "Das Demo-Programm ist installiert. Öffnen Sie eine .demo-Datei.",
                "Demo-Betrachter", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    MessageBoxA(nullptr, path, "Datei kann nicht geöffnet werden", MB_OK | MB_ICONERROR);
    return 1;
  }
  // A message box shows a few screens of text; that is all a .demo file holds.
  static char text[8193];
  DWORD got = 0;
  BOOL read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  text[read ? got : 0] = 0;
  MessageBoxA(nullptr, text, path, MB_OK);
  return 0;
}
