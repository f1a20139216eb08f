// The toolbar: a strip of image buttons described by a constant table.
//
// Pointing at a button highlights it and shows its tooltip in the toolkit's
// tip window (TipWindow); a click sends the button's command to the toolbar's
// parent as Command(command, toolbar id).
// The strip is vertical when the view is at most as wide as it is high, and
// horizontal otherwise; each button is its image plus a 4-pixel margin on
// both sides along the strip.
//
// The table is a plain array in the program's writable data, ended by a
// record of kind EndOfTools. The toolbar writes the run-time fields of its
// records (image, position, size, down), so the table must not be const and
// lives as long as the toolbar. A template record carries the table in its
// text field:
//
//   ToolButtonTable tools = {{1815, "Daten aktualisieren", "refresh"}, ...,
//                            {0, nullptr, nullptr, EndOfTools}};
//   DialogRecord record{2140, ToolBarKind, 0, 4, 24, 24, 208, ToolTableText(tools)};
#pragma once

#include <cstdint>

#include "toolkit/dialog_record.h"
#include "toolkit/rect.h"
#include "toolkit/view.h"

class Image;

enum ToolButtonKind : std::uint8_t {
  PushTool = 0,
  ToggleTool = 1,
  RadioTool = 2,  // one of the toolbar's radio buttons is down at a time
  SeparatorTool = 3,
  EndOfTools = 4,
};

struct ToolButtonRecord {
  std::uint16_t command = 0;      // sent to the parent
  const char* tooltip = nullptr;  // shown while the pointer is over the button
  const char* imageName = nullptr;
  ToolButtonKind kind = PushTool;
  std::uint8_t down = 0;  // toggle and radio buttons: 1 while down
  // Filled by the toolbar when it is built.
  const Image* image = nullptr;  // owned by the skin table
  std::uint16_t position = 0;    // offset from the strip's start along its direction
  std::uint16_t size = 0;        // length along the strip's direction
};

// A table of any length, its last record of kind EndOfTools.
using ToolButtonTable = ToolButtonRecord[];

// The template text that carries a table.
inline const char* ToolTableText(ToolButtonRecord* table) {
  return reinterpret_cast<const char*>(table);
}

class ToolBar : public View {
 public:
  ToolButtonRecord* table = nullptr;
  std::uint8_t count = 0;    // records before the end record
  std::uint8_t hot = 0;      // 1-based index of the record under the pointer, 0 for none
  std::uint8_t pressed = 0;  // 1 while the left button, pressed on the toolbar, is held
  bool vertical = false;

  void Paint() override;
  void MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseLeave() override;

 private:
  void RepaintButton(int index);
  void PaintCell(const ToolButtonRecord& record, const Rect& cell, int index);
};

// Builds a toolbar from its template record; record.text holds the table
// (see ToolTableText), nil for a toolbar without buttons. The caller appends
// the view to parent.
View* CreateToolBar(const DialogRecord& record, Group* parent);

// --- Pure rules (tool_bar.cpp) --------------------------------------------------

inline constexpr int ToolCapWidth = 4;           // the end caps of a highlighted button
inline constexpr int ToolImageMargin = 4;        // image to cell edge
inline constexpr int VerticalSeparatorSize = 16;  // a separator's height in a vertical strip
inline constexpr int ToolRecordLimit = 255;      // count is 8 bits wide

bool IsVerticalStrip(int width, int height);

// Walks the records up to the end record and gives each its position and
// size along the strip: a button its image length plus both margins (an
// image-less button only the margins), a separator 16 pixels in a vertical
// strip or separatorWidth in a horizontal one. The button images must be in
// the records already. Returns the number of records before the end record
// (at most ToolRecordLimit; later records are not laid out).
int LayOutToolButtons(ToolButtonRecord* table, bool vertical, int separatorWidth);

// Length of the strip that the cells cover.
int ToolCellsLength(const ToolButtonRecord* table, int count);

// The cell of a record inside the strip's rectangle.
Rect ToolCell(const ToolButtonRecord& record, const Rect& strip, bool vertical);

// 1-based index of the first record (separators included) whose cell holds
// the point, 0 for none. Across the strip the far edge is outside; along it
// both ends of a cell count, so a point on the boundary between two cells
// belongs to the earlier one.
int ToolButtonAt(const ToolButtonRecord* table, int count, const Rect& strip, bool vertical,
                 int px, int py);
