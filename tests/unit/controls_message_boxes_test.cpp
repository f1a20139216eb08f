// The message boxes' rules: growing to the text, placing the buttons, and
// which commands answer the confirmation and input boxes.
#include <gtest/gtest.h>

#include "controls/message_boxes.h"

namespace {

constexpr int Room = 10000;

TEST(MessageBoxRules, TheBoxGrowsToItsTextAndNeverShrinks) {
  // The notice label is 156 x 20; a line of Tahoma 8 is 13 pixels high.
  struct Case {
    int lines, widest;
    int dx, dy;
  } cases[] = {
      {1, 40, 0, 0},      // a short message leaves the template size
      {1, 151, 0, 0},     // exactly fits: 151 + 5 = 156
      {1, 152, 1, 0},     // one pixel more
      {1, 400, 249, 0},   // a long single line widens only
      {2, 100, 0, 13},    // 2 x 13 + 7 - 20
      {3, 160, 9, 26},    // three lines (two CR LF) and a bit wider
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BoxGrowth growth = GrowthForText(c.lines, c.widest, 13, 156, 20, Room, Room);
    EXPECT_EQ(growth.dx, c.dx) << c.lines << " lines, " << c.widest << " wide";
    EXPECT_EQ(growth.dy, c.dy) << c.lines << " lines, " << c.widest << " wide";
  }
}

TEST(MessageBoxRules, GrowthStopsAtTheScreen) {
  // The widest measure a label gives would overflow a window's 16-bit size.
  BoxGrowth growth = GrowthForText(255, 65535, 13, 156, 20, 820, 680);
  EXPECT_EQ(growth.dx, 820);
  EXPECT_EQ(growth.dy, 680);
  // A box already as large as the screen does not grow, nor shrink.
  growth = GrowthForText(3, 400, 13, 156, 20, -4, 0);
  EXPECT_EQ(growth.dx, 0);
  EXPECT_EQ(growth.dy, 0);
}

TEST(MessageBoxRules, ButtonsAreCentredOrSpacedIntoThirds) {
  EXPECT_EQ(CentredButtonX(204, 76), 64);  // the template's place
  EXPECT_EQ(CentredButtonX(453, 76), 188);
  // The confirmation box's template places: 12 and 96.
  ButtonPair pair = SpacedButtons(180, 72, 72);
  EXPECT_EQ(pair.yesX, 12);
  EXPECT_EQ(pair.noX, 96);
  // Widened: thirds of what the buttons leave, rounded down.
  pair = SpacedButtons(350, 72, 72);
  EXPECT_EQ(pair.yesX, 68);
  EXPECT_EQ(pair.noX, 208);
}

TEST(MessageBoxRules, ConfirmationAnswers) {
  struct Case {
    int code, source;
    BoxAnswer answer;
  } cases[] = {
      {YesButtonId, 0, BoxAnswer::Accept},
      {13, YesButtonId, BoxAnswer::Accept},
      {13, 0, BoxAnswer::Accept},
      {'J', 0, BoxAnswer::Accept},
      {'Y', 0, BoxAnswer::Accept},
      {NoButtonId, 0, BoxAnswer::Reject},
      {27, YesButtonId, BoxAnswer::Reject},
      {27, NoButtonId, BoxAnswer::Reject},
      {'N', 0, BoxAnswer::Reject},
      // Enter on the focused "Nein" means "Nein".
      {13, NoButtonId, BoxAnswer::Reject},
      {OkButtonId, 0, BoxAnswer::None},
      {116, YesButtonId, BoxAnswer::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConfirmAnswer(c.code, c.source), c.answer) << c.code << " from " << c.source;
  EXPECT_EQ(ConfirmKeyCode('j'), 'J');
  EXPECT_EQ(ConfirmKeyCode('Y'), 'Y');
  EXPECT_EQ(ConfirmKeyCode('n'), 'N');
  EXPECT_EQ(ConfirmKeyCode('x'), 0);
  EXPECT_EQ(ConfirmKeyCode(0), 0);
}

TEST(MessageBoxRules, InputAnswers) {
  struct Case {
    int code, source;
    BoxAnswer answer;
  } cases[] = {
      {OkButtonId, 0, BoxAnswer::Accept},
      {13, InputFieldId, BoxAnswer::Accept},
      {13, OkButtonId, BoxAnswer::Accept},
      {CancelButtonId, 0, BoxAnswer::Reject},
      {27, InputFieldId, BoxAnswer::Reject},
      // Enter on the focused "Abbrechen" cancels.
      {13, CancelButtonId, BoxAnswer::Reject},
      {116, InputFieldId, BoxAnswer::None},
      {'J', 0, BoxAnswer::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InputAnswer(c.code, c.source), c.answer) << c.code << " from " << c.source;
}

}  // namespace
