// Start and end of the controls: the glyph atlases of the two standard
// fonts, the toolkit's tip window and the cursors from the skin.
#include "controls/buttons.h"
#include "controls/controls.h"
#include "controls/edit_field.h"
#include "controls/scroll_bar.h"
#include "controls/text_caret.h"
#include "controls/tree_view.h"
#include "images/skin_image_table.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"

GlyphAtlas NormalAtlas;
GlyphAtlas BoldAtlas;
Window TipWindow;

GlyphAtlas& ReadyAtlas(GlyphAtlas& atlas) {
  SetAtlasFont(atlas, &atlas == &BoldAtlas ? BoldFont : NormalFont);
  return atlas;
}

void StartControls() {
  InitAtlas(NormalAtlas);
  InitAtlas(BoldAtlas);
  // Start-up of the other controls (the text caret, the scroll bars'
  // auto-repeat timer, the edit field's corner images) goes here.
  StartTextCaret();
  RegisterScrollRepeatTimer();
  LoadEditCorners();

  // Not yet created: the first tip creates its platform window.
  TipWindow.Close();
  TipWindow.handle = nullptr;
  // Slots 8, 6, 0, 1, 2 and 3: pointer, text beam and the frame cursors.
  FillCursorSet(SkinImages);
}

void EndControls() {
  TipWindow.Close();
  ForgetButtonImages();
  ForgetTreeImages();
  SkinImages.CloseSkinImages();
  FreeAtlas(NormalAtlas);
  FreeAtlas(BoldAtlas);
}
