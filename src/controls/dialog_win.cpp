// Building dialogs from templates, and the answers of every dialog to the
// "openfile" DDE conversation through which the shell hands an associated
// program the file to open.
#include "controls/dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text.h"
#include "base/windows_api.h"
#include "controls/controls.h"

#include <dde.h>

namespace {

constexpr WORD DdeAcknowledged = 0x8000;

HWND HandleOf(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

std::string AtomName(ATOM atom) {
  char name[TextCapacity];
  if (!atom || !GlobalGetAtomNameA(atom, name, sizeof name)) return {};
  return name;
}

bool NamesThisProgram(ATOM application, ATOM topic) {
  char program[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  // A cut name (length equal to the buffer) names no program.
  if (length == 0 || length >= sizeof program) return false;
  std::string applicationName = AtomName(application), topicName = AtomName(topic);
  return !applicationName.empty() && SameText(applicationName.c_str(), program) &&
         SameText(topicName.c_str(), "openfile");
}

// The command string of an execute request: at most the memory block's size,
// so a string without its zero is cut at the end of the block, never read
// past it.
std::string ExecuteCommand(HGLOBAL commands) {
  SIZE_T size = GlobalSize(commands);
  const char* data = static_cast<const char*>(GlobalLock(commands));
  if (!data) return {};
  std::string command(data, strnlen(data, size));
  GlobalUnlock(commands);
  return command;
}

}  // namespace

void Dialog::DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  HWND self = host ? host->handle : nullptr;
  HWND client = HandleOf(wParam);
  if (!self || !client) return;
  auto partner = std::find(ddePartners.begin(), ddePartners.end(), wParam);
  switch (message) {
    case WM_DDE_INITIATE: {
      ATOM application = LOWORD(lParam), topic = HIWORD(lParam);
      if (client == self || !NamesThisProgram(application, topic)) return;
      // The answer carries atoms of its own, which the client deletes.
      ATOM answerApplication = GlobalAddAtomA(AtomName(application).c_str());
      ATOM answerTopic = GlobalAddAtomA(AtomName(topic).c_str());
      if (partner == ddePartners.end()) ddePartners.push_back(wParam);
      SendMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                   MAKELPARAM(answerApplication, answerTopic));
      return;
    }
    case WM_DDE_EXECUTE: {
      HGLOBAL commands = reinterpret_cast<HGLOBAL>(lParam);
      // Only a window that opened the conversation hands over commands; any
      // other gets a refusal, so that it still frees its memory.
      bool accepted = partner != ddePartners.end();
      std::string command;
      if (accepted) command = ExecuteCommand(commands);
      LPARAM answer = PackDDElParam(WM_DDE_ACK, accepted ? DdeAcknowledged : 0,
                                    reinterpret_cast<UINT_PTR>(commands));
      if (!PostMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self), answer))
        FreeDDElParam(WM_DDE_ACK, answer);
      if (accepted) OpenFile(command.c_str());
      return;
    }
    case WM_DDE_TERMINATE:
      if (partner != ddePartners.end()) ddePartners.erase(partner);
      PostMessageA(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(self), 0);
      return;
    default: return;
  }
}

void Dialog::Show() {
  if (host) host->Show();
}

void Dialog::DestroyControls() {
  if (IsWithin(HotView, this)) HotView = nullptr;
  if (IsWithin(FocusView, this)) FocusView = nullptr;
  if (host) {
    host->pressed = nullptr;
    host->savedFocus = nullptr;
  }
  ReleaseChildren();
}

void BuildDialog(Dialog& dialog, const DialogRecord* records, int count, WindowKind kind) {
  if (!records || count < 1) return;
  if (ViewHost* old = dialog.host) {
    dialog.DestroyControls();
    if (TopWindow == old) TopWindow = old->owner;
    old->Close();
    delete old;
    dialog.host = nullptr;
  }
  dialog.ddePartners.clear();
  InitGroup(dialog, records[0], nullptr);
  AttachWindow(dialog, records[0], kind);
  for (int i = 1; i < count; ++i) {
    View* control = CreateControl(records[i], &dialog);
    if (!control) continue;
    if (!dialog.Append(control) && control->ownedBy == ViewOwner::Group) delete control;
  }
}
