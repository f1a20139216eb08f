// The cursor set on the platform.
#include "toolkit/cursor_set.h"

#include <type_traits>

#include "base/windows_api.h"
#include "images/skin_cursor.h"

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

void FillCursorSet(SkinImageTable& table) {
  for (int slot = 0; slot < CursorSlotCount; ++slot) {
    const CursorSource& source = CursorSources[slot];
    if (!source.name) continue;
    // A set filled again (controls started twice) must not leak the old cursors.
    if (Cursors.cursors[slot]) DestroyCursor(Cursors.cursors[slot]);
    Cursors.cursors[slot] = CursorFromImage(table, source.name, source.hotX, source.hotY);
  }
}

void DestroyCursorSet() {
  for (CursorHandle& cursor : Cursors.cursors) {
    if (cursor) DestroyCursor(cursor);
    // Clearing the slot keeps a second call, or a later FillCursorSet, from destroying the same
    // handle twice.
    cursor = nullptr;
  }
}

void UseCursor(CursorSlot slot) { SetCursor(Cursors.cursors[int(slot)]); }
