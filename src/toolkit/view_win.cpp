// The view tree on its window: input dispatch through the ViewHost, the hot
// and focused views, the tab walk, invalidation and group painting.
#include <cstring>

#include "base/text.h"
#include "base/windows_api.h"
#include "files/log.h"
#include "toolkit/cursor_set.h"
#include "toolkit/draw_surface.h"
#include "toolkit/view.h"

// Turns a window's input, activation and size changes into calls on a tree of views. The ViewHost
// sends pointer events to the view its root finds by hit test and keys to the focused view;
// commands climb back through the parents to the root. Both pointers below are shared by all
// windows, so hiding, disabling, closing or freeing views has to settle them too. A tree is built
// from the root down, with AttachWindow before any nested InitGroup, because groups copy the host
// pointer. Done on the root takes down views and window together.
View* HotView = nullptr;
View* FocusView = nullptr;

// --- The hot and focused views --------------------------------------------------

void SetFocus(View* view) {
  if (view == FocusView) return;
  if (!view) {
    KillFocus();
    return;
  }
  // A view that cannot take the focus leaves the present one untouched; nobody is told to lose it.
  if (!view->CanTakeFocus()) return;
  if (FocusView) FocusView->LoseFocus();
  FocusView = view;
  view->GotFocus();
}

void KillFocus() {
  if (!FocusView) return;
  View* losing = FocusView;
  // LoseFocus runs while FocusView still names the view, so a handler that compares the two finds
  // itself focused.
  losing->LoseFocus();
  FocusView = nullptr;
}

void ClearHot() {
  if (!HotView) return;
  View* leaving = HotView;
  leaving->MouseLeave();
  HotView = nullptr;
}

bool IsWithin(const View* view, const View* ancestor) {
  // Follows the parent links upwards. A nil view gives false, so callers may pass HotView or
  // FocusView unchecked.
  for (; view; view = view->parent)
    if (view == ancestor) return true;
  return false;
}

void FocusNext(ViewHost& host, bool forward) {
  if (!host.root) return;
  int state;
  if (FocusView) {
    state = 0;
    // With A, B, C and the focus on C, a forward walk passes A and B in state 0, and C sets state
    // 1 with nobody left to take it. The second walk then offers the focus to A first.
    host.root->NextFocus(forward, state);
    // The focused view was the last candidate: wrap around.
    if (state == 1) host.root->NextFocus(forward, state);
  } else {
    state = 1;
    host.root->NextFocus(forward, state);
  }
  // Any state but 2 means that no view accepted the focus.
  if (state != 2) KillFocus();
}

void ViewHidden(ViewHost* host, View& view) {
  bool root = view.kind == 0;
  // For a root the whole tree counts. A nested group needs no such test, since Group::SetVisible
  // hides each child through its own SetVisible.
  if (root ? IsWithin(HotView, &view) : HotView == &view) ClearHot();
  if (root ? IsWithin(FocusView, &view) : FocusView == &view) {
    KillFocus();
    if (host) FocusNext(*host, true);
  }
}

Rect GetBounds(const View& view) {
  return Rect{view.x, view.y, view.x + view.width, view.y + view.height};
}

void InvalidateView(View& view) { view.InvalidateRect(GetBounds(view)); }

// --- Construction ------------------------------------------------------------------

void InitView(View& view, const DialogRecord& record, Group* parent) {
  // Only the upward link is made here; the parent lists the child through Append. The view starts
  // disabled and not focusable, so it gets neither hits nor focus until its creator sets those
  // fields.
  view.parent = parent;
  view.focusable = 0;
  view.visible = 1;
  view.enabled = 0;
  view.id = record.id;
  view.kind = record.kind;
  view.anchor = record.flags;
  // A root's record gives the window's position; the root itself is at (0, 0).
  view.x = record.kind == 0 ? 0 : record.x;
  view.y = record.kind == 0 ? 0 : record.y;
  view.width = record.w;
  view.height = record.h;
}

void InitGroup(Group& group, const DialogRecord& record, Group* parent) {
  InitView(group, record, parent);
  group.enabled = 1;
  // A nested group draws into its parent's window.
  group.host = parent ? parent->host : nullptr;
  group.children.clear();
}

