// Push buttons (template kind 5), check boxes (kind 6) and radio buttons
// (kind 4).
//
// All three track a pressed state while the left mouse button or the space
// bar is held over them and report a completed click to their parent as a
// command with their identifier as the code. The check box and the radio
// button are push buttons that paint themselves differently and hold a
// value; the press handling is the push button's.
//
// A click notification may end with the parent destroying the control (a
// dialog that closes on its button): nothing touches the control after it
// has notified.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/colours.h"
#include "toolkit/dialog_record.h"
#include "toolkit/view.h"
#include "toolkit/view_text.h"

// --- Pure rules (buttons.cpp) -------------------------------------------------

// Where a push button's caption starts: centred, truncating toward zero, one
// pixel further right and down while pressed.
struct CaptionOrigin {
  int x = 0;
  int y = 0;
};
CaptionOrigin PushButtonCaptionOrigin(int left, int top, int width, int height, int textWidth,
                                      int lineHeight, bool pressed);

// The skin image of a box; dimmed while pressed or disabled. A check box
// value other than 0, 1 or 2 shows as unchecked.
const char* CheckBoxImageName(int value, bool dimmed);
const char* RadioButtonImageName(int value, bool dimmed);

// The check box's value after a click: 0 becomes 1, everything else 0.
int CheckBoxClickValue(int value);
// After a right click: 2 from 0 when the third state is allowed, else 0.
int CheckBoxRightClickValue(int value, bool thirdStateAllowed);

// --- The controls -------------------------------------------------------------

class PushButton : public View {
 public:
  bool pressed = false;
  // The caption: the template's text, or a copy of what SetText was given.
  ViewText text;

  void LoseFocus() override;
  void Paint() override;
  const char* GetText() override { return text.get(); }
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseMove(int x, int y) override;
  void GotFocus() override;
  void SetText(const char* newText) override;

 protected:
  void SetPressed(bool flag);
  // A click was completed (pressed already cleared): the type's own effect
  // and its notification, as the last thing the control does.
  virtual void Clicked();
  // Press and release ends in Clicked when the button was still pressed.
  void CompleteClick();
};

class CheckBox : public PushButton {
 public:
  Colour textColour = BlackColour;
  Colour textBackground = BackgroundColour;
  std::uint8_t value = 0;  // 0 unchecked, 1 checked, 2 third state
  bool thirdStateAllowed = false;

  void Done() override;
  void Paint() override;
  std::int32_t GetValue() override { return value; }
  void RightDown(int x, int y) override;
  void RightUp(int x, int y) override;
  void SetValue(std::int32_t newValue) override;
  void SetColours(Colour text, Colour background) override;

 protected:
  void Clicked() override;
};

class RadioButton : public PushButton {
 public:
  std::uint8_t value = 0;  // 0 or 1

  void Paint() override;
  std::int32_t GetValue() override { return value; }
  // Selecting clears the other radio buttons of its group: the run of
  // consecutive radio buttons around it among its parent's children.
  void SetValue(std::int32_t newValue) override;

 protected:
  void Clicked() override;
};

void InitPushButton(PushButton& button, const DialogRecord& record, Group* parent);
void InitCheckBox(CheckBox& box, const DialogRecord& record, Group* parent);
void InitRadioButton(RadioButton& button, const DialogRecord& record, Group* parent);

View* CreatePushButton(const DialogRecord& record, Group* parent);
View* CreateCheckBox(const DialogRecord& record, Group* parent);
View* CreateRadioButton(const DialogRecord& record, Group* parent);

// The images are loaded by the first button of each type and shared; the
// skin table frees them when it closes, so EndControls forgets them here.
void ForgetButtonImages();
