// The caption bar on the platform: composing its picture, the caption
// buttons' press, drag-off and release, and moving the window by its title.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/windows_api.h"
#include "controls/caption_bar.h"
#include "controls/controls.h"
#include "images/image.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"

namespace {

// The bar's gradient runs from white at the top to this grey at the bottom;
// the button pictures are resolved against the same gradient, so their
// transparent parts match the title area.
constexpr PixelValue CaptionGrey = MakePixel(143, 143, 143);
// The title of an inactive window: dark enough to read on the light
// gradient, lighter than the active window's black.
constexpr PixelValue InactiveTitle = MakePixel(96, 96, 96);
// Room kept free between the title and the bar's left edge or the buttons.
constexpr int TitleMargin = 4;
const char Ellipsis[] = "\x85";  // "…" in the ANSI code page

// A title that does not fit centred over the bar is centred in the room
// left of the buttons; one too long for that room is cut and ends in "…".
struct PlacedTitle {
  std::string text;
  int x = 0;
};
PlacedTitle PlaceTitle(const GlyphAtlas& atlas, const char* title, int barWidth, int areaWidth) {
  PlacedTitle placed{title, 0};
  const int room = areaWidth - 2 * TitleMargin;
  int textWidth = AtlasTextWidth(atlas, title);
  placed.x = (barWidth - textWidth) / 2;
  if (placed.x + textWidth <= areaWidth - TitleMargin) return placed;
  if (textWidth > room) {
    const int ellipsisWidth = AtlasTextWidth(atlas, Ellipsis);
    std::size_t length = placed.text.size();
    while (length > 0 && TextWidth(atlas.font, title, length) + ellipsisWidth > room) --length;
    placed.text.assign(title, length);
    placed.text += Ellipsis;
    textWidth = AtlasTextWidth(atlas, placed.text.c_str());
  }
  placed.x = std::max((areaWidth - textWidth) / 2, TitleMargin);
  return placed;
}
constexpr std::uint8_t ResizableBothWays = 12;

const Image& ButtonImage(const char* name) { return SkinImages.GetImage(name, CaptionGrey, OpaqueWhite); }

bool ShowsRestore(PlacementState placement) {
  return placement == PlacementState::Maximized ||
         placement == PlacementState::NormalToMaximized ||
         placement == PlacementState::MinimizedToMaximized;
}

}  // namespace

int CaptionButtonsWidth(WindowKind kind, std::uint8_t rootFlags) {
  if (kind != WindowKind::Main) return CaptionButtonWidth;
  return rootFlags == ResizableBothWays ? 3 * CaptionButtonWidth : 2 * CaptionButtonWidth;
}

CaptionButton CaptionHitTest(int px, int py, int top, int right, int buttonsWidth) {
  if (py < top || py >= top + CaptionBarHeight || px < right - buttonsWidth || px >= right)
    return CaptionTitle;
  if (px >= right - CaptionButtonWidth) return CaptionClose;
  if (px >= right - 2 * CaptionButtonWidth)
    return buttonsWidth == 2 * CaptionButtonWidth ? CaptionMinimize : CaptionMaximize;
  return CaptionMinimize;
}

View* CreateCaptionBar(const DialogRecord& record, Group* parent) {
  auto* bar = new CaptionBar;
  InitView(*bar, record, parent);
  bar->enabled = 1;
  bar->focusable = 0;
  bar->title.Borrow(record.text);
  // Always the full width of the window and the height of the buttons.
  bar->height = CaptionBarHeight;
  bar->width = parent ? parent->width : record.w;
  bar->pressedButton = 0;
  bar->pressPoint = Point16{};
  bar->UpdateButtonsWidth();
  return bar;
}

void CaptionBar::UpdateButtonsWidth() {
  ViewHost* host = Host();
  if (!host) return;
  buttonsWidth = std::uint16_t(CaptionButtonsWidth(host->kind, host->root ? host->root->anchor : 0));
}

CaptionButton CaptionBar::HitAt(int px, int py) {
  UpdateButtonsWidth();
  return CaptionHitTest(px, py, y, x + width, buttonsWidth);
}

void CaptionBar::Done() { title.Borrow(nullptr); }

void CaptionBar::SetText(const char* text) {
  title.Copy(text);
  InvalidateView(*this);
}