void AttachWindow(Group& root, const DialogRecord& record, WindowKind kind) {
  // The root owns this host: Group::Done closes and deletes it.
  auto* host = new ViewHost;
  root.host = host;
  host->root = &root;
  host->savedFocus = nullptr;
  host->pressed = nullptr;
  host->InitWindow(record.x, record.y, record.w, record.h, kind, SizingFromFlags(record.flags));
}

// --- View ---------------------------------------------------------------------------

ViewHost* View::Host() const { return parent ? parent->host : nullptr; }

void View::OffsetX(int dx) { x = std::int16_t(x + dx); }
void View::OffsetY(int dy) { y = std::int16_t(y + dy); }

void View::MoveBy(int dx, int dy) {
  x = std::int16_t(x + dx);
  y = std::int16_t(y + dy);
}

void View::Shift(int dx, int dy) {
  // Invalidating before and after the move covers both places, as InvalidateView reads the current
  // position.
  if (dx == 0 && dy == 0) return;
  InvalidateView(*this);
  MoveBy(dx, dy);
  InvalidateView(*this);
}

void View::SetEnabled(bool flag) {
  if (bool(enabled) == flag) return;
  // The flag changes before FocusNext runs, so CanTakeFocus already fails for this view and the
  // walk cannot hand the focus back to it.
  enabled = flag;
  if (!flag) {
    // It stays the hot view until the next hit test.
    if (HotView == this) MouseLeave();
    if (FocusView == this && Host()) FocusNext(*Host(), true);
  }
  InvalidateView(*this);
}

View* View::HitTest(int px, int py) {
  if (visible && enabled && x < px && px < x + width && y < py && py < y + height) return this;
  return nullptr;
}

View* View::FindById(std::uint16_t wanted) { return id == wanted ? this : nullptr; }

void View::Char(char c) {
  ViewHost* host = Host();
  // A root without a Char of its own ignores the character.
  if (host && host->root && host->root != this) host->root->Char(c);
}

void View::KeyDown(int key) {
  // A key that the view does not handle becomes a command, with the key as its code and the view's
  // id as its source.
  if (parent) parent->Command(key, id);
}

void View::MouseMove(int, int) { UsePointerCursor(); }

void View::Command(int code, int source) {
  if (parent) parent->Command(code, source);
}

void View::ShowRange(std::uint16_t low, std::uint16_t high, bool flag) {
  if (low <= id && id <= high) SetVisible(flag);
}

void View::SetVisible(bool flag) {
  if (bool(visible) == flag) return;
  if (!flag) {
    ViewHidden(Host(), *this);
    // Must come before visible is cleared, because InvalidateRect ignores a hidden view.
    InvalidateView(*this);
    visible = 0;
  } else {
    visible = 1;
    InvalidateView(*this);
  }
}

void View::Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed) {
  if (dWidth == 0 && dHeight == 0) return;
  Rect old = GetBounds(*this);
  if (!leftFixed) x = std::int16_t(x - dWidth);
  width = std::int16_t(width + dWidth);
  if (!topFixed) y = std::int16_t(y - dHeight);
  height = std::int16_t(height + dHeight);
  if (visible) InvalidateChange(old, GetBounds(*this));
}

void View::InvalidateRect(const Rect& rect) {
  ViewHost* host = Host();
  if (visible && host) host->InvalidateRect(rect);
}

void View::InvalidateChange(const Rect& old, const Rect& now) {
  // With the left edge at 0, a width growing from 100 to 120 and a right depth of 2, the strip
  // runs from 98 to 120, so whatever was drawn along the old right edge is repainted as well.
  ChangeRepaint repaint =
      ChangedStrips(old, now, BottomRepaintDepth(old.Height()), BottomRepaintDepth(now.Height()),
                    RightRepaintDepth(old.Width()), RightRepaintDepth(now.Width()));
  if (repaint.whole) {
    InvalidateRect(old);
    InvalidateRect(now);
    return;
  }
  for (int i = 0; i < repaint.count; ++i) InvalidateRect(repaint.strips[i]);
}

