// Cursors from skin images on the platform.
#include "images/skin_cursor.h"

#include "base/windows_api.h"
#include "images/skin_image_table.h"

namespace {

// Owns a GDI bitmap until the cursor has been made from it: the platform
// copies both bitmaps into the cursor, so they are deleted in every case.
struct BitmapOwner {
  HBITMAP bitmap = nullptr;
  explicit BitmapOwner(HBITMAP b) : bitmap(b) {}
  ~BitmapOwner() {
    if (bitmap) DeleteObject(bitmap);
  }
  BitmapOwner(const BitmapOwner&) = delete;
  BitmapOwner& operator=(const BitmapOwner&) = delete;
};

}  // namespace

HICON__* CursorFromImage(SkinImageTable& table, const char* name, int hotX, int hotY) {
  std::uint16_t index = table.FindSkinImage(name, true);
  if (index == 0) return nullptr;
  Image decoded;
  table.DecodeSkinImage(index, decoded);
  if (decoded.Empty()) return nullptr;
  // The bitmap is made from 32-bit rows; a palette or grey picture is widened
  // first so that the platform never reads past its smaller rows.
  Image pixels;
  ConvertToImage32(pixels, decoded);
  BitmapOwner colour(CreateBitmap(pixels.Width(), pixels.Height(), 1, 32, PixelRows(pixels)));
  if (!colour.bitmap) return nullptr;
  BitmapOwner mask(CreateBitmap(pixels.Width(), pixels.Height(), 1, 1, nullptr));
  if (!mask.bitmap) return nullptr;
  ICONINFO info = {};
  info.fIcon = FALSE;
  info.xHotspot = DWORD(hotX);
  info.yHotspot = DWORD(hotY);
  info.hbmMask = mask.bitmap;
  info.hbmColor = colour.bitmap;
  return CreateIconIndirect(&info);
}
