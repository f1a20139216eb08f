// The setup window: the program's one main window. A fixed-size dialog with
// the header picture, the program and data folder fields with their "Suchen"
// buttons, the option check boxes, up to four association boxes, the message
// list that shows the log, and the buttons "Entfernen", the main button and
// "Schliessen". The window turns its controls into the run's options and
// starts the installation and removal runs from its buttons.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "controls/dialog.h"
#include "controls/directory_chooser.h"
#include "controls/message_list.h"
#include "controls/progress_bar.h"
#include "package/run_progress.h"
#include "setup/run_choices.h"
#include "toolkit/message_loop.h"

struct ModeDecision;

// Identifiers of the window's controls.
enum SetupControl : std::uint16_t {
  SetupWindowId = 5400,
  MessageListId = 5405,
  ProgramFolderId = 5410,
  DesktopLinksId = 5415,
  StartMenuLinksId = 5420,
  AllUsersId = 5425,
  FirstAssociationId = 5430,
  AssociationLabelId = 5435,
  AddToPathId = 5440,
  DataFolderId = 5445,
  DataFolderLabelId = 5450,
  KeepDataId = 5455,
  MainButtonId = 5505,
  ProgramSearchId = 5510,
  RemoveButtonId = 5515,
  DataSearchId = 5520,
  CloseButtonId = 1710,
  CloseCommandId = 1715,
  ChooserAnswerId = 1805,
  ClearMessagesId = 1010,
  ProgressBarId = 5530,
  InterruptRunId = 1720,  // the answer to "stop the run?"
};

inline constexpr int SetupTemplateCount = 23;
extern const DialogRecord SetupWindowTemplate[SetupTemplateCount];

class SetupWindow : public Dialog {
 public:
  // Exists with the window object, so that it keeps the lines logged before
  // the window is built.
  MessageList messages;
  Text title;
  // Built once with the window, hidden; shown for each "Suchen".
  DirectoryChooser chooser;
  // The running program's file: what the installation run reads.
  const char* exePath = nullptr;
  bool built = false;

  // Bytes done of a run, and the file it works on; below the options, left
  // of the buttons. An installation writes the package's files and the
  // setup copy; a removal counts the installed files' sizes as it removes
  // them.
  ProgressBar progress;
  enum class RunKind { Installation, Removal };
  // While a run works, the window is served between the pieces it does and
  // during its waits: it repaints and answers, its controls are disabled,
  // and closing it asks before it stops the run.
  class RunWatch : public RunProgress {
   public:
    SetupWindow* window = nullptr;
    RunKind kind = RunKind::Installation;
    bool running = false;
    bool stopRequested = false;  // the user agreed to stop the run
    bool closeAfterRun = false;  // ... and to close the window then
    HeldQuit quit;               // a quit message that came during the run
    std::uint64_t lastServed = 0;  // tick count of the last time the window was served
    static constexpr std::uint64_t ServeIntervalMilliseconds = 10;
    void FileStarted(const char* name) override;
    void Advanced(std::uint64_t bytes) override;
    void Waiting() override;
    void During(void (*call)(void* context), void* context) override;
  };
  RunWatch watch;

  // The window object's construction: no window yet, the list only stores.
  void Construct();

  void Done() override;
  void Command(int code, int source) override;
  void Close() override;
  View* CustomControl(const DialogRecord& record) override;
};

// Opens the skin of exePath (the package's first entry), starts the controls,
// builds the window from its template, centres it on the screen and sets the
// title to the package name + " Installation". The folder chooser is built
// when it first opens.
void BuildSetupWindow(SetupWindow& window, const char* exePath);
// Puts the start-up's mode decision into the controls: options, folders,
// association choices, the main button's text and what is enabled; hides the
// data folder group when no data folder applies and lays out the
// association boxes.
void ApplyModeDecision(SetupWindow& window, const ModeDecision& decision);
// The controls as the user left them. Reading a folder text too long for its
// field tells the user ("Text ist zu lang"), which is why the window is not
// constant here.
RunChoices ReadChoices(SetupWindow& window);
// ApplyChoices(Context, ReadChoices(window)): what the main button does
// before the installation run. False, with nothing applied, when a folder
// the run needs was refused: the run must not start then.
bool ReadOptions(SetupWindow& window);
// Labels the association boxes with the package's extensions and hides the
// unused ones; without associations the group goes and the window shrinks.
void LayoutAssociations(SetupWindow& window);
// Hides the data folder group and the keep-data box; the window shrinks.
void HideDataFolderGroup(SetupWindow& window);