void View::NextFocus(bool, int& state) {
  // When the walk wraps round to the only candidate, that view loses and regains the focus, and
  // state 2 keeps FocusNext from clearing it.
  if (state == 1 && CanTakeFocus()) {
    if (FocusView) FocusView->LoseFocus();
    FocusView = this;
    GotFocus();
    state = 2;
  } else if (state == 0 && FocusView == this) {
    state = 1;
  }
}

// --- Group --------------------------------------------------------------------------

bool Group::Append(View* child) {
  // Count() returns eight bits, so a 256th child would make it read 0. On false the caller still
  // holds the child.
  if (children.size() >= 255) return false;
  children.push_back(child);
  return true;
}

void Group::OffsetX(int dx) {
  View::OffsetX(dx);
  for (View* child : children) child->OffsetX(dx);
}

void Group::OffsetY(int dy) {
  View::OffsetY(dy);
  for (View* child : children) child->OffsetY(dy);
}

void Group::MoveBy(int dx, int dy) {
  View::MoveBy(dx, dy);
  for (View* child : children) child->MoveBy(dx, dy);
}

void Group::Shift(int dx, int dy) {
  // Only the group's own rectangle moves here. Calling Group::MoveBy instead would move the
  // children twice, since each child's Shift moves it as well.
  View::MoveBy(dx, dy);
  for (View* child : children) child->Shift(dx, dy);
}

void Group::ReleaseChildren() {
  for (View* child : children) {
    // Every child gets its Done, also those that another object frees. A nested group releases its
    // own children there, so a subtree is taken down before its group is deleted. Done must not
    // add to this list while the loop walks it.
    child->Done();
    if (child->ownedBy == ViewOwner::Group) delete child;
  }
  children.clear();
}

void Group::Done() {
  // A freed view must not stay hot or focused.
  if (!parent) {
    // Has to precede ReleaseChildren, because IsWithin reads the parent links of views that are
    // about to be freed. The pointers are dropped without a MouseLeave or LoseFocus call.
    if (IsWithin(HotView, this)) HotView = nullptr;
    if (IsWithin(FocusView, this)) FocusView = nullptr;
  }
  ReleaseChildren();
  children.shrink_to_fit();
  // Nested groups hold the same host pointer, so only the root may delete it.
  if (!parent && host) {
    host->Close();
    delete host;
    host = nullptr;
  }
}

void Group::Paint() {
  if (!visible || !host) return;
  DrawSurface& surface = host->surface;
  // Each child narrows the clip to its own area. It is put back before the next child is cut to it
  // and before the background is filled.
  const Rect remembered = surface.clip;
  for (View* child : children) {
    if (!child->visible) continue;
    Rect area = GetBounds(*child);
    if (IntersectClip(area, remembered)) {
      RECT device = {area.left, area.top, area.right, area.bottom};
      // Tests the device's clip region, which shrinks with each painted child, so a child with no
      // visible part left is skipped.
      if (RectVisible(surface.dc, &device)) {
        surface.clip = area;
        child->Paint();
        // Cut the painted child out, so that nothing drawn later covers it.
        ExcludeRect(surface, GetBounds(*child));
      }
    }
    surface.clip = remembered;
  }
  SetBackColour(surface, BackgroundColour);
  FillRect(surface, x, y, x + width, y + height);
}

void Group::SetEnabled(bool flag) {
  if (bool(enabled) == flag) return;
  // Only the group's own flag changes. EnableAll is the call that reaches the children, and it
  // leaves this flag alone.
  enabled = flag;
  InvalidateView(*this);
}

View* Group::HitTest(int px, int py) {
  // Searches from the last child back, so the topmost one wins. The group's own rectangle and
  // flags are not tested, and the group itself is never the hit.
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    if (View* hit = (*child)->HitTest(px, py)) return hit;
  return nullptr;
}

View* Group::FindById(std::uint16_t wanted) {
  // Depth first, in order of creation; with duplicate ids the first one met is returned.
  if (id == wanted) return this;
  for (View* child : children)
    if (View* found = child->FindById(wanted)) return found;
  return nullptr;
}

void Group::WindowActivated(int state) {
  for (View* child : children) child->WindowActivated(state);
}

void Group::EnableAll(bool flag) {
  for (View* child : children) child->EnableAll(flag);
}

