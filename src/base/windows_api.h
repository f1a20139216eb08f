// The one way Windows modules include the platform headers.
//
// <windows.h> maps names such as DeleteFile to DeleteFileA/W with macros. The
// program has operations of its own with some of those names, so the macros
// are removed here; platform calls are always written with their explicit
// ANSI name (DeleteFileA, CreateFileA, ...).
#pragma once

#include <windows.h>

#undef DeleteFile
#undef CreateFolder
#undef RemoveFolder
#undef CopyFile
#undef MoveFile
#undef GetObject
#undef LoadImage
#undef DrawText
#undef TextOut
#undef CreateWindow
#undef GetMessage
#undef PostMessage
#undef SendMessage
#undef CreateFont
#undef FindFirst
#undef FindNext
#undef RegisterService
#undef StartService
#undef ShowMessage
#undef SetWindowText
#undef GetWindowText
#undef DrawFrame
#undef CreateService
#undef OpenService
#undef Yield
