// The image view: its image from the skin table, drawn at its top-left corner.
#include "controls/image_view.h"

#include "images/skin_image_table.h"
#include "toolkit/draw_surface.h"

namespace {

// A null or empty name drops the image but leaves width and height alone, so the white area keeps
// the size it had before.
void TakeImage(ImageView& view, const char* name) {
  if (!name || name[0] == 0) {
    view.image = nullptr;
    return;
  }
  view.image = &SkinImages.GetSkinImage(name);
  view.width = std::int16_t(view.image->Width());
  view.height = std::int16_t(view.image->Height());
}

}  // namespace

void InitImageView(ImageView& view, const DialogRecord& record, Group* parent) {
  // Has to run before TakeImage, so that the size of a named image replaces the one from the
  // record.
  InitView(view, record, parent);
  TakeImage(view, record.text);
}

View* CreateImageView(const DialogRecord& record, Group* parent) {
  auto* view = new ImageView;
  InitImageView(*view, record, parent);
  return view;
}

void ImageView::SetImage(const char* name) {
  // Has to come before TakeImage overwrites the size: when a 32-pixel image gives way to a
  // 16-pixel one, only this call covers the outer strip.
  InvalidateView(*this);
  TakeImage(*this, name);
  InvalidateView(*this);
}

void ImageView::Paint() {
  ViewHost* host = Host();
  if (!host) return;
  DrawSurface& surface = host->surface;
  if (image) {
    DrawImage(surface, x, y, *image);
  } else {
    SetBackColour(surface, WhiteColour);
    FillRect(surface, x, y, x + width, y + height);
  }
}