void Group::ShowRange(std::uint16_t low, std::uint16_t high, bool flag) {
  // A group inside the range passes the flag to all its children, even those with ids outside it.
  // Hiding 20 to 29 with group 20 holding views 5 and 21 hides both.
  View::ShowRange(low, high, flag);
  for (View* child : children) child->ShowRange(low, high, flag);
}

void Group::SetVisible(bool flag) {
  if (bool(visible) == flag) return;
  if (!flag) {
    InvalidateView(*this);
    visible = 0;
  } else {
    visible = 1;
    InvalidateView(*this);
  }
  // The children take the group's state, so showing a group also shows children that had been
  // hidden singly before.
  for (View* child : children) child->SetVisible(flag);
}

void Group::Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed) {
  if (!leftFixed) x = std::int16_t(x - dWidth);
  width = std::int16_t(width + dWidth);
  if (!topFixed) y = std::int16_t(y - dHeight);
  height = std::int16_t(height + dHeight);
  for (View* child : children) {
    AnchorStep step = AnchorAdjustment(child->anchor & 0x0F, dWidth, dHeight, leftFixed, topFixed);
    child->Shift(step.shiftX, step.shiftY);
    if (step.resize) child->Resize(step.resizeWidth, step.resizeHeight, leftFixed, topFixed);
  }
}

void Group::InvalidateRect(const Rect& rect) {
  if (visible && host) host->InvalidateRect(rect);
}

void Group::NextFocus(bool forward, int& state) {
  std::size_t count = children.size();
  for (std::size_t i = 0; i < count && state != 2; ++i)
    children[forward ? i : count - 1 - i]->NextFocus(forward, state);
}

void Group::Close() {
  // Nothing is freed here: the views keep their contents until Done.
  if (kind != 0) {
    if (HotView == this) ClearHot();
    if (FocusView == this) KillFocus();
  } else {
    if (IsWithin(HotView, this)) ClearHot();
    if (IsWithin(FocusView, this)) KillFocus();
  }
  if (host) host->Hide();
}

// --- Operations by id -------------------------------------------------------------

void EnableById(Group& root, std::uint16_t id, bool flag) {
  if (View* view = root.FindById(id)) view->SetEnabled(flag);
}

std::int32_t GetValueById(Group& root, std::uint16_t id) {
  View* view = root.FindById(id);
  // A missing view gives 0, which the caller cannot tell from a real value of 0.
  return view ? view->GetValue() : 0;
}

const char* GetTextById(Group& root, std::uint16_t id) {
  View* view = root.FindById(id);
  return view ? view->GetText() : nullptr;
}

void SetTextById(Group& root, std::uint16_t id, const char* text) {
  if (View* view = root.FindById(id)) view->SetText(text);
}

void SetValueById(Group& root, std::uint16_t id, std::int32_t value) {
  if (View* view = root.FindById(id)) view->SetValue(value);
}

View* FindChildByKind(Group& group, std::uint8_t kind) {
  for (View* child : group.children)
    if (child->kind == kind) return child;
  return nullptr;
}

void SetNumberText(View& view, std::int32_t number) {
  char digits[24];
  PutSignedNumber(digits, number);
  view.SetText(digits);
}

int GetControlText(Group& root, std::uint16_t id, char* buffer, std::size_t size) {
  View* view = root.FindById(id);
  const char* text = view ? view->GetText() : nullptr;
  if (!text) return 1;
  // The zero counts: a text of 8 characters needs a size of 9. On failure the buffer is left
  // unwritten.
  if (std::strlen(text) + 1 > size) {
    CurrentLog->ShowMessage("Text ist zu lang");
    view->SelectAll();
    // When the window is active again, the control has the focus with its
    // text selected.
    if (root.host) root.host->savedFocus = view;
    return 1;
  }
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return 0;
}

// --- ViewHost ------------------------------------------------------------------------

void ViewHost::UpdateHot(int px, int py) {
  View* hit = root ? root->HitTest(px, py) : nullptr;
  if (hit == HotView) return;
  // A view disabled while hot already had a MouseLeave from SetEnabled and gets a second one here,
  // so MouseLeave must tolerate repetition.
  if (HotView) HotView->MouseLeave();
  HotView = hit;
}

