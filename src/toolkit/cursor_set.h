// The nine mouse cursors of the toolkit, built from skin images and destroyed
// when the toolkit ends. Each is built when it is first used: the first paint
// needs none of them.
//
// Slots 4, 5 and 7 are reserved and stay empty; making one of them current
// would hide the pointer, so nothing does.
#pragma once

#include <cstdint>

struct HICON__;
using CursorHandle = HICON__*;

enum class CursorSlot : std::uint8_t {
  NorthWestSouthEast = 0,  // frame corners top-left and bottom-right
  NorthEastSouthWest = 1,  // frame corners top-right and bottom-left
  NorthSouth = 2,          // top and bottom frame edges
  WestEast = 3,            // left and right frame edges
  TextBeam = 6,            // text fields
  Pointer = 8,             // the ordinary pointer
};

inline constexpr int CursorSlotCount = 9;

struct CursorSet {
  CursorHandle cursors[CursorSlotCount] = {};
};
extern CursorSet Cursors;

// Skin image name and hot spot of a slot; name nil for the reserved slots.
struct CursorSource {
  const char* name;
  int hotX;
  int hotY;
};
extern const CursorSource CursorSources[CursorSlotCount];

class SkinImageTable;
// Takes the cursors from table's images from now on: logs each cursor image
// that the skin lacks (its slot stays 0) and forgets the cursors built
// before. The table must stay open while cursors are used.
void FillCursorSet(SkinImageTable& table);
void DestroyCursorSet();

// The slot's cursor, built from its skin image on the first call; 0 for a
// reserved slot or a missing or broken image.
CursorHandle CursorOf(CursorSlot slot);
// Makes the slot's cursor the current one.
void UseCursor(CursorSlot slot);
inline void UsePointerCursor() { UseCursor(CursorSlot::Pointer); }
inline void UseTextCursor() { UseCursor(CursorSlot::TextBeam); }
