// The popup menu's window: opening at a point, drawing the rows, and the
// pointer and keys that move the selection and choose an entry.
#include <algorithm>
#include <cstring>

#include "base/windows_api.h"
#include "controls/popup_menu.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"
#include "toolkit/view.h"

namespace {

// The window whose inner coordinates the owner's points are given in.
Window* WindowOf(View* owner) {
  if (!owner) return nullptr;
  if (ViewHost* host = owner->Host()) return host;
  // A root group is its window's own view.
  if (auto* root = dynamic_cast<Group*>(owner)) return root->host;
  return nullptr;
}

}  // namespace

void PopupMenu::Init(MenuItemTable items, View* menuOwner) {
  owner = menuOwner;
  table = items;
  selected = 0;
  MenuLayout layout = MeasureMenu(items, NormalFont);
  count = layout.count;
  images.assign(count, nullptr);
  if (count > 0)
    InitWindow(0, 0, layout.width, layout.height, WindowKind::Popup, SizingMode::Fixed);
}

void PopupMenu::ShowAt(int px, int py) {
  if (count == 0) return;
  if (handle) Close();
  if (Window* window = WindowOf(owner)) window->InnerToScreen(px, py);
  // Kept on the screen at the right and bottom edges only: a point left of
  // or above the screen is where the user asked for the menu.
  x = std::int16_t(std::min(px, ScreenWidth - width));
  y = std::int16_t(std::min(py, ScreenHeight - height));
  Show();
}

// --- Drawing ------------------------------------------------------------------------

void PopupMenu::Draw() {
  const int innerWidth = width - 2 * border, innerHeight = height - 2 * border;
  SetSurfaceFont(surface, NormalFont);
  SetBackColour(surface, BackgroundColour);
  FillRect(surface, 0, 0, MenuImageColumn, innerHeight);
  int top = 0;
  for (int i = 0; i < count; ++i) {
    const MenuItem& item = table[i];
    if (item.kind == MenuEntry) {
      if (item.disabled)
        SetColours(surface, BackgroundColour, WhiteColour);
      else if (selected == i + 1)
        SetColours(surface, BlackColour, LightBlueColour);
      else
        SetColours(surface, BlackColour, WhiteColour);
      const char* text = item.text ? item.text : "";
      const int bottom = top + MenuEntryHeight;
      if (const char* tab = std::strchr(text, '\t')) {
        // The shortcut ends 2 pixels before the right edge; the label gets
        // what is left of it.
        const char* shortcut = tab + 1;
        int shortcutLeft = innerWidth - TextWidth(NormalFont, shortcut) - 6;
        TextInRect(surface, 4, shortcut, Rect{shortcutLeft, top, innerWidth, bottom},
                   std::strlen(shortcut));
        TextInRect(surface, 4, text, Rect{MenuImageColumn, top, shortcutLeft, bottom},
                   std::size_t(tab - text));
      } else {
        TextInRect(surface, 4, text, Rect{MenuImageColumn, top, innerWidth, bottom},
                   std::strlen(text));
      }
      if (item.imageName) {
        if (!images[i]) images[i] = &SkinImages.GetSkinImage(item.imageName);
        SetBackColour(surface, BackgroundColour);
        DrawImage(surface, 6, top + 2, *images[i]);
      }
    } else if (item.kind == MenuSeparator) {
      SetBackColour(surface, WhiteColour);
      FillRect(surface, MenuImageColumn, top, innerWidth, top + MenuSeparatorHeight);
      SetPen(surface, GreyPen);
      HorizontalLine(surface, 30, top + 3, innerWidth);
    }
    top += MenuRowHeight(item);
  }
}

void PopupMenu::InvalidateRecord(int record) {
  if (record < 1 || record > count) return;
  int top = MenuRowTop(table, record);
  // The image column does not change with the selection.
  InvalidateRect(Rect{MenuImageColumn, top, width - 2 * border,
                      top + MenuRowHeight(table[record - 1])});
}

void PopupMenu::Select(int record) {
  if (record == selected) return;
  int old = selected;
  selected = std::uint8_t(record);
  InvalidateRecord(old);
  InvalidateRecord(record);
}

// --- Input --------------------------------------------------------------------------

void PopupMenu::Choose() {
  if (selected < 1 || selected > count) return;
  std::uint16_t command = table[selected - 1].command;
  // The menu is gone before the owner acts on the command (which may open a
  // dialog of its own).
  Close();
  if (owner) owner->Command(command, 0);
}

void PopupMenu::MouseMove(int px, int py) {
  UsePointerCursor();
  int record = MenuRecordAt(table, count, width - 2 * border, px, py);
  if (record == 0) {
    Select(0);
    return;
  }
  const MenuItem& item = table[record - 1];
  if (item.kind == MenuSeparator)
    Select(0);
  else if (Selectable(item))
    Select(record);
  // A disabled entry leaves the selection as it is.
}

void PopupMenu::LeftUp(int px, int py) {
  // Only the entry under the pointer is chosen: a release on a separator, a
  // disabled entry or outside the rows chooses nothing, even when an earlier
  // selection is still highlighted.
  int record = MenuRecordAt(table, count, width - 2 * border, px, py);
  if (record == 0 || !Selectable(table[record - 1])) return;
  Select(record);
  Choose();
}

void PopupMenu::RightDown(int, int) { Close(); }

void PopupMenu::KeyDown(int key) {
  switch (key) {
    case VK_RETURN: Choose(); break;
    case VK_ESCAPE: Close(); break;
    case VK_UP: Select(NextMenuSelection(table, count, selected, MenuStep::Up)); break;
    case VK_DOWN: Select(NextMenuSelection(table, count, selected, MenuStep::Down)); break;
    default: break;
  }
}