void CaptionBar::WindowActivated(int) { InvalidateView(*this); }

void CaptionBar::Paint() {
  ViewHost* host = Host();
  const char* shown = title.get();
  if (!host || !shown) return;
  DrawSurface& surface = host->surface;
  UpdateButtonsWidth();
  const int right = x + width;

  DrawImage(surface, right - CaptionButtonWidth, y,
            ButtonImage(pressedButton == CaptionClose ? "closebmp2" : "closebmp1"));
  if (buttonsWidth > CaptionButtonWidth)
    DrawImage(surface, right - buttonsWidth, y,
              ButtonImage(pressedButton == CaptionMinimize ? "minimizebmp2" : "minimizebmp1"));
  if (buttonsWidth > 2 * CaptionButtonWidth) {
    const bool pressed = pressedButton == CaptionMaximize;
    const char* name = ShowsRestore(host->placement) ? (pressed ? "restorebmp2" : "restorebmp1")
                                                     : (pressed ? "maximizebmp2" : "maximizebmp1");
    DrawImage(surface, right - 2 * CaptionButtonWidth, y, ButtonImage(name));
  }

  const int areaWidth = width - buttonsWidth;
  if (areaWidth <= 0 || height <= 0) return;
  Image area;
  CreateImage32(area, areaWidth, height);
  FillGradient(area, OpaqueWhite, CaptionGrey);
  // Centred over the whole bar, buttons included, when it fits there.
  const GlyphAtlas& atlas = ReadyAtlas(BoldAtlas);
  const PlacedTitle placed = PlaceTitle(atlas, shown, width, areaWidth);
  const int textY = (height - atlas.font.lineHeight) / 2 - 1;
  DrawTextIntoImage(atlas, placed.x, textY, area, placed.text.c_str(),
                    host->active ? OpaqueBlack : InactiveTitle);
  DrawImage(surface, x, y, area);
}

// --- Mouse ----------------------------------------------------------------------

void CaptionBar::InvalidateButton(int code) {
  UpdateButtonsWidth();
  const int right = x + width;
  int left = right - CaptionButtonWidth;
  if (code == CaptionMaximize) left = right - 2 * CaptionButtonWidth;
  else if (code == CaptionMinimize) left = right - buttonsWidth;
  InvalidateRect(Rect{left, y, left + CaptionButtonWidth, y + height});
}

void CaptionBar::ToggleMaximized() {
  ViewHost* host = Host();
  if (!host || !host->root || host->root->anchor != ResizableBothWays) return;
  host->PlacementCommand(host->placement == PlacementState::Maximized ? CommandRestore
                                                                      : CommandMaximize);
}

void CaptionBar::MouseDown(int px, int py) {
  pressPoint = Point16{std::int16_t(px), std::int16_t(py)};
  pressedButton = HitAt(px, py);
  if (pressedButton > 0) InvalidateButton(pressedButton);
}

void CaptionBar::MouseMove(int px, int py) {
  UsePointerCursor();
  ViewHost* host = Host();
  if (!host || host->pressed != this) return;
  if (pressedButton == CaptionTitle) {
    // After the move the pointer is at pressPoint again in inner
    // coordinates, so pressPoint stays as it is.
    host->MoveTo(host->x + px - pressPoint.x, host->y + py - pressPoint.y);
    return;
  }
  const int hit = HitAt(px, py);
  if (hit == pressedButton) return;
  if (pressedButton > 0) {
    InvalidateButton(pressedButton);
    pressedButton = std::int8_t(-pressedButton);
  } else if (hit == -pressedButton) {
    InvalidateButton(hit);
    pressedButton = std::int8_t(hit);
  }
}

void CaptionBar::MouseUp(int, int) {
  const int button = pressedButton;
  pressedButton = 0;
  if (button <= 0) return;
  InvalidateButton(button);
  ViewHost* host = Host();
  if (!host) return;
  switch (button) {
    case CaptionClose:
      if (host->root) host->root->Close();
      break;
    case CaptionMaximize: ToggleMaximized(); break;
    case CaptionMinimize: host->PlacementCommand(CommandMinimize); break;
  }
}

void CaptionBar::DoubleClick(int, int) {
  ViewHost* host = Host();
  if (host && host->kind == WindowKind::Main) ToggleMaximized();
}
