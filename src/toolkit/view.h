// The view tree inside a window.
//
// A View is a rectangle with an identifier that paints itself and reacts to
// input; a Group holds child views. The root of each tree is a Group attached
// to one ViewHost, the window type that turns the window's input into calls
// on the views. All views of one window share the window's inner coordinate
// system: a child's rectangle is not relative to its parent.
//
// The toolkit keeps one hot view (under the pointer) and one focused view
// (receiving keys) for the whole program. A view that is hidden, disabled or
// closed gives both up, so neither ever refers to a view that cannot take
// input.
//
// There is no off-screen buffer: a group paints its children first, each
// clipped to itself and then cut out of the device's clip region, and fills
// its own background last, so the background never overdraws a child.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/colours.h"
#include "toolkit/dialog_record.h"
#include "toolkit/font.h"
#include "toolkit/rect.h"
#include "toolkit/window.h"

class Group;
class ViewHost;

// The kind of the views that a control builds inside itself (a scroll
// view's bars); no template record has it.
inline constexpr std::uint8_t EmbeddedViewKind = 13;

// Who frees a view of a tree. The control factory marks what it allocated
// as its group's; everything else (a root, a member of a control or a
// dialog: a scroll view's frame and bars, the setup window's message list)
// is freed by the object that holds it.
enum class ViewOwner : std::uint8_t { Embedder, Group };

class View {
 public:
  std::uint8_t kind = 0;    // template kind; 0 for a root
  std::uint8_t anchor = 0;  // template flags; the low four bits are the anchor mode
  std::uint8_t visible = 1;
  std::uint8_t enabled = 0;
  std::uint8_t focusable = 0;
  ViewOwner ownedBy = ViewOwner::Embedder;
  Group* parent = nullptr;
  std::uint16_t id = 0;
  std::int16_t x = 0, y = 0, width = 0, height = 0;

  virtual ~View() = default;

  virtual void OffsetX(int dx);
  virtual void OffsetY(int dy);
  // How many pixels above the bottom (right) edge must be repainted when the
  // height (width) changes.
  virtual int BottomRepaintDepth(int height) { return 0; }
  virtual void LoseFocus() {}
  // Called on the focused view when a press lands on a view that cannot
  // take the focus.
  virtual void ClickedElsewhere() {}
  virtual void Done() {}
  virtual void Paint() {}
  virtual void SetEnabled(bool flag);
  // The view under (x, y); the left column and top row count as outside.
  virtual View* HitTest(int x, int y);
  virtual std::int32_t GetValue() { return 0; }
  virtual View* FindById(std::uint16_t id);
  virtual const char* GetText() { return nullptr; }
  virtual void WindowActivated(int state) {}
  virtual void Char(char c);
  virtual void KeyDown(int key);
  virtual void KeyUp(int key) {}
  virtual void MouseDown(int x, int y) {}
  virtual void MouseUp(int x, int y) {}
  virtual void DoubleClick(int x, int y) { MouseDown(x, y); }
  virtual void MouseMove(int x, int y);
  virtual void Wheel(bool up, int x, int y) {}
  // Commands bubble up to the root, whose type acts on them.
  virtual void Command(int code, int source);
  virtual void RightDown(int x, int y) {}
  virtual void RightUp(int x, int y) {}
  virtual void MouseLeave() {}
  virtual void MoveBy(int dx, int dy);
  // Moves and repaints the old and new places.
  virtual void Shift(int dx, int dy);
  virtual int RightRepaintDepth(int width) { return 0; }
  virtual void SelectAll() {}
  virtual void SetValue(std::int32_t value) {}
  virtual void SetColours(Colour text, Colour background) {}
  virtual void GotFocus() {}
  virtual void SetFont(const Font& font) {}
  virtual void EnableAll(bool flag) { SetEnabled(flag); }
  virtual void SetText(const char* text) {}
  virtual void ShowRange(std::uint16_t low, std::uint16_t high, bool flag);
  virtual void SetVisible(bool flag);
  virtual void Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed);
  // rect in the window's inner coordinates.
  virtual void InvalidateRect(const Rect& rect);
  // Repaints what changed between two rectangles of this view.
  virtual void InvalidateChange(const Rect& oldRect, const Rect& newRect);
  // One step of the tab walk; state 0 looks for the focused view, 1 gives
  // the focus to the next candidate, 2 is done.
  virtual void NextFocus(bool forward, int& state);

  // The window of the view's tree (its parent's host); nil for a root.
  ViewHost* Host() const;
  bool CanTakeFocus() const { return visible && enabled && focusable; }
};

class Group : public View {
 public:
  ViewHost* host = nullptr;
  // In order of creation; later children lie on top of earlier ones.
  std::vector<View*> children;

