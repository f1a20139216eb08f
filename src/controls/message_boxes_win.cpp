// The notice, confirmation and input boxes on screen: built from their
// templates at every opening, fitted to their text, shown modally over the
// top window, and answering their owner through a command.
#include "controls/message_boxes.h"

#include <cstring>

#include "base/windows_api.h"
#include "controls/controls.h"
#include "controls/label.h"
#include "toolkit/draw_surface.h"

ConfirmBox ConfirmDialog;
InputBox InputDialog;

// --- What the boxes share ----------------------------------------------------------

bool ModalBox::Shown() const { return host && host->handle && IsWindowVisible(host->handle); }

void ModalBox::Rebuild(const DialogRecord* records, int count) {
  if (ViewHost* old = host) {
    // Opened again while still shown: hot and focus are given up properly
    // (the caret leaves a field that is about to go) and the owner gets its
    // input back, so that the new window disables it again and no more.
    if (Shown()) Group::Close();
    DestroyControls();
    if (TopWindow == old) TopWindow = old->owner;
    old->Close();
    // The object may be the one whose message is being dispatched right now
    // (an answer handler that asks again); it is freed at the next opening.
    delete retired;
    retired = old;
    host = nullptr;
  }
  BuildDialog(*this, records, count, WindowKind::Dialog);
  ++openings;
}

bool ModalBox::HideAndFree() {
  if (!Shown()) return false;
  Group::Close();
  DestroyControls();
  return true;
}

void ModalBox::Close() {
  if (HideAndFree()) Closed();
}

void ModalBox::Done() {
  Dialog::Done();
  delete retired;
  retired = nullptr;
}

void ModalBox::Grow(BoxGrowth growth) {
  if (!host || (growth.dx == 0 && growth.dy == 0)) return;
  // The window does not exist yet: its outer size is all there is to change.
  // The grown size is also its smallest, or the platform would hold the
  // fixed-size box to its template size.
  host->width = std::int16_t(host->width + growth.dx);
  host->height = std::int16_t(host->height + growth.dy);
  host->minWidth = host->width;
  host->minHeight = host->height;
  host->Resized(growth.dx, growth.dy, true, true);
}

BoxGrowth ModalBox::GrowthFor(std::uint16_t labelId) {
  View* view = FindById(labelId);
  if (!host || !view || view->kind != LabelKind) return BoxGrowth{};
  const auto& label = static_cast<const Label&>(*view);
  return GrowthForText(label.lineCount, label.widestLine, label.font.lineHeight, label.width,
                       label.height, ScreenWidth - host->width, ScreenHeight - host->height);
}

namespace {

void MoveToX(View* view, int x) {
  if (view) view->MoveBy(x - view->x, 0);
}

}  // namespace

// --- Notice box ------------------------------------------------------------------

void NoticeBox::ShowNotice(const char* message) {
  // The open box is never rebuilt under the user: the message waits.
  if (Shown()) {
    waiting.emplace_back(message ? message : "");
    return;
  }
  Open(message);
}

void NoticeBox::Open(const char* message) {
  Rebuild(NoticeTemplate, NoticeTemplateSize);
  SetChildText(NoticeLabelId, message ? message : "");
  Grow(GrowthFor(NoticeLabelId));
  if (View* ok = Child(OkButtonId)) MoveToX(ok, CentredButtonX(width, ok->width));
  Show();
}

void NoticeBox::Command(int, int) { Close(); }

void NoticeBox::Closed() {
  if (waiting.empty()) return;
  std::string next = std::move(waiting.front());
  waiting.pop_front();
  Open(next.c_str());
}

void NoticeBox::Done() {
  waiting.clear();
  ModalBox::Done();
}

// --- Confirmation box ---------------------------------------------------------------

void ConfirmBox::AskConfirm(View* answerTo, std::uint16_t code, const char* message,
                            const char* yes, const char* no) {
  Rebuild(ConfirmTemplate, ConfirmTemplateSize);
  owner = answerTo;
  answerCode = code;
  SetChildText(ConfirmLabelId, message ? message : "");
  if (yes) {
    yesCaption = yes;
    SetChildText(YesButtonId, yesCaption.c_str());
  }
  if (no) {
    noCaption = no;
    SetChildText(NoButtonId, noCaption.c_str());
  }
  Grow(GrowthFor(ConfirmLabelId));
  View* yesButton = Child(YesButtonId);
  View* noButton = Child(NoButtonId);
  if (yesButton && noButton) {
    ButtonPair at = SpacedButtons(width, yesButton->width, noButton->width);
    MoveToX(yesButton, at.yesX);
    MoveToX(noButton, at.noX);
  }
  Show();
}

void ConfirmBox::Command(int code, int source) {
  switch (ConfirmAnswer(code, source)) {
    case BoxAnswer::Accept: Accept(); break;
    case BoxAnswer::Reject: Close(); break;
    case BoxAnswer::None: break;
  }
}

void ConfirmBox::Char(char c) {
  if (int key = ConfirmKeyCode(c)) Command(key, 0);
}

void ConfirmBox::Accept() {
  if (!HideAndFree()) return;
  if (owner) owner->Command(ConfirmBoxId, answerCode);
}

void ConfirmBox::Closed() {
  // Owners act only on the positive code.
  if (owner) owner->Command(ConfirmBoxId, -int(answerCode));
}

// --- Input box ----------------------------------------------------------------------

void InputBox::AskText(View* answerTo, std::uint16_t code, const char* title,
                       const char* initial) {
  Rebuild(InputTemplate, InputTemplateSize);
  owner = answerTo;
  answerCode = code;
  // The kept copy and the field agree: a longer text is cut to what the
  // copy holds.
  const char* text = initial ? initial : "";
  std::size_t length = strnlen(text, sizeof initialText - 1);
  std::memcpy(initialText, text, length);
  initialText[length] = 0;
  SetChildText(InputTitleId, title ? title : "");
  SetChildText(InputFieldId, initialText);
  Show();
}

void InputBox::Command(int code, int source) {
  switch (InputAnswer(code, source)) {
    case BoxAnswer::Accept: Accept(); break;
    case BoxAnswer::Reject: Close(); break;
    case BoxAnswer::None: break;
  }
}

void InputBox::Accept() {
  if (!Shown()) return;
  if (GetControlText(*this, InputFieldId, resultText, sizeof resultText) != 0) {
    // Too long: "Text ist zu lang" is shown and the field's text selected;
    // the box stays open with the focus in the field. Over an open notice
    // the field takes the focus when the box is active again.
    View* field = Child(InputFieldId);
    if (field && host->active) SetFocus(field);
    return;
  }
  const unsigned opening = openings;
  Group::Close();
  if (owner) owner->Command(InputBoxId, answerCode);
  // An owner that asked again while answering has a new box by now.
  if (openings == opening) DestroyControls();
}
