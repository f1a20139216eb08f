// The program's spine: start-up, the run and shutdown of the setup.
#pragma once

#include "controls/message_boxes.h"
#include "files/setup_log.h"
#include "setup/setup_window.h"

// The one program-wide application object.
struct SetupApplication {
  SetupLog log;
  // What the log's notice operation shows.
  NoticeBox notice;
  // The message list that receives log lines; set once the window object
  // exists.
  LineSink* messageList = nullptr;
  SetupWindow window;
};

// Start-up steps: log folder, log file, the window object, "Setup wurde
// gestartet", then PrepareSetup inside the abort handler. Returns false when
// start-up failed; it has then already finished the setup with "Das startende
// Programm wurde abgebrochen".
bool StartSetup(SetupApplication& application);
// Shows the setup window and runs the message loop; false when an abort
// escaped the loop (the setup is then already finished).
bool RunSetup(SetupApplication& application);
void FinishSetup(SetupApplication& application, const char* message);

// Reads the package and chooses the mode; aborts when the package is invalid.
void PrepareSetup(SetupApplication& application);

// Module initialisation in dependency order, and finalisation in reverse.
void StartModules();
void EndModules();

// The whole program: modules, StartSetup, RunSetup, FinishSetup. Always 0.
int RunProgram();
