// Top-level windows: borderless pop-ups of three classes, each bound to a
// Window object that draws its own frame and handles all of its input.
//
// The window procedure never hands a message of a bound window to the
// platform's default handling: the frame, moving and sizing by the frame,
// minimising and maximising, keyboard window management, hover tracking and
// the frame cursors are all done here, and everything else a window does is a
// virtual operation that a derived type (the view host) overrides.
//
// Mouse coordinates handed to the operations and used for drawing are inner
// coordinates: client coordinates less the frame width, so that (0, 0) is the
// first pixel inside the frame.
//
// The header is portable (no <windows.h>), so that the pure rules below are
// tested natively; the windows themselves live in window_win.cpp.
#pragma once

#include <cstdint>

#include "toolkit/draw_surface.h"
#include "toolkit/rect.h"

struct HWND__;
using WindowHandle = HWND__*;

enum class WindowKind : std::uint8_t { Popup = 0, Tip = 1, Dialog = 2, Main = 3 };
enum class SizingMode : std::uint8_t { Both = 0, WidthOnly = 1, HeightOnly = 2, Fixed = 3 };

// The passing states are set while the platform carries out a placement
// change, so that PositionChanged can tell it from a resize by the user.
enum class PlacementState : std::uint8_t {
  Minimized = 0,
  Maximized = 1,
  Normal = 2,
  NormalToMinimized = 3,
  NormalToMaximized = 4,
  MinimizedToNormal = 5,
  MinimizedToMaximized = 6,
  MaximizedToNormal = 7,
  MaximizedToMinimized = 8,
};

// The part of the frame under the pointer; None is inside.
enum class DragZone : std::uint8_t {
  Left = 0,
  Top = 1,
  Right = 2,
  Bottom = 3,
  TopLeft = 4,
  TopRight = 5,
  BottomLeft = 6,
  BottomRight = 7,
  None = 8,
};

struct Point16 {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// New outer position and size of a window.
struct WindowPosition {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The platform's window commands.
inline constexpr unsigned CommandMinimize = 0xF020;
inline constexpr unsigned CommandMaximize = 0xF030;
inline constexpr unsigned CommandClose = 0xF060;
inline constexpr unsigned CommandRestore = 0xF120;

// Key code given to KeyDown for a close request (Alt+F4).
inline constexpr int CloseRequestKey = 0xF060;

inline constexpr int TipCaptionSize = 64;

class Window {
 public:
  WindowHandle handle = nullptr;
  DrawSurface surface;
  std::int16_t minWidth = 0, minHeight = 0;
  std::int16_t x = 0, y = 0;
  std::int16_t width = 0, height = 0;  // outer size, frame included
  std::int16_t border = 2;
  PlacementState placement = PlacementState::Normal;
  WindowKind kind = WindowKind::Popup;
  std::uint8_t active = 0;

  virtual ~Window() = default;

  // Destroys the platform window, if there is one.
  virtual void Close();
  // Content drawing; the plain window draws its caption as a tip.
  virtual void Draw();
  // state: 0 inactive, 1 active, 2 activated by a click.
  virtual void Activated(int state) {}
  virtual void CaptureLost() {}
  // c is 0 when the key produced no character.
  virtual void Char(char c) {}
  virtual void DdeMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {}
  // Virtual-key codes, and CloseRequestKey.
  virtual void KeyDown(int key) {}
  virtual void KeyUp(int key) {}
  virtual void LeftDown(int x, int y) {}
  virtual void LeftUp(int x, int y) {}
  virtual void LeftDoubleClick(int x, int y) {}
  virtual void MouseMove(int x, int y) {}
  virtual void Wheel(bool up, int x, int y) {}
  virtual void Notify(std::uintptr_t wParam, std::intptr_t lParam) {}
  virtual void RightDown(int x, int y) {}
  virtual void RightUp(int x, int y) {}
  // After the outer size changed; leftFixed/topFixed tell whether that edge
  // stayed where it was.
  virtual void Resized(int dWidth, int dHeight, bool leftFixed, bool topFixed) {}
  virtual void MouseLeave() {}
  // Paints the update region: the frame, then Draw.
  virtual void Paint();
  // The platform moved or resized the window (not for a minimised position).
  virtual void PositionChanged(const WindowPosition& position);

  Window* owner = nullptr;  // the top window when this one was shown
  Point16 pressPoint;       // client position of the last press, moved along by a frame drag
  DragZone dragZone = DragZone::None;
  SizingMode sizing = SizingMode::Fixed;
  char caption[TipCaptionSize] = {};  // a tip's text

