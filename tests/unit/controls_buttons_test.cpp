// Button rules without a window: caption placement, box images, value steps.
#include <gtest/gtest.h>

#include <string>

#include "controls/buttons.h"

namespace {

// The button's corner is at 10, 20, and half the spare room is added on each axis: (76 - 15) / 2 =
// 30 and (24 - 13) / 2 = 5. Pressing shifts the caption one pixel right and down. The last case
// tells truncation from flooring: (10 - 13) / 2 must give -1, not -2.
TEST(ControlsButtonRules, CaptionIsCentredTruncatingTowardZero) {
  struct Case {
    int width, height, textWidth, lineHeight;
    bool pressed;
    int x, y;
  } cases[] = {
      {76, 24, 15, 13, false, 10 + 30, 20 + 5},
      {76, 24, 15, 13, true, 10 + 31, 20 + 6},
      // A caption wider than the button starts left of it: (10 - 15) / 2 = -2.
      {10, 10, 15, 13, false, 10 - 2, 20 - 1},
  };
  for (const Case& c : cases) {
    CaptionOrigin origin =
        PushButtonCaptionOrigin(10, 20, c.width, c.height, c.textWidth, c.lineHeight, c.pressed);
    EXPECT_EQ(origin.x, c.x) << c.width << " " << c.textWidth << " " << c.pressed;
    EXPECT_EQ(origin.y, c.y) << c.height << " " << c.lineHeight << " " << c.pressed;
  }
}

TEST(ControlsButtonRules, BoxImagesByValueAndDimming) {
  EXPECT_EQ(std::string(CheckBoxImageName(0, false)), "check1");
  EXPECT_EQ(std::string(CheckBoxImageName(0, true)), "check2");
  EXPECT_EQ(std::string(CheckBoxImageName(1, false)), "check3");
  EXPECT_EQ(std::string(CheckBoxImageName(1, true)), "check4");
  EXPECT_EQ(std::string(CheckBoxImageName(2, false)), "check5");
  EXPECT_EQ(std::string(CheckBoxImageName(2, true)), "check6");
  // A value outside 0 to 2 falls back to the image of value 0.
  EXPECT_EQ(std::string(CheckBoxImageName(7, false)), "check1");
  // Radio images are numbered value first, plus 2 when dimmed, unlike the check box pairs above.
  EXPECT_EQ(std::string(RadioButtonImageName(0, false)), "radiopat0");
  EXPECT_EQ(std::string(RadioButtonImageName(1, false)), "radiopat1");
  EXPECT_EQ(std::string(RadioButtonImageName(0, true)), "radiopat2");
  EXPECT_EQ(std::string(RadioButtonImageName(1, true)), "radiopat3");
}

// A plain click never leads to 2; only a right click with the flag set does, and only from 0. Both
// kinds of click take 1 and 2 back to 0.
TEST(ControlsButtonRules, CheckBoxValueSteps) {
  EXPECT_EQ(CheckBoxClickValue(0), 1);
  EXPECT_EQ(CheckBoxClickValue(1), 0);
  EXPECT_EQ(CheckBoxClickValue(2), 0);
  EXPECT_EQ(CheckBoxRightClickValue(0, false), 0);
  EXPECT_EQ(CheckBoxRightClickValue(0, true), 2);
  EXPECT_EQ(CheckBoxRightClickValue(1, true), 0);
  EXPECT_EQ(CheckBoxRightClickValue(2, true), 0);
}

}  // namespace
