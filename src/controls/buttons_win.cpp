// The buttons on their window: skin images, edges and captions, and the
// press handling shared by the three types.
#include "controls/buttons.h"

#include <cstring>

#include "controls/controls.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"

namespace {

constexpr int SpaceKey = 0x20;
constexpr int ReturnKey = 13;
constexpr int EscapeKey = 27;

// The corners fill 5 x 5 pixels: left-top, left-bottom, right-top, right-bottom.
constexpr int CornerSize = 5;
constexpr int CheckLabelOffset = 13;
constexpr int RadioLabelOffset = 12;
constexpr int LabelTextOffset = 5;
constexpr int CheckBoxHeight = 15;
constexpr int RadioButtonHeight = 13;

struct ButtonImages {
  bool loaded = false;
  const Image* up[4] = {};
  const Image* down[4] = {};
};
struct BoxImages {
  bool loaded = false;
  const Image* images[6] = {};
};

ButtonImages PushImages;
BoxImages CheckImages;
BoxImages RadioImages;

void LoadPushImages() {
  if (PushImages.loaded) return;
  static const char* const up[4] = {"ltupbutton", "lbupbutton", "rtupbutton", "rbupbutton"};
  static const char* const down[4] = {"ltdwnbutton", "lbdwnbutton", "rtdwnbutton", "rbdwnbutton"};
  for (int i = 0; i < 4; ++i) {
    PushImages.up[i] = &SkinImages.GetSkinImage(up[i]);
    PushImages.down[i] = &SkinImages.GetSkinImage(down[i]);
  }
  PushImages.loaded = true;
}

// Box images in the order value 0, 1, 2, each normal then dimmed.
void LoadBoxImages(BoxImages& box, const char* (*name)(int, bool), int values) {
  if (box.loaded) return;
  for (int value = 0; value < values; ++value)
    for (int dimmed = 0; dimmed < 2; ++dimmed)
      box.images[value * 2 + dimmed] = &SkinImages.GetSkinImage(name(value, dimmed != 0));
  box.loaded = true;
}

const Image& BoxImage(const BoxImages& box, int value, bool dimmed) {
  return *box.images[value * 2 + (dimmed ? 1 : 0)];
}

// A one-pixel line in a grey, as a fill: no pens to keep for these greys.
void GreyRow(DrawSurface& surface, int grey, int left, int y, int right) {
  SetBackColour(surface, Rgb(grey, grey, grey));
  FillRect(surface, left, y, right, y + 1);
}
void GreyColumn(DrawSurface& surface, int grey, int x, int top, int bottom) {
  SetBackColour(surface, Rgb(grey, grey, grey));
  FillRect(surface, x, top, x + 1, bottom);
}

// The box image at the control's top-left corner; what it leaves of the
// strip left of the label is filled grey, so no old pixels stay behind.
void PaintBox(DrawSurface& surface, const View& view, const Image& image, int labelOffset) {
  DrawImage(surface, view.x, view.y, image);
  SetBackColour(surface, BackgroundColour);
  int right = view.x + labelOffset, bottom = view.y + view.height;
  int imageRight = view.x + image.Width(), imageBottom = view.y + image.Height();
  if (imageRight < right) FillRect(surface, imageRight, view.y, right, bottom);
  if (imageBottom < bottom) FillRect(surface, view.x, imageBottom, imageRight, bottom);
}

// The label right of a box: the text on its background up to the end of
// the text, grey for the rest of the control.
void PaintBoxLabel(DrawSurface& surface, const View& view, const char* text, int labelOffset,
                   Colour textColour, Colour background) {
  SetSurfaceFont(surface, NormalFont);
  std::size_t length = std::strlen(text);
  int left = view.x + labelOffset;
  int end = left + LabelTextOffset + TextWidth(NormalFont, text, length);
  ::SetColours(surface, textColour, FocusView == &view ? LightBlueColour : background);
  TextInRect(surface, LabelTextOffset, text, Rect{left, view.y, end, view.y + view.height},
             length);
  SetBackColour(surface, BackgroundColour);
  FillRect(surface, end, view.y, view.x + view.width, view.y + view.height);
}

}  // namespace