  // Constructor: nothing appears on screen yet.
  void InitWindow(int x, int y, int innerWidth, int innerHeight, WindowKind kind,
                  SizingMode sizing);
  void InitTip(int x, int y, int width, int height);
  // Shows text near (x, y), inner coordinates of relativeTo; an empty text or
  // one of 64 or more characters only closes the tip.
  void ShowTip(const Window& relativeTo, int x, int y, const char* text);
  void Create(const char* title);
  void Show();
  void ShowMain(const char* title);
  // Hides the window; the platform window stays.
  void Hide();
  void CenterOnOwner();
  void MoveTo(int x, int y);
  // rect in inner coordinates; repainted without erasing.
  void InvalidateRect(const Rect& rect);
  void InnerToScreen(int& x, int& y) const;
  void PlacementCommand(unsigned command);
  void KeyboardSize(int dx, int dy, int dWidth, int dHeight);
};

// --- Toolkit-wide state -------------------------------------------------------

// Refreshed from the platform before every key message. ctrl is not set while
// the right Alt key is down, so that AltGr characters are not taken for Ctrl
// shortcuts.
struct KeyboardState {
  std::uint8_t shift = 0;
  std::uint8_t ctrl = 0;
  std::uint8_t keys[256] = {};
};
extern KeyboardState KeyState;

// Whether Shift is held for a caret move or a press: held extends the
// selection, released starts anew.
enum class ShiftState : std::uint8_t { Released, Held };
inline ShiftState ShiftOf(bool held) { return held ? ShiftState::Held : ShiftState::Released; }

// The window that receives new dialogs as their owner.
extern Window* TopWindow;
// The pop-up now shown (at most one), or nil.
extern Window* OpenPopup;
// The main window's handle: parent of windows without an owner.
extern WindowHandle MainHandle;

// Tells a window that the pointer has left it, within one tick of the timer
// after it left all windows of the program.
struct HoverTracker {
  Window* hovered = nullptr;
  void* timer = nullptr;
  std::int32_t lastX = -0x7FFFFFFF;
  std::int32_t lastY = -0x7FFFFFFF;
};
extern HoverTracker Hover;
inline constexpr std::uint32_t HoverPeriod = 100;

// At toolkit start (after the message loop's start, before any window):
// registers the three classes and the hover timer.
void StartWindowing();
// At the end: destroys the cursors, unregisters the classes.
void EndWindowing();

// --- Pure rules (window.cpp) ----------------------------------------------------

struct OuterSize {
  int width = 0;
  int height = 0;
};

// The largest outer size the user may give a window: screen size for the
// directions it can grow in, its minimum for the others.
OuterSize MaximumTrackingSize(SizingMode sizing, int minWidth, int minHeight, int screenWidth,
                         int screenHeight);

// The frame zone of a client position.
DragZone ZoneAt(int px, int py, int border, int width, int height, SizingMode sizing);

// A key of WM_KEYDOWN: special keys go to KeyDown (possibly as another code),
// all others are turned into characters.
struct KeyClass {
  bool special = false;
  int key = 0;          // the code for KeyDown
  bool setShift = false;  // the application key acts as Shift+F10
};
KeyClass ClassifyKey(int virtualKey, bool shift, bool ctrl);

// What an Alt key (WM_SYSKEYDOWN) does.
enum class AltAction : std::uint8_t {
  None,
  UndoKey,      // Alt+Backspace: ctrl set, KeyDown('Z')
  Placement,    // PlacementCommand(command)
  CloseRequest, // KeyDown(CloseRequestKey)
  Size,         // KeyboardSize(dx, dy, dWidth, dHeight)
  MenuKey,      // F10: key state refreshed again, KeyDown(F10)
};
struct AltKey {
  AltAction action = AltAction::None;
  unsigned command = 0;
  int dx = 0, dy = 0, dWidth = 0, dHeight = 0;
};
AltKey ClassifyAltKey(int virtualKey, bool shift, PlacementState placement);

// One step of PlacementCommand; act false when the command does nothing from
// this placement. restoreToMaximized: the platform's placement flags say a
// minimised window was maximised before.
struct PlacementStep {
  bool act = false;
  PlacementState passing = PlacementState::Normal;
  int showCommand = 0;
  PlacementState final = PlacementState::Normal;
};
PlacementStep PlanPlacement(unsigned command, PlacementState placement, bool restoreToMaximized);

// New outer size for KeyboardSize: the size plus the change, clamped to
// [minimum, maximum].
OuterSize ClampedSize(int width, int height, int dWidth, int dHeight, int minWidth, int minHeight,
                      OuterSize maximum);

// One pointer move of a frame drag: the KeyboardSize request it makes
// (nothing when all four are 0), pressPoint updated to the window's new
// client coordinates.
struct SizeRequest {
  int dx = 0, dy = 0, dWidth = 0, dHeight = 0;
  bool Empty() const { return dx == 0 && dy == 0 && dWidth == 0 && dHeight == 0; }
};
SizeRequest FrameDragStep(DragZone zone, Point16& pressPoint, int px, int py, int width,
                          int height, int minWidth, int minHeight);

// Where CenterOnOwner puts a window (never left of or above the screen).
void CentredPosition(int ownerX, int ownerY, int ownerWidth, int ownerHeight, int width,
                     int height, int& x, int& y);
