// The toolkit's context menu: a borderless pop-up window that lists the
// entries of an item table, each with an optional image and an optional
// shortcut text, and sends the chosen entry's command to its owner view.
//
// The owner (the message list, the tree view) embeds one menu, built from the
// item table it was given, and opens it on a right-button release at the
// pointer or on Shift+F10 at its top-left corner. The menu closes when an
// entry is chosen (Enter or a click), on Esc or a right press on the menu,
// and when the user presses in another window of the program. The selection
// survives closing: the next opening shows it highlighted until the pointer
// moves, and Enter chooses it again.
//
// The header is portable; the menu's window lives in popup_menu_win.cpp, its
// layout and keyboard rules in popup_menu.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/font.h"
#include "toolkit/window.h"

class Image;
class View;

enum MenuItemKind : std::uint8_t {
  MenuSeparator = 0,
  MenuEntry = 1,
  MenuEnd = 3,  // ends the table; other kinds are skipped (no height, never chosen)
};

// One record of an item table. A table is an array of them ended by a record
// of kind MenuEnd; it lives as long as the menu built from it.
struct MenuItem {
  std::uint8_t kind = MenuEnd;
  // Zero-terminated; a tab separates the label from the shortcut text shown
  // at the right ("Alles markieren\tCtrl+A").
  const char* text = nullptr;
  std::uint16_t command = 0;  // sent to the owner as Command(command, 0)
  std::uint8_t disabled = 0;  // 1: shown greyed, never selected
  std::uint8_t marked = 0;    // no look of its own
  const char* imageName = nullptr;  // skin image of the image column, or nil
};
using MenuItemTable = const MenuItem*;

// Row heights and the layout's fixed widths.
inline constexpr int MenuEntryHeight = 20;
inline constexpr int MenuSeparatorHeight = 8;
inline constexpr int MenuImageColumn = 28;
inline constexpr int MenuTextMargin = 46;

class PopupMenu : public Window {
 public:
  // The view that receives the chosen command and in whose window the menu
  // is placed. (It hides Window::owner, the window that was on top when the
  // menu was shown, which the window layer keeps for itself.)
  View* owner = nullptr;
  MenuItemTable table = nullptr;
  std::uint16_t count = 0;    // records before the end record
  std::uint8_t selected = 0;  // 1-based record of the highlight; 0 for none

  // Builds the menu for owner from table (nil: a menu that never opens).
  // Nothing appears on screen until ShowAt.
  void Init(MenuItemTable items, View* menuOwner);
  // Opens the menu with its top-left corner at (x, y), inner coordinates of
  // the owner's window, moved left and up as far as needed to stay on the
  // screen. An open menu is closed and opened again at the new place.
  void ShowAt(int x, int y);
  bool IsOpen() const { return handle != nullptr; }

  void Draw() override;
  void KeyDown(int key) override;
  void LeftUp(int x, int y) override;
  void MouseMove(int x, int y) override;
  void RightDown(int x, int y) override;

 private:
  // The skin images of the records' image column, fetched at the first
  // drawing (one slot per record, nil until then or without an image).
  std::vector<const Image*> images;

  void Select(int record);
  void InvalidateRecord(int record);
  // Closes the menu and sends the selected record's command, if there is one.
  void Choose();
};

// --- Pure rules (popup_menu.cpp) ------------------------------------------------

// Counts the records before the end record and measures the menu's inner
// size: rows stacked in table order, the widest text (shortcut and tab
// included) plus 46, at least 30 + 46 when there is a separator.
struct MenuLayout {
  std::uint16_t count = 0;
  int width = 0;
  int height = 0;
};
MenuLayout MeasureMenu(const MenuItem* table, const Font& font);

// The 1-based record whose row holds inner point (x, y) of a menu innerWidth
// wide, or 0 when the point lies in no row (left, right, above or below).
int MenuRecordAt(const MenuItem* table, std::uint16_t count, int innerWidth, int x, int y);
// Top of a record's row (1-based record).
int MenuRowTop(const MenuItem* table, int record);
int MenuRowHeight(const MenuItem& item);

// The record the Up or Down key selects, wrapping around: the next entry that
// is not disabled after selected (Down from none: the first; Up from none:
// the last); selected itself when there is no other.
enum class MenuStep : std::uint8_t { Up, Down };
int NextMenuSelection(const MenuItem* table, std::uint16_t count, int selected, MenuStep step);
bool Selectable(const MenuItem& item);
