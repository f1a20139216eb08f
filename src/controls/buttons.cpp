// The pure rules of the buttons: caption placement, box images, value steps.
#include "controls/buttons.h"

CaptionOrigin PushButtonCaptionOrigin(int left, int top, int width, int height, int textWidth,
                                      int lineHeight, bool pressed) {
  int shift = pressed ? 1 : 0;
  // A caption wider than the button starts left of it: width 75 and text 80 give -5 / 2 = -2, plus
  // 1 while pressed.
  return CaptionOrigin{left + (width - textWidth) / 2 + shift,
                       top + (height - lineHeight) / 2 + shift};
}

const char* CheckBoxImageName(int value, bool dimmed) {
  static const char* const names[3][2] = {
      {"check1", "check2"}, {"check3", "check4"}, {"check5", "check6"}};
  // Keeps the row index inside the table; a value of 3 would read past its end.
  if (value < 0 || value > 2) value = 0;
  return names[value][dimmed ? 1 : 0];
}

const char* RadioButtonImageName(int value, bool dimmed) {
  static const char* const names[2][2] = {{"radiopat0", "radiopat2"}, {"radiopat1", "radiopat3"}};
  return names[value != 0 ? 1 : 0][dimmed ? 1 : 0];
}

int CheckBoxClickValue(int value) { return value == 0 ? 1 : 0; }

int CheckBoxRightClickValue(int value, bool thirdStateAllowed) {
  // A checked box goes to 0 first, so reaching 2 from 1 takes two right clicks.
  return value == 0 && thirdStateAllowed ? 2 : 0;
}
