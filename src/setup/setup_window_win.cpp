#include "setup/setup_window.h"

#include <iterator>

#include "base/windows_api.h"
#include "controls/controls.h"
#include "controls/message_boxes.h"
#include "files/log.h"
#include "files/paths.h"
#include "files/working_folders.h"
#include "images/skin_image_table.h"
#include "package/package_directory.h"
#include "setup/entries.h"
#include "setup/runs.h"
#include "setup/setup_context.h"
#include "setup/setup_modes.h"
#include "system/removal_batch.h"
#include "system/setup_copy.h"
#include "system/uninstall_entry.h"
#include "system/target_folders.h"
#include "toolkit/draw_surface.h"
#include "toolkit/message_loop.h"

// Coordinates are pixels of the client area; the first record is the window.
const DialogRecord SetupWindowTemplate[SetupTemplateCount] = {
    {SetupWindowId, 0, 0, 10, 10, 500, 440, ""},
    {0, CaptionBarKind, 4, 0, 0, 500, 20, ""},
    {0, ImageKind, 0, 0, 20, 500, 70, "insthead"},
    {0, LabelKind, 0, 8, 96, 228, 17, "Installiere Programme im folgenden Verzeichnis"},
    {ProgramFolderId, EditFieldKind, 1, 8, 116, 416, 17, ""},
    {ProgramSearchId, PushButtonKind, 0, 432, 113, 60, 22, "Suchen"},
    {DataFolderLabelId, LabelKind, 0, 8, 140, 239, 17, "Installiere Daten im folgenden Verzeichnis"},
    {DataFolderId, EditFieldKind, 1, 8, 160, 416, 17, ""},
    {DataSearchId, PushButtonKind, 0, 432, 157, 60, 22, "Suchen"},
    {StartMenuLinksId, CheckBoxKind, 0, 8, 184, 204, 15, "Erlaube Start Menü Verknüpfungen"},
    {DesktopLinksId, CheckBoxKind, 0, 220, 184, 228, 15, "Erlaube Desktop Verknüpfungen"},
    {AllUsersId, CheckBoxKind, 0, 8, 204, 204, 15, "Für alle Benutzer auf dieser Maschine"},
    {AddToPathId, CheckBoxKind, 0, 220, 204, 228, 15, "Programm Verzeichnis zu PATH hinzufügen"},
    {KeepDataId, CheckBoxKind, 0, 8, 224, 204, 15, "Daten nicht löschen/überschreiben"},
    {AssociationLabelId, LabelKind, 0, 8, 252, 144, 17, "Erstelle Dateiverknüpfungen"},
    {FirstAssociationId, CheckBoxKind, 0, 8, 272, 60, 15, ""},
    {FirstAssociationId + 1, CheckBoxKind, 0, 72, 272, 60, 15, ""},
    {FirstAssociationId + 2, CheckBoxKind, 0, 136, 272, 60, 15, ""},
    {FirstAssociationId + 3, CheckBoxKind, 0, 200, 272, 60, 15, ""},
    {MessageListId, CustomKind, 12, 8, 296, 484, 104, ""},
    {RemoveButtonId, PushButtonKind, 0, 180, 408, 88, 24, "Entfernen"},
    {MainButtonId, PushButtonKind, 0, 292, 408, 88, 24, "Installieren"},
    {CloseButtonId, PushButtonKind, 0, 404, 408, 88, 24, "Schliessen"},
};