void ForgetButtonImages() {
  PushImages = ButtonImages{};
  CheckImages = BoxImages{};
  RadioImages = BoxImages{};
}

// --- Construction -------------------------------------------------------------

void InitPushButton(PushButton& button, const DialogRecord& record, Group* parent) {
  InitView(button, record, parent);
  button.enabled = 1;
  button.focusable = 1;
  button.pressed = false;
  button.text.Borrow(record.text ? record.text : "");
  LoadPushImages();
}

void InitCheckBox(CheckBox& box, const DialogRecord& record, Group* parent) {
  InitPushButton(box, record, parent);
  box.height = CheckBoxHeight;
  box.textColour = BlackColour;
  box.textBackground = BackgroundColour;
  box.value = 0;
  box.thirdStateAllowed = false;
  LoadBoxImages(CheckImages, CheckBoxImageName, 3);
}

void InitRadioButton(RadioButton& button, const DialogRecord& record, Group* parent) {
  InitPushButton(button, record, parent);
  button.height = RadioButtonHeight;
  button.value = 0;
  LoadBoxImages(RadioImages, RadioButtonImageName, 2);
}

View* CreatePushButton(const DialogRecord& record, Group* parent) {
  auto* button = new PushButton;
  InitPushButton(*button, record, parent);
  return button;
}

View* CreateCheckBox(const DialogRecord& record, Group* parent) {
  auto* box = new CheckBox;
  InitCheckBox(*box, record, parent);
  return box;
}

View* CreateRadioButton(const DialogRecord& record, Group* parent) {
  auto* button = new RadioButton;
  InitRadioButton(*button, record, parent);
  return button;
}

// --- Press handling -------------------------------------------------------------

void PushButton::SetPressed(bool flag) {
  if (pressed == flag) return;
  pressed = flag;
  InvalidateView(*this);
}

void PushButton::CompleteClick() {
  if (!pressed) return;
  SetPressed(false);
  Clicked();
}

void PushButton::Clicked() {
  if (parent) parent->Command(id, 0);
}

void PushButton::MouseDown(int, int) { SetPressed(true); }

void PushButton::MouseUp(int, int) { CompleteClick(); }

void PushButton::MouseMove(int px, int py) {
  UsePointerCursor();
  ViewHost* host = Host();
  if (!host || host->pressed != this) return;
  // Edges included: the press follows the pointer out and back in.
  SetPressed(x <= px && px <= x + width && y <= py && py <= y + height);
}

void PushButton::KeyDown(int key) {
  if (key == SpaceKey) {
    SetPressed(true);
  } else if (key == ReturnKey && kind == PushButtonKind) {
    // Enter presses the focused push button, as on every dialog of the
    // platform; on a check box or radio button the dialog decides.
    SetPressed(false);
    Clicked();
  } else if (key == ReturnKey || key == EscapeKey) {
    // The dialog decides what Enter and Esc do.
    View::KeyDown(key);
  }
}

void PushButton::KeyUp(int key) {
  if (key == SpaceKey) CompleteClick();
}

void PushButton::LoseFocus() {
  // No click for a press the focus walked away from.
  pressed = false;
  InvalidateView(*this);
}

void PushButton::GotFocus() { InvalidateView(*this); }

void PushButton::SetText(const char* newText) {
  text.Copy(newText);
  InvalidateView(*this);
}

