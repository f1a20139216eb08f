// Push buttons, check boxes and radio buttons in a built dialog under Wine,
// driven by real mouse and keyboard input; their looks are read back from
// the screen and compared with the skin images and the documented greys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls/buttons.h"
#include "controls/dialog.h"
#include "support/controls_helpers.h"
#include "images/skin_image_table.h"
#include "support/capture_log.h"

namespace {

class RecordingDialog : public Dialog {
 public:
  std::vector<std::pair<int, int>> commands;
  void Command(int code, int source) override { commands.emplace_back(code, source); }
};

using Commands = std::vector<std::pair<int, int>>;

const DialogRecord Template[] = {
    {950, 0, 0, 100, 100, 300, 200, ""},
    {100, PushButtonKind, 0, 20, 20, 76, 24, "OK"},
    {200, CheckBoxKind, 0, 20, 60, 120, 24, "Option"},
    {300, PushButtonKind, 0, 120, 20, 76, 24, "Nein"},
    {400, CheckBoxKind, 0, 150, 60, 120, 15, "Aus"},
    {501, RadioButtonKind, 0, 20, 100, 100, 13, "Eins"},
    {502, RadioButtonKind, 0, 20, 115, 100, 13, "Zwei"},
    {503, RadioButtonKind, 0, 20, 130, 100, 13, "Drei"},
    {0, LabelKind, 0, 20, 145, 100, 13, "Trenner"},
    {504, RadioButtonKind, 0, 20, 160, 100, 13, "Vier"},
};

class ControlsButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartControlsForTests()) << "default skin block missing: build the native tree first";
    // Every test loads the images anew, so each sees what loading reports.
    ForgetButtonImages();
    BuildDialog(dialog, Template, int(std::size(Template)), WindowKind::Main);
    button = dynamic_cast<PushButton*>(dialog.Child(100));
    box = dynamic_cast<CheckBox*>(dialog.Child(200));
    for (int i = 0; i < 4; ++i) radios[i] = dynamic_cast<RadioButton*>(dialog.Child(501 + i));
    ASSERT_TRUE(button && box && radios[0] && radios[1] && radios[2] && radios[3]);
    dialog.host->ShowMain("buttons");
    SetForegroundWindow(dialog.host->handle);
    PumpFor(100);
    dialog.commands.clear();
  }
  void TearDown() override { CloseTestDialog(dialog); }
  POINT Screen(int innerX, int innerY) {
    RECT outer = {};
    GetWindowRect(dialog.host->handle, &outer);
    return POINT{outer.left + dialog.host->border + innerX,
                 outer.top + dialog.host->border + innerY};
  }
  void MoveTo(int innerX, int innerY) {
    POINT at = Screen(innerX, innerY);
    MoveMouseTo(at.x, at.y);
  }
  void ClickInner(int innerX, int innerY) {
    POINT at = Screen(innerX, innerY);
    ClickAt(at.x, at.y);
  }
  Colour Pixel(int innerX, int innerY) {
    POINT at = Screen(innerX, innerY);
    return ScreenPixel(at.x, at.y);
  }
  // The screen at inner (x, y) shows the skin image pixel for pixel.
  void ExpectImage(const char* name, int innerX, int innerY) {
    const Image& image = SkinImages.GetSkinImage(name);
    POINT at = Screen(innerX, innerY);
    ScreenArea shown(at.x, at.y, image.Width(), image.Height());
    int differing = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        differing += shown.At(x, y) != PixelToColour(image.Pixel(x, y));
    EXPECT_EQ(differing, 0) << name << " at " << innerX << "," << innerY;
  }
  // The darkest grey inside a push button's interior.
  int DarkestInside(const View& view) {
    POINT at = Screen(view.x + 5, view.y + 5);
    ScreenArea inside(at.x, at.y, view.width - 10, view.height - 10);
    int darkest = 255;
    for (Colour pixel : inside.pixels)
      darkest = std::min({darkest, RedOf(pixel), GreenOf(pixel), BlueOf(pixel)});
    return darkest;
  }

  CaptureLog log;
  RecordingDialog dialog;
  PushButton* button = nullptr;
  CheckBox* box = nullptr;
  RadioButton* radios[4] = {};
};

