// Static text (template kind 1) and its measuring and line layout.
//
// A label holds one or more lines separated by CR (a CR LF counts as one
// break). It measures its text whenever the text or the font changes, so that
// the message boxes can grow to fit it, and paints the block of lines
// centred vertically, filling its whole rectangle with its background.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/colours.h"
#include "toolkit/dialog_record.h"
#include "toolkit/font.h"
#include "toolkit/view.h"
#include "toolkit/view_text.h"

// --- Pure rules (label.cpp) -------------------------------------------------

struct LabelMeasure {
  int lines = 1;
  int widest = 0;  // pixels
};
// Lines and widest line of a text in font; nil counts as empty.
LabelMeasure MeasureLabelText(const Font& font, const char* text);

// The length of the line that starts at text (up to the next CR or the end)
// and where the next line starts (after the CR and an LF right behind it),
// or nil after the last line.
std::size_t LabelLineLength(const char* text, const char** next);

// The band of one line: the text is drawn at top, the band is filled from
// bandTop to bandBottom. The first band reaches up to the label's top and
// the last down to its bottom, so the whole label is painted.
struct LabelBand {
  int top = 0;
  int bandTop = 0;
  int bandBottom = 0;
};
LabelBand LabelLineBand(int labelTop, int labelHeight, int lines, int lineHeight, int index);

// --- The control -------------------------------------------------------------

class Label : public View {
 public:
  ViewText text;             // the template's text, or a copy of what SetText was given
  Colour textColour = BlackColour;
  Colour background = BackgroundColour;
  Font font;                 // a copy of the font record; the label never frees the handle
  std::uint8_t lineCount = 1;
  std::uint16_t widestLine = 0;

  void Done() override;
  void Paint() override;
  const char* GetText() override { return text.get(); }
  void SetText(const char* newText) override;
  void SetColours(Colour textColour, Colour background) override;
  void SetFont(const Font& newFont) override;

  // Counts the lines and the widest line of the text in the font.
  void Measure();
};

void InitLabel(Label& label, const DialogRecord& record, Group* parent);
View* CreateLabel(const DialogRecord& record, Group* parent);
