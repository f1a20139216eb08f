// The cursor set on the platform.
#include "toolkit/cursor_set.h"

#include <type_traits>

#include "base/windows_api.h"
#include "images/skin_cursor.h"
#include "images/skin_image_table.h"

// The header declares the handle type itself to stay free of the platform header; this stops the
// build if the two types differ.
static_assert(std::is_same_v<CursorHandle, HCURSOR>, "the portable cursor declaration must match");

CursorSet Cursors;

// Indexed by the CursorSlot value, so the order must follow the enum: entry 6 is TextBeam, entry 8
// Pointer.
const CursorSource CursorSources[CursorSlotCount] = {
    {"NWSEcur", 10, 11}, {"NESWcur", 10, 10}, {"NScur", 11, 11},
    {"WEcur", 10, 10},   {nullptr, 0, 0},     {nullptr, 0, 0},
    {"IBeamcur", 10, 10}, {nullptr, 0, 0},    {"defcur11", 9, 9},
};

namespace {

// Where the cursors come from, and which slots have been built (or found
// missing) since.
SkinImageTable* CursorTable = nullptr;
bool Present[CursorSlotCount];
bool Built[CursorSlotCount];

}  // namespace

void FillCursorSet(SkinImageTable& table) {
  // A set filled again (controls started twice) must not leak the old cursors.
  DestroyCursorSet();
  CursorTable = &table;
  // The images are looked up now, so that a missing one is logged at start-up.
  for (int slot = 0; slot < CursorSlotCount; ++slot) {
    const char* name = CursorSources[slot].name;
    Present[slot] = name && table.FindSkinImage(name, true) != 0;
  }
}

void DestroyCursorSet() {
  for (int slot = 0; slot < CursorSlotCount; ++slot) {
    if (Cursors.cursors[slot]) DestroyCursor(Cursors.cursors[slot]);
    Cursors.cursors[slot] = nullptr;
    Built[slot] = false;
  }
  CursorTable = nullptr;
}

CursorHandle CursorOf(CursorSlot slot) {
  const int index = int(slot);
  if (!Built[index] && CursorTable) {
    Built[index] = true;
    const CursorSource& source = CursorSources[index];
    if (Present[index])
      Cursors.cursors[index] = CursorFromImage(*CursorTable, source.name, source.hotX, source.hotY);
  }
  return Cursors.cursors[index];
}

void UseCursor(CursorSlot slot) { SetCursor(CursorOf(slot)); }
