// What every control shares: the template kinds, the two glyph atlases that
// controls draw text with, the start-up of the controls and the factory that
// turns a template record into a control.
#pragma once

#include <cstdint>

#include "toolkit/glyph_atlas.h"
#include "toolkit/dialog_record.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

// Control kinds of the dialog templates (the record's kind byte).
enum ControlKind : std::uint8_t {
  LabelKind = 1,
  ImageKind = 3,
  RadioButtonKind = 4,
  PushButtonKind = 5,
  CheckBoxKind = 6,
  EditFieldKind = 7,
  CustomKind = 9,
  SizeGripKind = 10,
  ToolBarKind = 16,
  CaptionBarKind = 18,
};

// Glyph atlases of the normal and the bold standard font, emptied by
// StartControls and released by EndControls. Each is built when the first
// text is drawn with it (ReadyAtlas), not at start-up: the first paint needs
// only the bold one, for the caption.
extern GlyphAtlas NormalAtlas;
extern GlyphAtlas BoldAtlas;
// The atlas of NormalFont or BoldFont, built for its font if it is not yet.
GlyphAtlas& ReadyAtlas(GlyphAtlas& atlas);

// The toolkit's one tip window (tool-bar hints); StartControls marks it as
// not yet created, and ShowTip creates it when a hint is first shown.
extern Window TipWindow;

// Once, before any control is created (the skin images must be open).
void StartControls();
// Undoes StartControls: closes the skin images and frees the atlases.
void EndControls();

// Creates the control of one template record inside parent; the custom kind
// asks the dialog's own operation. Nil for a kind without a control.
View* CreateControl(const DialogRecord& record, Group* parent);