void PushButton::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  const int right = x + width - CornerSize, bottom = y + height - CornerSize;
  const Image* const* corners = pressed ? PushImages.down : PushImages.up;
  if (corners[0]) {
    DrawImage(surface, x, y, *corners[0]);
    DrawImage(surface, x, bottom, *corners[1]);
    DrawImage(surface, right, y, *corners[2]);
    DrawImage(surface, right, bottom, *corners[3]);
  }
  // Outermost line first.
  static const int lightEdges[4] = {255, 246, 237, 228};
  static const int darkEdges[4] = {128, 150, 172, 194};
  static const int pressedShadow[4] = {246, 237, 228, 219};
  const int* topLeft = pressed ? darkEdges : lightEdges;
  const int* bottomRight = pressed ? pressedShadow : darkEdges;
  for (int i = 0; i < 4; ++i) {
    GreyRow(surface, topLeft[i], x + CornerSize, y + i, right);
    GreyColumn(surface, topLeft[i], x + i, y + CornerSize, bottom);
    GreyRow(surface, bottomRight[i], x + CornerSize, bottom + 4 - i, right);
    GreyColumn(surface, bottomRight[i], right + 4 - i, y + CornerSize, bottom);
  }
  SetBackColour(surface, BackgroundColour);
  FillRect(surface, x + 4, y + CornerSize, x + 5, bottom);
  FillRect(surface, right, y + CornerSize, right + 1, bottom);
  FillRect(surface, x + CornerSize, y + 4, right, y + 5);
  FillRect(surface, x + CornerSize, bottom, right, bottom + 1);

  SetSurfaceFont(surface, NormalFont);
  ::SetColours(surface, enabled ? BlackColour : GreyColour,
             FocusView == this ? LightBlueColour : BackgroundColour);
  const char* caption = text.get();
  std::size_t length = std::strlen(caption);
  CaptionOrigin origin = PushButtonCaptionOrigin(
      x, y, width, height, TextWidth(NormalFont, caption, length), NormalFont.lineHeight, pressed);
  // Opaque and clipped to the interior: the interior is filled at the same time.
  TextOut(surface, origin.x, origin.y, caption, length,
          Rect{x + CornerSize, y + CornerSize, right, bottom});
}

// --- Check box ------------------------------------------------------------------

void CheckBox::Done() { text.Borrow(""); }

void CheckBox::SetValue(std::int32_t newValue) {
  if (value == std::uint8_t(newValue)) return;
  value = std::uint8_t(newValue);
  InvalidateView(*this);
}

void CheckBox::SetColours(Colour text, Colour background) {
  if (text == textColour && background == textBackground) return;
  textColour = text;
  textBackground = background;
  InvalidateView(*this);
}

void CheckBox::Clicked() {
  value = std::uint8_t(CheckBoxClickValue(value));
  InvalidateView(*this);
  if (parent) parent->Command(id, value);
}

void CheckBox::RightDown(int, int) { SetPressed(true); }

void CheckBox::RightUp(int, int) {
  if (!pressed) return;
  // A right click changes the value silently.
  value = std::uint8_t(CheckBoxRightClickValue(value, thirdStateAllowed));
  pressed = false;
  InvalidateView(*this);
}

void CheckBox::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  PaintBoxLabel(surface, *this, text.get(), CheckLabelOffset, textColour, textBackground);
  int shown = value <= 2 ? value : 0;
  PaintBox(surface, *this, BoxImage(CheckImages, shown, pressed || !enabled), CheckLabelOffset);
}

// --- Radio button ---------------------------------------------------------------

void RadioButton::SetValue(std::int32_t newValue) {
  value = newValue != 0 ? 1 : 0;
  InvalidateView(*this);
  if (!value || !parent) return;
  std::vector<View*>& siblings = parent->children;
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at] != this) ++at;
  if (at == siblings.size()) return;
  for (std::size_t i = at; i-- > 0 && siblings[i]->kind == RadioButtonKind;)
    siblings[i]->SetValue(0);
  for (std::size_t i = at + 1; i < siblings.size() && siblings[i]->kind == RadioButtonKind; ++i)
    siblings[i]->SetValue(0);
}

void RadioButton::Clicked() {
  // A click on the selected button of a group says nothing new.
  if (value != 0) return;
  SetValue(1);
  if (parent) parent->Command(id, 0);
}

void RadioButton::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  PaintBoxLabel(surface, *this, text.get(), RadioLabelOffset, BlackColour, BackgroundColour);
  PaintBox(surface, *this, BoxImage(RadioImages, value, pressed || !enabled), RadioLabelOffset);
}
