// The label's pure rules: splitting at line breaks, measuring and the bands
// its lines are painted in.
#include "controls/label.h"

#include <algorithm>

std::size_t LabelLineLength(const char* text, const char** next) {
  std::size_t length = 0;
  while (text[length] != 0 && text[length] != '\r') ++length;
  if (text[length] == 0) {
    *next = nullptr;
  } else {
    const char* after = text + length + 1;
    if (*after == '\n') ++after;
    *next = after;
  }
  return length;
}

LabelMeasure MeasureLabelText(const Font& font, const char* text) {
  LabelMeasure measure;
  if (!text) return measure;
  for (const char* line = text; line;) {
    const char* next = nullptr;
    std::size_t length = LabelLineLength(line, &next);
    measure.widest = std::max(measure.widest, TextWidth(font, line, length));
    if (next) ++measure.lines;
    line = next;
  }
  return measure;
}

LabelBand LabelLineBand(int labelTop, int labelHeight, int lines, int lineHeight, int index) {
  int block = lines * lineHeight;
  // A block taller than the label starts at the top and is cut at the bottom.
  int first = block <= labelHeight ? labelTop + (labelHeight - block) / 2 : labelTop;
  LabelBand band;
  band.top = first + index * lineHeight;
  band.bandTop = index == 0 ? labelTop : band.top;
  band.bandBottom = index == lines - 1 ? labelTop + labelHeight : band.top + lineHeight;
  return band;
}
