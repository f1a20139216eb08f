// The toolbar's layout and hit test: plain arithmetic over the button table,
// so that it is checked without a window.
#include "controls/tool_bar.h"

#include "images/image.h"

// A square strip counts as vertical.
bool IsVerticalStrip(int width, int height) { return width <= height; }

// Packs the cells end to end from 0 and returns the number of records before the end marker. Sizes
// 30, 8 and 30 give positions 0, 30 and 38. It must run before the functions below, which read the
// stored positions and sizes.
int LayOutToolButtons(ToolButtonRecord* table, bool vertical, int separatorWidth) {
  if (!table) return 0;
  int offset = 0;
  int count = 0;
  // The limit is tested before the record is read, so a table with no end marker stops there.
  for (; count < ToolRecordLimit && table[count].kind != EndOfTools; ++count) {
    ToolButtonRecord& record = table[count];
    int size;
    if (record.kind == SeparatorTool) {
      size = vertical ? VerticalSeparatorSize : separatorWidth;
    } else {
      // A button without an image still gets a cell, made of its two margins.
      int imageLength = 0;
      if (record.image) imageLength = vertical ? record.image->Height() : record.image->Width();
      size = imageLength + 2 * ToolImageMargin;
    }
    record.position = std::uint16_t(offset);
    record.size = std::uint16_t(size);
    offset += size;
  }
  return count;
}

int ToolCellsLength(const ToolButtonRecord* table, int count) {
  if (!table || count == 0) return 0;
  const ToolButtonRecord& last = table[count - 1];
  // The cells are contiguous, so the end of the last one is the total: 38 + 30 = 68 in the example
  // above.
  return last.position + last.size;
}

Rect ToolCell(const ToolButtonRecord& record, const Rect& strip, bool vertical) {
  if (vertical)
    return Rect{strip.left, strip.top + record.position, strip.right,
                strip.top + record.position + record.size};
  return Rect{strip.left + record.position, strip.top, strip.left + record.position + record.size,
              strip.bottom};
}

// Returns the record's index plus one, leaving 0 for no hit. Separators are counted and can be hit
// as well, so the caller has to look at the kind.
int ToolButtonAt(const ToolButtonRecord* table, int count, const Rect& strip, bool vertical,
                 int px, int py) {
  if (!table) return 0;
  for (int i = 0; i < count; ++i) {
    const ToolButtonRecord& record = table[i];
    bool inside;
    if (vertical) {
      int start = strip.top + record.position;
      inside = strip.left <= px && px < strip.right && start <= py && py <= start + record.size;
    } else {
      int start = strip.left + record.position;
      inside = strip.top <= py && py < strip.bottom && start <= px && px <= start + record.size;
    }
    if (inside) return i + 1;
  }
  return 0;
}