void ViewHost::Draw() {
  if (root) root->Paint();
}

void ViewHost::Activated(int state) {
  // Set first, because the MouseMove below only tracks the pointer in an active window.
  active = state != 0;
  if (state != 0) {
    if (savedFocus && savedFocus == FocusView) {
      // SetFocus would return at once for the view that is already focused, so GotFocus is called
      // directly.
      savedFocus->GotFocus();
    } else if (savedFocus) {
      SetFocus(savedFocus);
    } else if (root) {
      int walk = 1;
      root->NextFocus(true, walk);
      if (walk != 2) KillFocus();
    }
    POINT pointer;
    // Converts screen to inner coordinates: a pointer at 130 with the window at 100 and a border
    // of 4 gives 26.
    if (GetCursorPos(&pointer)) MouseMove(pointer.x - x - border, pointer.y - y - border);
  } else {
    // Must be saved before KillFocus clears FocusView.
    savedFocus = FocusView;
    KillFocus();
  }
  if (root) root->WindowActivated(state);
}

void ViewHost::Char(char c) {
  if (c != 0 && FocusView) FocusView->Char(c);
}

void ViewHost::DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (root) root->DdeMessage(message, wParam, lParam);
}

void ViewHost::KeyDown(int key) {
  // Tab and the close request never reach the focused view as key presses.
  if (key == VK_TAB) {
    FocusNext(*this, !KeyState.shift);
  } else if (key == CloseRequestKey) {
    if (root) root->Close();
  } else if (FocusView) {
    FocusView->KeyDown(key);
  }
}

void ViewHost::KeyUp(int key) {
  if (FocusView)
    FocusView->KeyUp(key);
  else if (root)
    root->KeyUp(key);
}

void ViewHost::LeftDown(int px, int py) {
  UpdateHot(px, py);
  pressed = HotView;
  // Pressing a view that cannot take the focus, or empty background, leaves the focus where it is
  // and only notifies its holder.
  if (pressed && pressed->focusable)
    SetFocus(pressed);
  else if (FocusView && FocusView != pressed)
    FocusView->ClickedElsewhere();
  if (HotView) HotView->MouseDown(px, py);
}

void ViewHost::LeftUp(int px, int py) {
  // The release goes to the pressed view even when the pointer has left it, so MouseUp has to
  // check the position itself if that matters.
  if (pressed) pressed->MouseUp(px, py);
}

void ViewHost::LeftDoubleClick(int px, int py) {
  pressed = HotView;
  if (HotView) HotView->DoubleClick(px, py);
}

void ViewHost::MouseMove(int px, int py) {
  if (!active) {
    UsePointerCursor();
    return;
  }
  UpdateHot(px, py);
  // A drag goes to the pressed view wherever the pointer is.
  if (pressed)
    pressed->MouseMove(px, py);
  else if (HotView)
    HotView->MouseMove(px, py);
  else
    UsePointerCursor();
}

void ViewHost::Wheel(bool up, int px, int py) {
  if (HotView) HotView->Wheel(up, px, py);
}

void ViewHost::Notify(std::uintptr_t wParam, std::intptr_t lParam) {
  if (root) root->Command(int(wParam), int(lParam));
}

void ViewHost::RightDown(int px, int py) {
  // While a left press is held, right presses are ignored and the drag keeps its target.
  if (pressed) return;
  UpdateHot(px, py);
  if (HotView) {
    SetFocus(HotView);
    HotView->RightDown(px, py);
  }
}

void ViewHost::RightUp(int px, int py) {
  if (!pressed && HotView) HotView->RightUp(px, py);
}

void ViewHost::Resized(int dWidth, int dHeight, bool leftFixed, bool topFixed) {
  if (!root) return;
  // Widening by 20 at the left edge takes the root from 0 to 20 and a child from 10 to 30. Resize
  // then returns the root to 0; a child with anchor mode 0 goes back to 10, while one with mode 1
  // stays at 30 and so keeps its distance from the right edge.
  if (!leftFixed) root->OffsetX(dWidth);
  if (!topFixed) root->OffsetY(dHeight);
  root->Resize(dWidth, dHeight, leftFixed, topFixed);
}

void ViewHost::MouseLeave() { ClearHot(); }