TEST_F(ControlsButtons, APressDraggedOutAndBackInClicksOnceAndReleasedOutsideNotAtAll) {
  MoveTo(58, 32);
  PressLeft();
  EXPECT_TRUE(button->pressed);
  MoveTo(58, 80);
  EXPECT_FALSE(button->pressed);
  // The edges belong to the button while it follows the press.
  MoveTo(96, 32);
  EXPECT_TRUE(button->pressed);
  MoveTo(97, 32);
  EXPECT_FALSE(button->pressed);
  MoveTo(58, 32);
  EXPECT_TRUE(button->pressed);
  EXPECT_TRUE(dialog.commands.empty());
  ReleaseLeft();
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(dialog.commands, (Commands{{100, 0}}));

  dialog.commands.clear();
  MoveTo(58, 32);
  PressLeft();
  MoveTo(58, 80);
  ReleaseLeft();
  EXPECT_TRUE(dialog.commands.empty());
  EXPECT_FALSE(button->pressed);

  // Two clicks in a row (the second a double click) are two clicks.
  ClickInner(58, 32);
  ClickInner(58, 32);
  EXPECT_EQ(dialog.commands, (Commands{{100, 0}, {100, 0}}));
}

TEST_F(ControlsButtons, TheSpaceBarAndEnterPressAPushButtonAndOnABoxEnterAndEscGoToTheDialog) {
  SetFocus(button);
  KeyDownUp(VK_SPACE, true);
  PumpFor(50);
  EXPECT_TRUE(button->pressed);
  EXPECT_TRUE(dialog.commands.empty());
  KeyDownUp(VK_SPACE, false);
  PumpFor(50);
  EXPECT_FALSE(button->pressed);
  EXPECT_EQ(dialog.commands, (Commands{{100, 0}}));

  // The focus moves on while space is held: no click, not on the next control either.
  dialog.commands.clear();
  KeyDownUp(VK_SPACE, true);
  PumpFor(50);
  TypeKey(VK_TAB);
  EXPECT_EQ(FocusView, box);
  EXPECT_FALSE(button->pressed);
  KeyDownUp(VK_SPACE, false);
  PumpFor(50);
  EXPECT_TRUE(dialog.commands.empty());
  EXPECT_EQ(box->value, 0);

  // On a check box Enter and Esc go to the dialog.
  TypeKey(VK_RETURN);
  TypeKey(VK_ESCAPE);
  TypeKey('A');
  TypeKey(VK_LEFT);
  EXPECT_EQ(dialog.commands, (Commands{{13, 200}, {27, 200}}));

  // On a push button Enter presses it, as on every dialog of the platform;
  // Esc still goes to the dialog.
  dialog.commands.clear();
  SetFocus(dialog.Child(300));
  TypeKey(VK_RETURN);
  TypeKey(VK_ESCAPE);
  EXPECT_EQ(dialog.commands, (Commands{{300, 0}, {27, 300}}));
  EXPECT_FALSE(dynamic_cast<PushButton*>(dialog.Child(300))->pressed);
}

TEST_F(ControlsButtons, ACheckBoxTogglesByClickAndUnchecksSilentlyByRightClick) {
  EXPECT_EQ(box->height, 15);
  ClickInner(40, 67);
  EXPECT_EQ(box->value, 1);
  EXPECT_EQ(dialog.commands, (Commands{{200, 1}}));
  PumpFor(50);
  ExpectImage("check3", 20, 60);
  // The focused box shows its label on light blue.
  EXPECT_EQ(Pixel(34, 61), LightBlueColour);
  ClickInner(40, 67);
  EXPECT_EQ(box->value, 0);
  EXPECT_EQ(dialog.commands, (Commands{{200, 1}, {200, 0}}));

  dialog.commands.clear();
  box->SetValue(1);
  MoveTo(40, 67);
  RightButton(true);
  EXPECT_TRUE(box->pressed);
  RightButton(false);
  EXPECT_EQ(box->value, 0);
  EXPECT_FALSE(box->pressed);
  // The third state only where it is allowed.
  box->thirdStateAllowed = true;
  RightButton(true);
  RightButton(false);
  EXPECT_EQ(box->value, 2);
  PumpFor(50);
  ExpectImage("check5", 20, 60);
  EXPECT_TRUE(dialog.commands.empty());

  // Unfocused, the label is on its own background again; the text colour
  // and background can be changed.
  SetFocus(button);
  box->SetColours(BlackColour, WhiteColour);
  PumpFor(50);
  EXPECT_EQ(Pixel(34, 61), WhiteColour);
  // Right of the text the control is grey.
  EXPECT_EQ(Pixel(135, 61), BackgroundColour);
}

