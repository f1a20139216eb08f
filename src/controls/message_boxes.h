// The three small modal dialogs: the notice box (a message and "OK"), the
// confirmation box (a yes/no question) and the input box (one line of text).
//
// None of them blocks its caller. Each is built anew from its template,
// shown over the top window (which it disables, Window::Show) and returns at
// once; the answer arrives later as a command sent to an owner view:
//   confirmation: (ConfirmBoxId, answer code) for yes, (ConfirmBoxId,
//                 -answer code) for no and for closing it;
//   input:        (InputBoxId, answer code) when the text is confirmed, after
//                 which the owner reads ResultText (and InitialText); a
//                 cancelled input box sends nothing.
// The notice box answers nobody: any command closes it. It is what the setup
// log's notice operation shows (SetupLog::SetNoticeBox).
//
// Each kind exists once for the whole run; the notice box lives with the
// setup log, the other two are the globals ConfirmDialog and InputDialog.
//
// The fitting and placing rules and the answer tables are plain functions
// (message_boxes.cpp), tested natively; the boxes are message_boxes_win.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "base/text.h"
#include "controls/dialog.h"
#include "files/setup_log.h"
#include "toolkit/dialog_record.h"

// --- Templates ----------------------------------------------------------------

inline constexpr std::uint16_t NoticeBoxId = 905;
inline constexpr std::uint16_t NoticeLabelId = 1205;
inline constexpr std::uint16_t ConfirmBoxId = 915;
inline constexpr std::uint16_t ConfirmLabelId = 1115;
inline constexpr std::uint16_t YesButtonId = 1725;
inline constexpr std::uint16_t NoButtonId = 1730;
inline constexpr std::uint16_t InputBoxId = 910;
inline constexpr std::uint16_t InputTitleId = 1105;
inline constexpr std::uint16_t InputFieldId = 1110;
inline constexpr std::uint16_t OkButtonId = 1720;
inline constexpr std::uint16_t CancelButtonId = 1715;

inline constexpr int NoticeTemplateSize = 5;
inline constexpr int ConfirmTemplateSize = 6;
inline constexpr int InputTemplateSize = 6;
extern const DialogRecord NoticeTemplate[NoticeTemplateSize];
extern const DialogRecord ConfirmTemplate[ConfirmTemplateSize];
extern const DialogRecord InputTemplate[InputTemplateSize];

// --- Pure rules (message_boxes.cpp) ---------------------------------------------

// How much a box grows so that its label holds the text: lines of
// lineHeight and the widest line, with 5 pixels to spare across and 7 down.
// Never negative (a box never shrinks below its template), and at most
// roomX, roomY, the space left before the box would be larger than the
// screen, so that its buttons stay on it.
struct BoxGrowth {
  int dx = 0;
  int dy = 0;
};
BoxGrowth GrowthForText(int lines, int widest, int lineHeight, int labelWidth, int labelHeight,
                        int roomX, int roomY);

// The notice box's "OK": centred across the box.
int CentredButtonX(int boxWidth, int buttonWidth);

// The confirmation box's buttons, spaced into thirds of what is left.
struct ButtonPair {
  int yesX = 0;
  int noX = 0;
};
ButtonPair SpacedButtons(int boxWidth, int yesWidth, int noWidth);

// What a command does to a confirmation or input box. Keys arrive as
// commands with the code of the key and the identifier of the control that
// passed them up; Enter passed up by the focused refusing button means that
// button, not the default answer.
enum class BoxAnswer : std::uint8_t { None, Accept, Reject };
BoxAnswer ConfirmAnswer(int code, int source);
BoxAnswer InputAnswer(int code, int source);
// A typed character as the confirmation box's key command: J and Y agree, N
// refuses, in either case; 0 for any other character.
int ConfirmKeyCode(char c);

// --- The boxes ----------------------------------------------------------------

// What the three boxes share: the building from a template at every
// opening, and Close (hide, drop the controls, then the box's own answer).
class ModalBox : public Dialog {
 public:
  void Done() override;
  // Hides the box, frees its controls and calls Closed. Also what the
  // caption bar's close button and Alt+F4 call. Nothing when not shown.
  void Close() override;
  bool Shown() const;

 protected:
  // Hides the box and frees its controls; false when it was not shown.
  bool HideAndFree();
  // Builds the box from records, in place of the one built before.
  void Rebuild(const DialogRecord* records, int count);
  // Grows the box (not yet shown) by growth; the children follow their
  // anchors and the window its client size.
  void Grow(BoxGrowth growth);
  // The label's text decides how much the box grows.
  BoxGrowth GrowthFor(std::uint16_t labelId);
  // After Close has hidden the box and freed its controls.
  virtual void Closed() {}
  // Counts the openings, so that an answer handler that opened the box
  // again is noticed.
  unsigned openings = 0;

 private:
  // The window of the previous opening, closed, kept until the next one: a
  // box may be opened again from inside a command of its own window, whose
  // message is still being dispatched to that object.
  ViewHost* retired = nullptr;
};

class NoticeBox : public ModalBox, public NoticeSink {
 public:
  // Shows the message, with the box grown to fit it. While a notice is
  // shown, further ones wait and follow it, in order, once it closes.
  void ShowNotice(const char* message) override;
  // Any command closes the box.
  void Command(int code, int source) override;
  void Done() override;

 protected:
  void Closed() override;

 private:
  void Open(const char* message);
  std::deque<std::string> waiting;
};

class ConfirmBox : public ModalBox {
 public:
  View* owner = nullptr;
  std::uint16_t answerCode = 0;

  // Asks the question; yes and no, when given, replace "Ja" and "Nein".
  void AskConfirm(View* answerTo, std::uint16_t code, const char* message,
                  const char* yes = nullptr, const char* no = nullptr);
  void Command(int code, int source) override;
  void Char(char c) override;

 protected:
  void Closed() override;

 private:
  void Accept();
  // The button captions outlive the buttons, which do not copy them.
  std::string yesCaption, noCaption;
};

class InputBox : public ModalBox {
 public:
  View* owner = nullptr;
  std::uint16_t answerCode = 0;
  // The text the box was opened with (at most 512 characters).
  char initialText[TextCapacity] = {};
  // The text of the last confirmed input; kept until another is confirmed.
  char resultText[TextCapacity] = {};

  void AskText(View* answerTo, std::uint16_t code, const char* title, const char* initial);
  void Command(int code, int source) override;

 private:
  void Accept();
};

extern ConfirmBox ConfirmDialog;
extern InputBox InputDialog;

// The global boxes' opening operations.
inline void AskConfirm(View* owner, std::uint16_t code, const char* message,
                       const char* yes = nullptr, const char* no = nullptr) {
  ConfirmDialog.AskConfirm(owner, code, message, yes, no);
}
inline void AskText(View* owner, std::uint16_t code, const char* title, const char* initial) {
  InputDialog.AskText(owner, code, title, initial);
}
