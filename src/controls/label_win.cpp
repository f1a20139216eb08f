// The label on its window: construction from a template record, text and
// colour changes, painting line by line.
#include "controls/label.h"

#include <algorithm>

#include "toolkit/draw_surface.h"

void InitLabel(Label& label, const DialogRecord& record, Group* parent) {
  InitView(label, record, parent);
  // The label only borrows the record's text, so that text has to live until SetText or Done
  // replaces it.
  label.text.Borrow(record.text ? record.text : "");
  label.textColour = BlackColour;
  label.background = BackgroundColour;
  label.font = NormalFont;
  // Comes last because it reads both the text and the font set above.
  label.Measure();
}

View* CreateLabel(const DialogRecord& record, Group* parent) {
  auto* label = new Label;
  InitLabel(*label, record, parent);
  return label;
}

void Label::Measure() {
  LabelMeasure measure = MeasureLabelText(font, text.get());
  // The count is one byte, so a text of 300 lines counts as 255 and Paint stops after that many.
  lineCount = std::uint8_t(std::min(measure.lines, 255));
  widestLine = std::uint16_t(std::min(measure.widest, 0xFFFF));
}

void Label::Done() { text.Borrow(""); }

void Label::SetText(const char* newText) {
  text.Copy(newText);
  Measure();
  InvalidateView(*this);
}

void Label::SetColours(Colour newText, Colour newBackground) {
  if (newText == textColour && newBackground == background) return;
  textColour = newText;
  background = newBackground;
  InvalidateView(*this);
}

void Label::SetFont(const Font& newFont) {
  font = newFont;
  Measure();
  InvalidateView(*this);
}

void Label::Paint() {
  ViewHost* host = Host();
  if (!host || !text.get()) return;
  DrawSurface& surface = host->surface;
  SetSurfaceFont(surface, font);
  ::SetColours(surface, textColour, background);
  const char* line = text.get();
  for (int i = 0; i < lineCount && line; ++i) {
    const char* next = nullptr;
    std::size_t length = LabelLineLength(line, &next);
    // The bands meet without gaps, so no separate background fill is needed. With height 40 and
    // two lines of 16, the text starts at y + 4 and y + 20, and the bands run from y to y + 20 and
    // on to y + 40.
    LabelBand band = LabelLineBand(y, height, lineCount, font.lineHeight, i);
    TextOut(surface, x, band.top, line, length, Rect{x, band.bandTop, x + width, band.bandBottom});
    line = next;
  }
}
