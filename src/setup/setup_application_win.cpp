#include "base/windows_api.h"
#include "setup/setup_application.h"

#include "files/working_folders.h"
#include "package/package_directory.h"
#include "setup/setup_context.h"
#include "toolkit/draw_surface.h"
#include "toolkit/message_loop.h"
#include "toolkit/window.h"

void StartModules() {
  // Runtime paths first: the log's file name and folder derive from them.
  InitWorkingFolders();
  // The wait set and error mode, drawing resources and fonts, then the window
  // classes: everything a window needs exists before the first one is built.
  StartMessageLoop();
  StartDrawing();
  StartWindowing();
}

void EndModules() {
  EndWindowing();
  EndDrawing();
}

bool StartSetup(SetupApplication& application) {
  application.log.OpenLogFile(TempFolder.c_str());
  // The standard allocator needs no initialisation of its own, so the memory
  // manager step cannot fail here.
  // The window object and its message list exist with the application: the
  // list keeps the lines until the window is built and shows them then.
  application.window.Construct();
  application.messageList = &application.window.messages;
  application.log.SetMessageList(application.messageList);
  application.log.SetNoticeBox(&application.notice);
  LogMessage("Setup wurde gestartet");
  try {
    PrepareSetup(application);
  } catch (const AbortException&) {
    FinishSetup(application, "Das startende Programm wurde abgebrochen");
    return false;
  }
  return true;
}

bool RunSetup(SetupApplication& application) {
  try {
    SetupWindow& window = application.window;
    if (window.host) window.host->ShowMain(window.title.c_str());
    RunMessageLoop(TimerWaitSet);
  } catch (const AbortException&) {
    FinishSetup(application, "Das laufende Programm wurde abgebrochen");
    return false;
  }
  return true;
}

void FinishSetup(SetupApplication& application, const char* message) {
  // The window's release: its controls, both directories, and the batch that
  // deletes a setup copy that removed its own installation.
  application.window.Done();
  application.log.SetMessageList(nullptr);
  application.log.SetNoticeBox(nullptr);
  application.log.LogToFile(message);
  application.log.CloseLogFile();
}

int RunProgram() {
  static SetupApplication application;
  StartModules();
  if (StartSetup(application) && RunSetup(application))
    FinishSetup(application, "Setup wurde beendet");
  EndModules();
  return 0;
}