  std::uint8_t Count() const { return std::uint8_t(children.size()); }
  // Appends a child; false (nothing appended) past 255 children.
  bool Append(View* child);

  void OffsetX(int dx) override;
  void OffsetY(int dy) override;
  void Done() override;
  void Paint() override;
  void SetEnabled(bool flag) override;
  View* HitTest(int x, int y) override;
  View* FindById(std::uint16_t id) override;
  void WindowActivated(int state) override;
  void MoveBy(int dx, int dy) override;
  void Shift(int dx, int dy) override;
  void EnableAll(bool flag) override;
  void ShowRange(std::uint16_t low, std::uint16_t high, bool flag) override;
  void SetVisible(bool flag) override;
  void Resize(int dWidth, int dHeight, bool leftFixed, bool topFixed) override;
  void InvalidateRect(const Rect& rect) override;
  void NextFocus(bool forward, int& state) override;

  // Gives up hot and focus held in this group and hides its window.
  virtual void Close();
  // Ends every child (Done), frees those the group owns and forgets them all.
  void ReleaseChildren();
  virtual void DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {}
};

class ViewHost : public Window {
 public:
  Group* root = nullptr;
  View* savedFocus = nullptr;  // the focus when the window lost activation
  View* pressed = nullptr;     // took the last left press, until the capture ends

  void Draw() override;
  void Activated(int state) override;
  void CaptureLost() override { pressed = nullptr; }
  void Char(char c) override;
  void DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void LeftDown(int x, int y) override;
  void LeftUp(int x, int y) override;
  void LeftDoubleClick(int x, int y) override;
  void MouseMove(int x, int y) override;
  void Wheel(bool up, int x, int y) override;
  void Notify(std::uintptr_t wParam, std::intptr_t lParam) override;
  void RightDown(int x, int y) override;
  void RightUp(int x, int y) override;
  void Resized(int dWidth, int dHeight, bool leftFixed, bool topFixed) override;
  void MouseLeave() override;

 private:
  void UpdateHot(int x, int y);
};

// The program's hot and focused views.
extern View* HotView;
extern View* FocusView;

void InitView(View& view, const DialogRecord& record, Group* parent);
void InitGroup(Group& group, const DialogRecord& record, Group* parent);
// Creates the window of a root group, sized and positioned by the record.
void AttachWindow(Group& root, const DialogRecord& record, WindowKind kind);

// Gives the focus to a view that can take it. (To take the focus away, use
// KillFocus.)
void SetFocus(View* view);
void KillFocus();
void ClearHot();
// Tab order: the next (or previous) view that can take the focus, wrapping
// around; no candidate leaves no focus.
void FocusNext(ViewHost& host, bool forward);
// Gives up hot and focus when view (or, for a root, anything below it) is hidden.
void ViewHidden(ViewHost* host, View& view);
Rect GetBounds(const View& view);
void InvalidateView(View& view);
// True when view is below (or is) ancestor.
bool IsWithin(const View* view, const View* ancestor);

void EnableById(Group& root, std::uint16_t id, bool flag);
std::int32_t GetValueById(Group& root, std::uint16_t id);
const char* GetTextById(Group& root, std::uint16_t id);
void SetTextById(Group& root, std::uint16_t id, const char* text);
void SetValueById(Group& root, std::uint16_t id, std::int32_t value);
View* FindChildByKind(Group& group, std::uint8_t kind);
void SetNumberText(View& view, std::int32_t number);
// Copies a control's text with its zero into buffer: 0 on success, 1 when
// there is no such control or text, or when it does not fit (the user is
// told "Text ist zu lang" and the control is left with its text selected).
int GetControlText(Group& root, std::uint16_t id, char* buffer, std::size_t size);

// --- Pure rules (view.cpp) ------------------------------------------------------

// The sizing of a window from its template's first record.
SizingMode SizingFromFlags(std::uint8_t flags);

// How a child follows a change of its group's size: one Shift by (shiftX,
// shiftY), then, if resize, a Resize by (resizeWidth, resizeHeight).
struct AnchorStep {
  int shiftX = 0;
  int shiftY = 0;
  bool resize = false;
  int resizeWidth = 0;
  int resizeHeight = 0;
};
AnchorStep AnchorAdjustment(int mode, int dWidth, int dHeight, bool leftFixed, bool topFixed);

// What InvalidateChange repaints: both rectangles whole when the view moved,
// else the strips at its right and bottom.
struct ChangeRepaint {
  bool whole = false;
  int count = 0;
  Rect strips[2];
};
// depths: BottomRepaintDepth of the old and new height, RightRepaintDepth of
// the old and new width.
ChangeRepaint ChangedStrips(const Rect& oldRect, const Rect& newRect, int bottomDepthOld,
                            int bottomDepthNew, int rightDepthOld, int rightDepthNew);
