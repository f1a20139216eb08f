// Captions of views, drawn into the surface of the view's window.
#include "toolkit/draw_surface.h"
#include "toolkit/view.h"

void DrawCaption(View& view, const char* text) {
  if (!text) return;
  ViewHost* host = view.Host();
  // A root's window is its own host, not a parent's.
  if (!host && !view.parent) {
    if (auto* root = dynamic_cast<Group*>(&view)) host = root->host;
  }
  if (!host) return;
  DrawCaptionText(host->surface, GetBounds(view), text);
}
