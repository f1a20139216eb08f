#include "base/windows_api.h"
#include "setup/setup_application.h"

#include "files/working_folders.h"
#include "package/package_directory.h"
#include "setup/setup_context.h"
#include "system/removal_batch.h"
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
  application.log.SetMessageList(application.messageList);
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
    // The setup window and the message loop take their place here.
  } catch (const AbortException&) {
    FinishSetup(application, "Das laufende Programm wurde abgebrochen");
    return false;
  }
  return true;
}

void FinishSetup(SetupApplication& application, const char* message) {
  // What the setup window's release does: both directories go, and a setup
  // copy that removed its own installation leaves the batch that deletes it.
  ReleasePackageDirectory(Context.package);
  ReleasePackageDirectory(Context.installed);
  if (Context.removalPending) {
    Context.removalPending = false;
    WriteRemovalBatch(ExePath.c_str());
  }
  application.log.SetMessageList(nullptr);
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
