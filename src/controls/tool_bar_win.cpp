// The toolbar's painting and mouse handling.
//
// Each cell is composed in a memory image and copied to the window in one
// step, so that the button images, which keep their alpha, are blended over
// the grey or the highlight gradient and never over what was on screen.
#include "controls/tool_bar.h"

#include "base/windows_api.h"
#include "controls/controls.h"
#include "images/image.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"

namespace {

// The caps of a highlighted and of a pressed button, and the separator; all
// toolbars share them. They belong to the skin table's cache, and they are
// looked up again (a cache hit) for every toolbar built, so that a toolbar
// never holds an image of a skin table that was closed and opened again.
struct SharedToolImages {
  const Image* upLeft = nullptr;
  const Image* upRight = nullptr;
  const Image* downLeft = nullptr;
  const Image* downRight = nullptr;
  const Image* separator = nullptr;
};
SharedToolImages Shared;

void LoadSharedImages() {
  Shared.upLeft = &SkinImages.GetSkinImage("Up24Left");
  Shared.upRight = &SkinImages.GetSkinImage("Up24Right");
  Shared.downLeft = &SkinImages.GetSkinImage("Down24Left");
  Shared.downRight = &SkinImages.GetSkinImage("Down24Right");
  Shared.separator = &SkinImages.GetSkinImage("tbsep");
}

constexpr PixelValue HighlightGreyPixel = MakePixel(161, 161, 161);

}  // namespace

View* CreateToolBar(const DialogRecord& record, Group* parent) {
  LoadSharedImages();
  auto* bar = new ToolBar;
  InitView(*bar, record, parent);
  bar->enabled = 1;
  bar->focusable = 0;
  bar->hot = 0;
  bar->pressed = 0;
  // The template's text field carries the table (ToolTableText); the table
  // itself is writable data, so taking the const away is sound.
  bar->table = const_cast<ToolButtonRecord*>(reinterpret_cast<const ToolButtonRecord*>(record.text));
  bar->vertical = IsVerticalStrip(bar->width, bar->height);
  if (bar->table) {
    // Raw images: they are blended over the grey and over the highlight.
    for (int i = 0; i < ToolRecordLimit && bar->table[i].kind != EndOfTools; ++i) {
      ToolButtonRecord& button = bar->table[i];
      button.image = nullptr;
      if (button.kind != SeparatorTool && button.imageName)
        button.image = &SkinImages.GetSkinImageRaw(button.imageName);
    }
  }
  bar->count = std::uint8_t(LayOutToolButtons(bar->table, bar->vertical, Shared.separator->Width()));
  return bar;
}

void ToolBar::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  SetSurfaceFont(surface, NormalFont);
  ::SetColours(surface, BlackColour, BackgroundColour);
  Rect strip = GetBounds(*this);
  for (int i = 0; i < count; ++i) PaintCell(table[i], ToolCell(table[i], strip, vertical), i + 1);
  int end = ToolCellsLength(table, count);
  if (vertical)
    FillRect(surface, strip.left, strip.top + end, strip.right, strip.bottom);
  else
    FillRect(surface, strip.left + end, strip.top, strip.right, strip.bottom);
}

void ToolBar::PaintCell(const ToolButtonRecord& record, const Rect& cell, int index) {
  DrawSurface& surface = Host()->surface;
  if (cell.IsEmpty()) return;
  if (record.kind == SeparatorTool) {
    // The separator picture need not fill its cell (a vertical strip's cell
    // is 16 pixels high): the rest is grey, and the picture stays inside.
    FillRect(surface, cell.left, cell.top, cell.right, cell.bottom);
    Rect outer = surface.clip;
    Rect inside = cell;
    if (IntersectClip(inside, outer)) {
      surface.clip = inside;
      DrawImage(surface, cell.left, cell.top, *Shared.separator);
      surface.clip = outer;
    }
    return;
  }
  bool isHot = index == hot;
  bool sunk = record.down || (isHot && pressed);
  Image picture;
  if (!isHot && !sunk) {
    CreateImage32(picture, cell.Width(), cell.Height());
    FillGradient(picture, BackgroundPixel, BackgroundPixel);
    if (record.image) CompositeImage(picture, ToolImageMargin, ToolImageMargin, *record.image);
    DrawImage(surface, cell.left, cell.top, picture);
    return;
  }
  DrawImage(surface, cell.left, cell.top, sunk ? *Shared.downLeft : *Shared.upLeft);
  DrawImage(surface, cell.right - ToolCapWidth, cell.top, sunk ? *Shared.downRight : *Shared.upRight);
  int middleWidth = cell.Width() - 2 * ToolCapWidth;
  if (middleWidth <= 0) return;
  // Between the caps: the gradient with the image at the same place as in
  // the plain cell.
  CreateImage32(picture, middleWidth, cell.Height());
  if (sunk)
    FillGradient(picture, HighlightGreyPixel, WhitePixel);
  else
    FillGradient(picture, WhitePixel, HighlightGreyPixel);
  if (record.image) CompositeImage(picture, ToolImageMargin - ToolCapWidth, ToolImageMargin, *record.image);
  DrawImage(surface, cell.left + ToolCapWidth, cell.top, picture);
}

void ToolBar::RepaintButton(int index) {
  if (index == 0 || index > count) return;
  const ToolButtonRecord& record = table[index - 1];
  if (record.kind == SeparatorTool) return;
  InvalidateRect(ToolCell(record, GetBounds(*this), vertical));
}

void ToolBar::MouseMove(int px, int py) {
  UsePointerCursor();
  int index = ToolButtonAt(table, count, GetBounds(*this), vertical, px, py);
  if (index == 0)
    TipWindow.Close();
  else if (index != hot && Host())
    TipWindow.ShowTip(*Host(), px, py, table[index - 1].tooltip);
  if (index != hot) {
    RepaintButton(hot);
    hot = std::uint8_t(index);
    RepaintButton(hot);
  }
}

void ToolBar::MouseDown(int px, int py) {
  pressed = 1;
  RepaintButton(hot);
}

void ToolBar::MouseUp(int px, int py) {
  if (!pressed) return;
  pressed = 0;
  int index = ToolButtonAt(table, count, GetBounds(*this), vertical, px, py);
  // Normally the moves of the drag have brought hot here already; if not,
  // the button that was hot must lose its pressed look.
  if (index != hot) RepaintButton(hot);
  hot = std::uint8_t(index);
  if (index == 0) return;
  ToolButtonRecord& record = table[index - 1];
  switch (record.kind) {
    case PushTool: RepaintButton(index); break;
    case ToggleTool:
      // A button that comes up shows the highlight now; one that goes down
      // already shows the pressed look.
      if (record.down) RepaintButton(index);
      record.down = !record.down;
      break;
    case RadioTool:
      if (record.down) return;
      for (int i = 0; i < count; ++i) {
        if (table[i].kind == RadioTool && table[i].down) {
          table[i].down = 0;
          RepaintButton(i + 1);
        }
      }
      record.down = 1;
      RepaintButton(index);
      break;
    default: return;
  }
  if (parent) parent->Command(record.command, id);
}

void ToolBar::MouseLeave() {
  TipWindow.Close();
  RepaintButton(hot);
  hot = 0;
}
