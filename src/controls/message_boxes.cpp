// The message boxes' templates and the rules that need no window: how a box
// grows to its text, where its buttons go, and which commands answer it.
#include "controls/message_boxes.h"

#include <algorithm>

#include "controls/controls.h"

// Coordinates are the client area's; the first record is the window.
const DialogRecord NoticeTemplate[NoticeTemplateSize] = {
    {NoticeBoxId, 0, 0, 10, 10, 204, 84, ""},
    {0, CaptionBarKind, 4, 0, 0, 204, 20, "Mitteilung"},
    {NoticeLabelId, LabelKind, 12, 44, 24, 156, 20, ""},
    {0, ImageKind, 0, 4, 24, 32, 32, "warnbmp"},
    {OkButtonId, PushButtonKind, 2, 64, 52, 76, 24, "OK"},
};

const DialogRecord ConfirmTemplate[ConfirmTemplateSize] = {
    {ConfirmBoxId, 0, 0, 10, 10, 180, 100, ""},
    {0, CaptionBarKind, 4, 0, 0, 180, 20, "Bitte bestätigen"},
    {ConfirmLabelId, LabelKind, 12, 42, 20, 132, 40, ""},
    {0, ImageKind, 0, 5, 25, 16, 16, "askbmp"},
    {YesButtonId, PushButtonKind, 2, 12, 68, 72, 24, "Ja"},
    {NoButtonId, PushButtonKind, 3, 96, 68, 72, 24, "Nein"},
};

const DialogRecord InputTemplate[InputTemplateSize] = {
    {InputBoxId, 0, 4, 10, 10, 220, 80, ""},
    {InputTitleId, CaptionBarKind, 4, 0, 0, 220, 20, ""},
    {InputFieldId, EditFieldKind, 4, 4, 22, 212, 17, ""},
    {OkButtonId, PushButtonKind, 2, 20, 48, 72, 24, "OK"},
    {CancelButtonId, PushButtonKind, 3, 124, 48, 72, 24, "Abbrechen"},
    {0, SizeGripKind, 3, 208, 68, 12, 12, ""},
};

namespace {

constexpr int EnterKey = 13;
constexpr int EscapeKey = 27;

}  // namespace

// With the notice label of 156 by 20, a widest line of 200 gives dx = 200 + 5 - 156 = 49, and two
// lines of 16 give dy = 32 + 7 - 20 = 19. A text that already fits gives a negative value, which
// the clamp turns into 0.
BoxGrowth GrowthForText(int lines, int widest, int lineHeight, int labelWidth, int labelHeight,
                        int roomX, int roomY) {
  // Wide enough arithmetic for any measure: widest is at most 65535 and
  // lines at most 255.
  long long dx = static_cast<long long>(widest) + 5 - labelWidth;
  long long dy = static_cast<long long>(lines) * lineHeight + 7 - labelHeight;
  BoxGrowth growth;
  // A box already larger than the screen has negative room. It is raised to 0 because std::clamp
  // needs an upper bound that is not below the lower one.
  growth.dx = int(std::clamp<long long>(dx, 0, std::max(roomX, 0)));
  growth.dy = int(std::clamp<long long>(dy, 0, std::max(roomY, 0)));
  return growth;
}

// For the notice template this is (204 - 76) / 2 = 64, the x its record already has, so a box that
// did not grow keeps its button in place.
int CentredButtonX(int boxWidth, int buttonWidth) { return (boxWidth - buttonWidth) / 2; }

ButtonPair SpacedButtons(int boxWidth, int yesWidth, int noWidth) {
  // The gap left of, between and right of the buttons. The template's 180 with two buttons of 72
  // gives d = 12, so yes goes to 12 and no to 2 * 12 + 72 = 96.
  int d = (boxWidth - yesWidth - noWidth) / 3;
  return ButtonPair{d, 2 * d + yesWidth};
}

BoxAnswer ConfirmAnswer(int code, int source) {
  switch (code) {
    case YesButtonId:
    case 'J':
    case 'Y': return BoxAnswer::Accept;
    case EnterKey: return source == NoButtonId ? BoxAnswer::Reject : BoxAnswer::Accept;
    case NoButtonId:
    case EscapeKey:
    case 'N': return BoxAnswer::Reject;
    default: return BoxAnswer::None;
  }
}

// Letters are no answers here, unlike in ConfirmAnswer: they fall to None and leave the box open.
BoxAnswer InputAnswer(int code, int source) {
  switch (code) {
    case OkButtonId: return BoxAnswer::Accept;
    case EnterKey: return source == CancelButtonId ? BoxAnswer::Reject : BoxAnswer::Accept;
    case CancelButtonId:
    case EscapeKey: return BoxAnswer::Reject;
    default: return BoxAnswer::None;
  }
}

int ConfirmKeyCode(char c) {
  switch (c) {
    case 'j':
    case 'J': return 'J';
    case 'y':
    case 'Y': return 'Y';
    case 'n':
    case 'N': return 'N';
    // Zero makes ConfirmBox::Char send no command at all.
    default: return 0;
  }
}
