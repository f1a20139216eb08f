// Mouse cursors built from skin images (Windows).
#pragma once

struct HICON__;
class SkinImageTable;

// A cursor from the named skin image with the hot spot (hotX, hotY), or null
// when the name is not in the skin or the platform refuses the bitmaps. The
// image's stored rows become the cursor's rows top first, which turns the
// picture upside down: the skin stores its cursor pictures that way. The
// colour bitmap's alpha gives the transparency. The caller destroys the cursor.
HICON__* CursorFromImage(SkinImageTable& table, const char* name, int hotX, int hotY);