TEST_F(ControlsButtons, DisabledControlsIgnoreInputAndLookDimmed) {
  EnableById(dialog, 300, false);
  EnableById(dialog, 400, false);
  PumpFor(50);
  ClickInner(158, 32);
  ClickInner(170, 67);
  EXPECT_TRUE(dialog.commands.empty());
  EXPECT_EQ(GetValueById(dialog, 400), 0);
  // The tab walk passes them by.
  SetFocus(box);
  TypeKey(VK_TAB);
  EXPECT_EQ(FocusView, radios[0]);
  PumpFor(50);
  // Captions: black while enabled, grey 128 when disabled.
  EXPECT_EQ(DarkestInside(*button), 0);
  EXPECT_EQ(DarkestInside(*dialog.Child(300)), 128);
  ExpectImage("check2", 150, 60);
  ExpectImage("check1", 20, 60);
}

TEST_F(ControlsButtons, APushButtonIsDrawnFromItsCornersEdgesAndFocusColour) {
  SetFocus(box);
  PumpFor(50);
  const int left = 20, top = 20, right = 20 + 76 - 5, bottom = 20 + 24 - 5;
  auto checkEdges = [&](const int* lightSide, const int* darkSide) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "line " << i);
      EXPECT_EQ(Pixel(left + 30, top + i), Rgb(lightSide[i], lightSide[i], lightSide[i]));
      EXPECT_EQ(Pixel(left + i, top + 10), Rgb(lightSide[i], lightSide[i], lightSide[i]));
      EXPECT_EQ(Pixel(left + 30, bottom + 4 - i), Rgb(darkSide[i], darkSide[i], darkSide[i]));
      EXPECT_EQ(Pixel(right + 4 - i, top + 10), Rgb(darkSide[i], darkSide[i], darkSide[i]));
    }
    EXPECT_EQ(Pixel(left + 4, top + 10), BackgroundColour);
    EXPECT_EQ(Pixel(right, top + 10), BackgroundColour);
  };
  const int released[] = {255, 246, 237, 228}, shadow[] = {128, 150, 172, 194};
  checkEdges(released, shadow);
  ExpectImage("ltupbutton", left, top);
  ExpectImage("lbupbutton", left, bottom);
  ExpectImage("rtupbutton", right, top);
  ExpectImage("rbupbutton", right, bottom);
  EXPECT_EQ(Pixel(left + 6, top + 6), BackgroundColour);

  // Held down it has the pressed corners and edges, and the focus.
  MoveTo(58, 32);
  PressLeft();
  PumpFor(50);
  const int pressedLight[] = {128, 150, 172, 194}, pressedShadow[] = {246, 237, 228, 219};
  checkEdges(pressedLight, pressedShadow);
  ExpectImage("ltdwnbutton", left, top);
  ExpectImage("lbdwnbutton", left, bottom);
  ExpectImage("rtdwnbutton", right, top);
  ExpectImage("rbdwnbutton", right, bottom);
  EXPECT_EQ(Pixel(left + 6, top + 6), LightBlueColour);
  ReleaseLeft();
}

TEST_F(ControlsButtons, RadioButtonsSelectWithinTheirRunOfSiblings) {
  for (RadioButton* radio : radios) EXPECT_EQ(radio->height, 13);
  radios[3]->SetValue(1);
  radios[0]->SetValue(1);
  ClickInner(40, 121);
  EXPECT_EQ(dialog.commands, (Commands{{502, 0}}));
  EXPECT_EQ(radios[0]->value, 0);
  EXPECT_EQ(radios[1]->value, 1);
  EXPECT_EQ(radios[2]->value, 0);
  // The label ends the group: the fourth keeps its selection.
  EXPECT_EQ(radios[3]->value, 1);
  // A click on the selected one says nothing.
  ClickInner(40, 121);
  EXPECT_EQ(dialog.commands.size(), 1u);
  EXPECT_EQ(radios[1]->value, 1);
  radios[2]->SetValue(1);
  EXPECT_EQ(radios[1]->value, 0);

  // The skin has no radio images: each is reported once per loading.
  for (const char* name : {"radiopat0", "radiopat1", "radiopat2", "radiopat3"}) {
    std::string line = std::string("Bild ") + name + " nicht gefunden";
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), line), 1) << line;
  }
}

}  // namespace