namespace {

// The context menu of the message list; the text after the tab is the
// shortcut column.
const MenuItem MessageMenu[] = {
    {MenuEntry, "Alles markieren\tCtrl+A", 1745, 0, 0, "selectallbmp"},
    {MenuEntry, "Markierung aufheben", 1750, 0, 0, "unselectall"},
    {MenuEntry, "Kopiere ausgewählten Text", 1735, 0, 0, "copybmp"},
    {MenuEntry, "Mitteilungen löschen", ClearMessagesId, 0, 0, "deletebmp"},
    {MenuEnd},
};

// The window's groups of controls, top to bottom, by identifier: what hides
// and what moves up when a group goes.
constexpr std::uint16_t DataFolderGroup[] = {DataFolderLabelId, DataFolderId, DataSearchId};
constexpr std::uint16_t OptionBoxes[] = {StartMenuLinksId, DesktopLinksId, AllUsersId, AddToPathId,
                                         KeepDataId};
constexpr std::uint16_t AssociationGroup[] = {AssociationLabelId, FirstAssociationId,
                                              FirstAssociationId + 1, FirstAssociationId + 2,
                                              FirstAssociationId + 3};
constexpr std::uint16_t BottomControls[] = {MessageListId, RemoveButtonId, MainButtonId,
                                            CloseButtonId, ProgressBarId};

// The window's own control with identifier id, or nil.
View* ChildById(SetupWindow& window, std::uint16_t id) {
  for (View* child : window.children)
    if (child->id == id) return child;
  return nullptr;
}

template <std::size_t N>
void HideControls(SetupWindow& window, const std::uint16_t (&ids)[N]) {
  for (std::uint16_t id : ids)
    if (View* view = ChildById(window, id)) view->SetVisible(false);
}

template <std::size_t N>
void ShiftControlsUp(SetupWindow& window, const std::uint16_t (&ids)[N], int dy) {
  for (std::uint16_t id : ids)
    if (View* view = ChildById(window, id)) view->Shift(0, -dy);
}

bool Checked(SetupWindow& window, std::uint16_t id) { return GetValueById(window, id) == 1; }

void Enable(SetupWindow& window, std::uint16_t id, bool flag) { EnableById(window, id, flag); }

// The window is fixed in size and not on screen yet when it shrinks, so the
// new size only has to be recorded: the platform window is created with it.
void ShrinkClientHeight(SetupWindow& window, int dy) {
  window.height = std::int16_t(window.height - dy);
  if (ViewHost* host = window.host) {
    host->height = std::int16_t(host->height - dy);
    host->minHeight = host->height;
    if (host->handle)
      SetWindowPos(host->handle, nullptr, 0, 0, host->width, host->height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Centred with the window's outer size on the display device's screen; run
// again when the layout has changed that size.
void CentreOnScreen(SetupWindow& window) {
  ViewHost* host = window.host;
  if (!host) return;
  int screenWidth = GetDeviceCaps(DisplayContext, HORZRES);
  int screenHeight = GetDeviceCaps(DisplayContext, VERTRES);
  host->MoveTo((screenWidth - host->width) / 2, (screenHeight - host->height) / 2);
}

// The data folder field follows "Für alle Benutzer auf dieser Maschine"
// while it holds one of the two default folders; a folder the user typed
// stays.
void AllUsersToggled(SetupWindow& window) {
  Text forUser, forAll;
  DefaultDataFolder(false, forUser);
  DefaultDataFolder(true, forAll);
  const char* now = GetTextById(window, DataFolderId);
  if (!now) return;
  bool checked = Checked(window, AllUsersId);
  if (checked && lstrcmpiA(now, forUser.c_str()) == 0)
    SetTextById(window, DataFolderId, forAll.c_str());
  else if (!checked && lstrcmpiA(now, forAll.c_str()) == 0)
    SetTextById(window, DataFolderId, forUser.c_str());
}

// The progress bar's place: left of the buttons, as high as they are.
const DialogRecord ProgressRecord = {ProgressBarId, EmbeddedViewKind, 0, 8, 410, 164, 20, ""};

// The controls that start something or choose what a run does; disabled
// while a run works, so that what is shown is what the run was started with.
// The message list and "Schliessen" stay usable.
const std::uint16_t RunControls[] = {
    MainButtonId,      RemoveButtonId, ProgramSearchId, DataSearchId,
    ProgramFolderId,   DataFolderId,   DesktopLinksId,  StartMenuLinksId,
    AllUsersId,        AddToPathId,    KeepDataId,      FirstAssociationId,
    FirstAssociationId + 1, FirstAssociationId + 2, FirstAssociationId + 3};

std::uint64_t PackageBytes(const PackageDirectory& package) {
  std::uint64_t total = 0;
  // Entry 0 is the skin block, which is not installed.
  for (std::size_t i = 1; i < package.entryCount; ++i)
    if (package.entries[i]) total += package.entries[i]->unpackedSize;
  return total;
}

using RunKind = SetupWindow::RunKind;

// What an installation run writes: the package's files and, unless the
// running program is the copy itself, the setup copy (as long as the program
// file).
std::uint64_t InstallBytes(const SetupWindow& window) {
  std::uint64_t total = PackageBytes(Context.package);
  Text copyPath;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (SetupCopyPath(Context.package, copyPath) && !SameFolderPath(ExePath.c_str(), copyPath.c_str()) &&
      GetFileAttributesExA(window.exePath, GetFileExInfoStandard, &data))
    total += (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return total;
}

bool ReadySlowCallThread();

// Whether a run over the directory may hand calls to the slow-call thread:
// one of its files is large enough to be closed or deleted that way.
bool HasServedFile(const PackageDirectory& directory) {
  for (std::size_t i = 1; i < directory.entryCount; ++i)
    if (directory.entries[i] && directory.entries[i]->unpackedSize >= ServedCallSize) return true;
  return false;
}

// Runs a run with the window alive: the run's controls disabled (and given
// back as they were), the progress from empty to full of total.
template <typename Run>
bool WatchedRun(SetupWindow& window, RunKind kind, std::uint64_t total, Run run) {
  bool wasEnabled[std::size(RunControls)];
  for (std::size_t i = 0; i < std::size(RunControls); ++i) {
    View* control = window.FindById(RunControls[i]);
    wasEnabled[i] = control && control->enabled;
    Enable(window, RunControls[i], false);
  }
  window.progress.Reset(total);
  window.progress.SetText("");
  window.watch.window = &window;
  window.watch.kind = kind;
  window.watch.running = true;
  window.watch.stopRequested = false;
  window.watch.closeAfterRun = false;
  // The thread for the run's slow calls, made now, before the run's own
  // memory: without it they are made by this thread. A run without large
  // files makes none.
  if (HasServedFile(Context.package) || HasServedFile(Context.installed)) ReadySlowCallThread();
  const bool succeeded = run(&window.watch);
  window.watch.running = false;
  PostHeldQuit(window.watch.quit);
  window.progress.SetText("");
  if (succeeded) window.progress.Advance(window.progress.total);
  for (std::size_t i = 0; i < std::size(RunControls); ++i)
    Enable(window, RunControls[i], wasEnabled[i]);
  return succeeded;
}

void InstallPressed(SetupWindow& window) {
  // A refused folder has shown its notice; the user corrects it and presses
  // again.
  if (!ReadOptions(window)) return;
  const bool succeeded =
      WatchedRun(window, RunKind::Installation, InstallBytes(window), [&](RunProgress* progress) {
        Context.progress = progress;
        const bool done = InstallRun(Context, window.exePath);
        Context.progress = nullptr;
        return done;
      });
  if (window.watch.closeAfterRun) {
    window.Close();
    return;
  }
  if (!succeeded) return;
  if (Context.removalPending) {
    Enable(window, MainButtonId, false);
    Enable(window, RemoveButtonId, false);
  } else {
    SetTextById(window, MainButtonId, MainButtonText(SetupMode::Repair));
    Enable(window, RemoveButtonId, true);
  }
}

void RemovePressed(SetupWindow& window) {
  const bool keep = Checked(window, KeepDataId);
  const bool succeeded = WatchedRun(
      window, RunKind::Removal, PackageBytes(Context.installed), [&](RunProgress* progress) {
        return UninstallRun(Context.installed, keep, Context.removalPending, progress);
      });
  if (window.watch.closeAfterRun) {
    window.Close();
    return;
  }
  if (!succeeded) return;
  Enable(window, RemoveButtonId, false);
  SetTextById(window, MainButtonId, MainButtonText(SetupMode::Install));
  if (Context.removalPending) Enable(window, MainButtonId, false);
}

// The chooser opens at the folder typed in the field and answers with the
// parameter, so that the answer goes back into the right field.
void OpenChooser(SetupWindow& window, std::uint16_t field, std::uint16_t parameter) {
  const char* folder = GetTextById(window, field);
  // Built on its first opening: the first paint does not need it.
  if (!window.chooser.host) window.chooser.Create();
  window.chooser.OpenAt(folder ? folder : "");
  window.chooser.Show(&window, parameter);
}

}  // namespace

void BuildSetupWindow(SetupWindow& window, const char* exePath) {
  window.exePath = exePath;
  const PackageEntry* skin = Context.package.entries[0].get();
  SkinImages.OpenSkinImages(exePath, skin ? skin->dataOffset : 0);
  StartControls();
  BuildDialog(window, SetupWindowTemplate, SetupTemplateCount, WindowKind::Main);
  window.built = true;
  CentreOnScreen(window);
  InitProgressBar(window.progress, ProgressRecord, &window);
  window.Append(&window.progress);
  window.title = PackageName;
  window.title.Append(" Installation");
  if (View* caption = FindChildByKind(window, CaptionBarKind)) caption->SetText(window.title.c_str());
}

void ApplyModeDecision(SetupWindow& window, const ModeDecision& decision) {
  SetValueById(window, StartMenuLinksId, decision.startMenuLinks);
  SetValueById(window, DesktopLinksId, decision.desktopLinks);
  SetValueById(window, AllUsersId, decision.allUsers);
  SetValueById(window, AddToPathId, decision.addToPath);
  SetValueById(window, KeepDataId, decision.keepData);
  SetTextById(window, ProgramFolderId, decision.programFolder.c_str());
  SetTextById(window, DataFolderId, decision.dataFolder.c_str());
  SetTextById(window, MainButtonId, MainButtonText(decision.mode));
  Enable(window, MainButtonId, decision.mainButtonEnabled);
  Enable(window, RemoveButtonId, decision.removeEnabled);
  bool dataEditable = decision.dataFolderView == DataFolderView::Editable;
  Enable(window, DataFolderId, dataEditable);
  Enable(window, DataSearchId, dataEditable);
  if (decision.dataFolderView == DataFolderView::Hidden) HideDataFolderGroup(window);
  LayoutAssociations(window);
  // Only now is the window's final size known.
  CentreOnScreen(window);
}

RunChoices ReadChoices(SetupWindow& window) {
  const PackageDirectory& package = Context.package;
  RunChoices choices;
  choices.startMenuLinks = Checked(window, StartMenuLinksId);
  choices.desktopLinks = Checked(window, DesktopLinksId);
  choices.allUsers = Checked(window, AllUsersId);
  choices.addToPath = Checked(window, AddToPathId);
  choices.keepData = Checked(window, KeepDataId);
  for (int k = 0; k < package.associationCount && k < MaxAssociations; ++k)
    choices.associationSelected[k] = Checked(window, std::uint16_t(FirstAssociationId + k));
  // A text too long for the folder is refused with "Text ist zu lang" and not
  // chosen. The data folder's field is read only when the package has one.
  char folder[TextCapacity];
  if (GetControlText(window, ProgramFolderId, folder, sizeof folder) == 0)
    choices.programFolderChosen = choices.programFolder.Set(folder);
  if (package.needsDataFolder && GetControlText(window, DataFolderId, folder, sizeof folder) == 0)
    choices.dataFolderChosen = choices.dataFolder.Set(folder);
  return choices;
}

bool ReadOptions(SetupWindow& window) {
  RunChoices choices = ReadChoices(window);
  if (!ChoicesComplete(choices, Context.package)) return false;
  ApplyChoices(Context, choices);
  return true;
}

void LayoutAssociations(SetupWindow& window) {
  if (!ChildById(window, AssociationLabelId)) return;
  int count = Context.package.associationCount;
  if (count == 0) {
    HideControls(window, AssociationGroup);
    ShiftControlsUp(window, BottomControls, 44);
    ShrinkClientHeight(window, 44);
    return;
  }
  for (int j = 1; j <= 4; ++j) {
    View* box = ChildById(window, std::uint16_t(FirstAssociationId + j - 1));
    if (!box) continue;
    if (j <= count) {
      const FileAssociation& association = Context.package.associations[j - 1];
      box->SetText(association.Extension());
      box->SetValue(association.selected ? 1 : 0);
    } else {
      box->SetVisible(false);
    }
  }
}

void HideDataFolderGroup(SetupWindow& window) {
  if (!ChildById(window, DataFolderLabelId) || !ChildById(window, KeepDataId)) return;
  // The options move into the folder group's place; the keep-data box goes
  // with the data folder, so everything below moves up by both.
  HideControls(window, DataFolderGroup);
  ShiftControlsUp(window, OptionBoxes, 44);
  ChildById(window, KeepDataId)->SetVisible(false);
  ShiftControlsUp(window, AssociationGroup, 68);
  ShiftControlsUp(window, BottomControls, 68);
  ShrinkClientHeight(window, 68);
}

View* SetupWindow::CustomControl(const DialogRecord& record) {
  if (record.id != MessageListId) return nullptr;
  return messages.Attach(record, this, MessageMenu);
}

void SetupWindow::Command(int code, int source) {
  switch (code) {
    case MainButtonId: InstallPressed(*this); break;
    case RemoveButtonId: RemovePressed(*this); break;
    case ProgramSearchId: OpenChooser(*this, ProgramFolderId, ProgramSearchId); break;
    case DataSearchId: OpenChooser(*this, DataFolderId, DataSearchId); break;
    case ChooserAnswerId:
      SetTextById(*this, source == ProgramSearchId ? ProgramFolderId : DataFolderId,
                  chooser.SelectedPath());
      break;
    case AllUsersId: AllUsersToggled(*this); break;
    case ClearMessagesId: messages.Clear(); break;
    case CloseButtonId:
    case CloseCommandId: Close(); break;
    case ConfirmBoxId:
      // Only the agreement comes with the positive code.
      if (source != InterruptRunId) break;
      if (!watch.running) {
        Close();
        break;
      }
      watch.stopRequested = true;
      watch.closeAfterRun = true;
      break;
    default: break;
  }
}

void SetupWindow::Close() {
  if (watch.running) {
    // Served from inside the run: it is stopped only when the user agrees.
    AskConfirm(this, InterruptRunId,
               watch.kind == RunKind::Removal ? "Wollen Sie die laufende Deinstallation abbrechen?"
                                              : "Wollen Sie die laufende Installation abbrechen?");
    return;
  }
  // The window stays built until the program finishes: the loop ends, and
  // FinishSetup releases everything.
  PostQuitMessage(0);
}

void SetupWindow::RunWatch::FileStarted(const char* name) {
  if (!window) return;
  window->progress.SetText(name);
  // Each file is shown as it starts.
  lastServed = 0;
  Waiting();
}

void SetupWindow::RunWatch::Advanced(std::uint64_t bytes) {
  if (!window) return;
  window->progress.Advance(bytes);
  Waiting();
}

void SetupWindow::RunWatch::Waiting() {
  if (!window) return;
  // The window repaints and answers between the pieces of a run, at most
  // every few milliseconds: asking the platform for input after every piece
  // would cost more than the pieces.
  const std::uint64_t now = GetTickCount64();
  if (now - lastServed < ServeIntervalMilliseconds) return;
  lastServed = now;
  ServeWaiting(TimerWaitSet, quit);
  if (stopRequested) {
    stopRequested = false;
    LogError(kind == RunKind::Removal ? "Die Deinstallation wurde vom Benutzer abgebrochen"
                                      : "Die Installation wurde vom Benutzer abgebrochen");
  }
}

namespace {

// The slow calls of all runs are made by one thread, one at a time. It is
// made when the first run with large files starts (or with the first such
// call) and kept until the program ends: a thread is dear in memory (under Wine each one
// clears nearly a MiB of its stack as it starts, which stays until a later
// thread has ended), so a run that closes several large files must not pay
// for a thread each. The thread gives those pages back once it runs, and it
// is made before the run's data and the shell's objects are in memory, so
// that the moment of its start is not the run's peak either.
struct SlowCallThread {
  HANDLE thread = nullptr;
  HANDLE start = nullptr;     // set when call and context hold the next call
  HANDLE finished = nullptr;  // set when that call has returned
  void (*call)(void* context) = nullptr;
  void* context = nullptr;
  bool busy = false;  // a call has been handed over and not yet waited for
};
SlowCallThread SlowCalls;

// Gives the pages of this thread's stack well below its caller's frame back
// to the system, keeping them as the stack's: they hold nothing that is read
// again before it is written. A new thread under Wine has its whole stack
// committed and nearly a MiB of it cleared, that is written, as it starts; a
// thread on Windows has only the few pages committed that it has used.
__attribute__((noinline)) void ReleaseUnusedStack() {
  // Room for this function's calls into the platform, which run below it.
  constexpr std::uintptr_t Margin = 16 * 1024, Page = 4096;
  volatile char here = 0;
  const std::uintptr_t top = (reinterpret_cast<std::uintptr_t>(&here) - Margin) & ~(Page - 1);
  // The thread's block, read through its segment register, which GCC takes
  // for an access to a small fixed address.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  const NT_TIB* block = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
#pragma GCC diagnostic pop
  const auto limit = reinterpret_cast<std::uintptr_t>(block->StackLimit);
  if (top > limit)
    VirtualAlloc(reinterpret_cast<void*>(limit), top - limit, MEM_RESET, PAGE_READWRITE);
}

DWORD WINAPI MakeSlowCalls(void*) {
  ReleaseUnusedStack();
  for (;;) {
    if (WaitForSingleObject(SlowCalls.start, INFINITE) != WAIT_OBJECT_0) return 1;
    SlowCalls.call(SlowCalls.context);
    SetEvent(SlowCalls.finished);
  }
}

// The thread, made when it does not exist yet; false when the platform
// cannot make it (the caller then makes the call itself).
bool ReadySlowCallThread() {
  if (SlowCalls.thread) return true;
  SlowCalls.start = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SlowCalls.finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (SlowCalls.start && SlowCalls.finished)
    SlowCalls.thread = CreateThread(nullptr, 0, MakeSlowCalls, nullptr, 0, nullptr);
  if (SlowCalls.thread) return true;
  if (SlowCalls.start) CloseHandle(SlowCalls.start);
  if (SlowCalls.finished) CloseHandle(SlowCalls.finished);
  SlowCalls = SlowCallThread{};
  return false;
}

}  // namespace

void SetupWindow::RunWatch::During(void (*call)(void* context), void* context) {
  // Without a window nothing needs serving; a call made while another one
  // is waited for (from a handler that the serving ran) is made directly.
  if (!window || SlowCalls.busy || !ReadySlowCallThread()) {
    call(context);
    return;
  }
  SlowCalls.call = call;
  SlowCalls.context = context;
  SlowCalls.busy = true;
  SetEvent(SlowCalls.start);
  // Only the window is served meanwhile: a stop the user agrees to is
  // obeyed once the call is done.
  while (WaitForSingleObject(SlowCalls.finished, DWORD(ServeIntervalMilliseconds)) == WAIT_TIMEOUT)
    ServeWaiting(TimerWaitSet, quit);
  SlowCalls.busy = false;
  lastServed = 0;
  Waiting();
}

void SetupWindow::Construct() {
  messages.Create();
}

void SetupWindow::Done() {
  if (built) {
    // The skin and the atlases first, then the controls and the window.
    EndControls();
    Group::Done();
    chooser.Done();
    built = false;
  }
  // Only the list when the template was never built.
  messages.Done();
  ReleasePackageDirectory(Context.package);
  ReleasePackageDirectory(Context.installed);
  // The running copy is deleted at the end only when no uninstall entry
  // names it any more: a removal or a move that aborted before the entry was
  // deleted or rewritten leaves the entry pointing at this very file.
  if (Context.removalPending) {
    Context.removalPending = false;
    if (!UninstallEntryNames(ExePath.c_str())) WriteRemovalBatch(ExePath.c_str());
  } else if (const Text& held = Context.heldReplacedCopy;
             !held.empty() && PathExists(held.c_str()) && !UninstallEntryNames(held.c_str())) {
    // The copy at a place that a move left, held by another program when the
    // run wanted it gone: the batch waits for it the same way. Should that
    // not succeed either, the entry still names it for a later run.
    WriteRemovalBatch(held.c_str());
  }
}
