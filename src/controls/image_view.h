// A named skin image as a control (template kind 3). The view takes the
// image's size whatever its record says; without an image it is white.
#pragma once

#include "images/image.h"
#include "toolkit/dialog_record.h"
#include "toolkit/view.h"

class ImageView : public View {
 public:
  // Owned by the skin image table; nil without an image.
  const Image* image = nullptr;

  void Paint() override;
  // Loads the named image (an empty name leaves none), takes its size and
  // repaints the old and the new area.
  void SetImage(const char* name);
};

void InitImageView(ImageView& view, const DialogRecord& record, Group* parent);
View* CreateImageView(const DialogRecord& record, Group* parent);
