// The root of every window that holds controls: the setup window and the
// dialogs. A Dialog is a root Group built from a template (BuildDialog), with
// the window-level operations on its children, the custom-control operation
// through which a dialog creates the controls only it knows, the open-file
// operation of the "openfile" DDE conversation, and the DDE answers.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/dialog_record.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

class Dialog : public Group {
 public:
  // The control of a record of the custom kind, or nil; created with the
  // dialog as its parent. The plain dialog knows none.
  virtual View* CustomControl(const DialogRecord& record) { return nullptr; }
  // A command string of the "openfile" conversation; the plain dialog
  // ignores it.
  virtual void OpenFile(const char* command) {}

  void DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // Shows the dialog's window (modal over the top window for dialogs).
  void Show();
  // Frees the controls and keeps the window, so that the dialog can be built
  // again; safe from a control's own notification as long as that control
  // touches nothing afterwards.
  void DestroyControls();

  View* Child(std::uint16_t id) { return FindById(id); }
  const char* ChildText(std::uint16_t id) { return GetTextById(*this, id); }
  void SetChildText(std::uint16_t id, const char* text) { SetTextById(*this, id, text); }

 private:
  friend void BuildDialog(Dialog&, const DialogRecord*, int, WindowKind);
  // Windows whose conversation request was acknowledged and not yet ended.
  std::vector<std::uintptr_t> ddePartners;
};

// Initialises the dialog as a root, creates its window from records[0]
// (position, client size, sizing from its flags, the given window kind) and
// its controls from records[1..count-1], kept as children in template order.
// A dialog built before is released first (its controls and its window).
void BuildDialog(Dialog& dialog, const DialogRecord* records, int count, WindowKind kind);

