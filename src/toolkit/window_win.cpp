// Top-level windows on the platform: the three classes, the window procedure,
// frame drags, placement, hover tracking and the window's own painting.
//
// Every class has its own device context (CS_OWNDC): the surface is set up
// on it once and stays for the window's life, so painting needs no
// begin-paint/end-paint pair and the selected font and pen stay selected.
#include "toolkit/window.h"

#include <cstring>
#include <type_traits>

#include "base/text.h"
#include "base/windows_api.h"
#include "toolkit/cursor_set.h"
#include "toolkit/message_loop.h"

static_assert(std::is_same_v<WindowHandle, HWND>, "the portable window declaration must match");

KeyboardState KeyState;
Window* TopWindow = nullptr;
Window* OpenPopup = nullptr;
WindowHandle MainHandle = nullptr;
HoverTracker Hover;

namespace {

constexpr int ProgramIcon = 1715;
// The DDE messages, WM_DDE_INITIATE to WM_DDE_EXECUTE.
constexpr UINT FirstDdeMessage = 0x3E0;
constexpr UINT LastDdeMessage = 0x3E8;

struct WindowClass {
  const char* name;
  UINT style;
  DWORD exStyle;
  DWORD windowStyle;
  int slot;  // its place in ClassRegistered
};

// Each class is registered when its first window is made, so that a start
// that shows only the main window makes neither the other classes nor the
// small icons that the platform derives for each of them.
bool ClassRegistered[3];

const WindowClass ToolClass = {"MyTool", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, WS_EX_TOOLWINDOW,
                               WS_POPUP, 0};
const WindowClass DialogClass = {"MyDialog", CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0,
                                 WS_POPUP, 1};
const WindowClass AppClass = {"MyApp", CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0,
                              WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX, 2};

static_assert((CS_OWNDC | CS_HREDRAW | CS_VREDRAW) == 0x23);
static_assert((WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX) == 0x82020000);

const WindowClass& ClassOf(WindowKind kind) {
  switch (kind) {
    case WindowKind::Popup:
    case WindowKind::Tip: return ToolClass;
    case WindowKind::Dialog: return DialogClass;
    case WindowKind::Main: break;
  }
  return AppClass;
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterWindowClass(const WindowClass& windowClass) {
  if (ClassRegistered[windowClass.slot]) return;
  ClassRegistered[windowClass.slot] = true;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // A class of the same name left by an earlier start in this process would
  // make the registration fail and keep its old procedure.
  UnregisterClassA(windowClass.name, instance);
  WNDCLASSEXA description = {};
  description.cbSize = sizeof description;
  description.style = windowClass.style;
  description.lpfnWndProc = WindowProcedure;
  description.hInstance = instance;
  description.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ProgramIcon));
  description.lpszClassName = windowClass.name;
  RegisterClassExA(&description);
}

void RefreshKeyState() {
  GetKeyboardState(KeyState.keys);
  KeyState.shift = (KeyState.keys[VK_SHIFT] & 0x80) ? 1 : 0;
  KeyState.ctrl = (KeyState.keys[VK_CONTROL] & 0x80) && !(KeyState.keys[VK_RMENU] & 0x80) ? 1 : 0;
}

int LowSigned(LPARAM value) { return static_cast<std::int16_t>(LOWORD(value)); }
int HighSigned(LPARAM value) { return static_cast<std::int16_t>(HIWORD(value)); }

OuterSize MaximumTracking(const Window& window) {
  return MaximumTrackingSize(window.sizing, window.minWidth, window.minHeight, ScreenWidth,
                             ScreenHeight);
}

// --- Hover tracking -------------------------------------------------------------

void HoverTick(void*) {
  Window* hovered = Hover.hovered;
  if (!hovered) {
    StopTimer(Hover.timer);
    return;
  }
  POINT pointer;
  if (!GetCursorPos(&pointer)) return;
  int b = hovered->border;
  bool inside = pointer.x >= hovered->x + b && pointer.x < hovered->x + hovered->width - b &&
                pointer.y >= hovered->y + b && pointer.y < hovered->y + hovered->height - b;
  if (inside) return;
  Hover.hovered = nullptr;
  StopTimer(Hover.timer);
  hovered->MouseLeave();
}

// False when the move repeats the last position and is to be dropped.
bool TrackHover(Window& window, int px, int py) {
  std::int32_t screenX = window.x + px;
  std::int32_t screenY = window.y + py;
  if (screenX == Hover.lastX && screenY == Hover.lastY) return false;
  if (Hover.hovered != &window) {
    Window* previous = Hover.hovered;
    Hover.hovered = &window;
    if (previous) previous->MouseLeave();
    StartTimer(Hover.timer, HoverPeriod);
  }
  Hover.lastX = screenX;
  Hover.lastY = screenY;
  return true;
}

// --- Mouse --------------------------------------------------------------------

void UseZoneCursor(DragZone zone) {
  switch (zone) {
    case DragZone::TopLeft:
    case DragZone::BottomRight: UseCursor(CursorSlot::NorthWestSouthEast); break;
    case DragZone::TopRight:
    case DragZone::BottomLeft: UseCursor(CursorSlot::NorthEastSouthWest); break;
    case DragZone::Top:
    case DragZone::Bottom: UseCursor(CursorSlot::NorthSouth); break;
    case DragZone::Left:
    case DragZone::Right: UseCursor(CursorSlot::WestEast); break;
    case DragZone::None: break;
  }
}

void MouseMoved(Window& window, int px, int py) {
  if (window.dragZone != DragZone::None) {
    SizeRequest request = FrameDragStep(window.dragZone, window.pressPoint, px, py, window.width,
                                        window.height, window.minWidth, window.minHeight);
    if (!request.Empty())
      window.KeyboardSize(request.dx, request.dy, request.dWidth, request.dHeight);
    return;
  }
  int b = window.border;
  if (GetCapture() == window.handle) {
    window.MouseMove(px - b, py - b);
    return;
  }
  DragZone zone = ZoneAt(px, py, b, window.width, window.height, window.sizing);
  if (zone != DragZone::None) {
    UseZoneCursor(zone);
    return;
  }
  window.MouseMove(px - b, py - b);
}

// A press of either button anywhere else closes the open pop-up before the
// press is processed.
void CloseOtherPopup(const Window& window) {
  if (OpenPopup && OpenPopup != &window) OpenPopup->KeyDown(VK_ESCAPE);
}

void Pressed(Window& window, int px, int py) {
  CloseOtherPopup(window);
  SetCapture(window.handle);
  window.pressPoint = {std::int16_t(px), std::int16_t(py)};
  window.dragZone = ZoneAt(px, py, window.border, window.width, window.height, window.sizing);
}

void Released(Window& window, int px, int py) {
  if (window.dragZone != DragZone::None)
    window.dragZone = DragZone::None;
  else
    window.LeftUp(px - window.border, py - window.border);
  ReleaseCapture();
}

// --- Keys ---------------------------------------------------------------------

void KeyPressed(Window& window, WPARAM key, LPARAM lParam) {
  RefreshKeyState();
  KeyClass keyClass = ClassifyKey(int(key), KeyState.shift, KeyState.ctrl);
  if (keyClass.special) {
    if (keyClass.setShift) KeyState.shift = 1;
    window.KeyDown(keyClass.key);
    return;
  }
  WORD characters[2] = {};
  int produced = ToAscii(UINT(key), HIWORD(lParam), KeyState.keys, characters, 0);
  window.Char(produced > 0 ? char(characters[0] & 0xFF) : 0);
}

void AltKeyPressed(Window& window, WPARAM key) {
  RefreshKeyState();
  AltKey alt = ClassifyAltKey(int(key), KeyState.shift, window.placement);
  switch (alt.action) {
    case AltAction::None: break;
    case AltAction::UndoKey:
      KeyState.ctrl = 1;
      window.KeyDown('Z');
      break;
    case AltAction::Placement: window.PlacementCommand(alt.command); break;
    case AltAction::CloseRequest: window.KeyDown(CloseRequestKey); break;
    case AltAction::Size: window.KeyboardSize(alt.dx, alt.dy, alt.dWidth, alt.dHeight); break;
    case AltAction::MenuKey:
      RefreshKeyState();
      window.KeyDown(VK_F10);
      break;
  }
}

// --- The window procedure ----------------------------------------------------

LRESULT Dispatch(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      // While a pop-up is open its owner keeps looking active.
      if (!OpenPopup) window.Activated(LOBYTE(wParam));
      return 0;
    case WM_PAINT: window.Paint(); return 0;
    case WM_QUERYOPEN:
    case WM_ERASEBKGND:
    case WM_MOUSEACTIVATE:
    case WM_NCCREATE:
    case WM_NCHITTEST:
    case WM_NCACTIVATE:
      // The whole window is client area and is never erased by the platform.
      return 1;
    case WM_ACTIVATEAPP:
      if (LOBYTE(wParam) == 0 && OpenPopup == &window) {
        Window* popupOwner = window.owner;
        window.KeyDown(VK_ESCAPE);
        if (popupOwner) popupOwner->Activated(0);
      }
      return 0;
    case WM_SETCURSOR:
      // HTERROR: the pointer is over a window disabled by a dialog; a click
      // there brings the dialog forward.
      if (LOWORD(lParam) == WORD(HTERROR)) {
        UsePointerCursor();
        WORD mouseMessage = HIWORD(lParam);
        if ((mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN) && TopWindow &&
            TopWindow != &window && TopWindow->handle)
          SetActiveWindow(TopWindow->handle);
      }
      return 1;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      OuterSize tracking = MaximumTracking(window);
      info->ptMaxSize = {ScreenWidth + 2 * window.border, ScreenHeight + 2 * window.border};
      info->ptMinTrackSize = {window.minWidth, window.minHeight};
      info->ptMaxTrackSize = {tracking.width, tracking.height};
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      // A change that did not move (or size) the window may leave those
      // fields unset; the window's own values stand in for them.
      WindowPosition now{window.x, window.y, window.width, window.height};
      if (!(position->flags & SWP_NOMOVE)) now.x = position->x, now.y = position->y;
      if (!(position->flags & SWP_NOSIZE)) now.width = position->cx, now.height = position->cy;
      if (now.x == -32000 && now.y == -32000)
        window.placement = PlacementState::Minimized;
      else
        window.PositionChanged(now);
      return 0;
    }
    case WM_NOTIFY: window.Notify(wParam, lParam); return 0;
    case WM_KEYDOWN:
      // While a pop-up is open it takes the keys, whichever window of the
      // program the platform gives them to.
      KeyPressed(OpenPopup ? *OpenPopup : window, wParam, lParam);
      return 0;
    case WM_KEYUP:
      RefreshKeyState();
      window.KeyUp(int(wParam));
      return 0;
    case WM_SYSKEYDOWN: AltKeyPressed(window, wParam); return 0;
    case WM_SYSCOMMAND: {
      unsigned command = unsigned(wParam & 0xFFF0);
      if (command == CommandMinimize || command == CommandRestore) window.PlacementCommand(command);
      return 0;
    }
    case WM_MOUSEMOVE: {
      int px = LowSigned(lParam), py = HighSigned(lParam);
      if (TrackHover(window, px, py)) MouseMoved(window, px, py);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int px = LowSigned(lParam), py = HighSigned(lParam);
      Pressed(window, px, py);
      if (window.dragZone != DragZone::None) return 0;
      int b = window.border;
      if (message == WM_LBUTTONDOWN)
        window.LeftDown(px - b, py - b);
      else
        window.LeftDoubleClick(px - b, py - b);
      return 0;
    }
    case WM_LBUTTONUP: Released(window, LowSigned(lParam), HighSigned(lParam)); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      CloseOtherPopup(window);
      window.RightDown(LowSigned(lParam) - window.border, HighSigned(lParam) - window.border);
      return 0;
    case WM_RBUTTONUP:
      window.RightUp(LowSigned(lParam) - window.border, HighSigned(lParam) - window.border);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel message carries screen coordinates.
      window.Wheel(GET_WHEEL_DELTA_WPARAM(wParam) > 0,
                   LowSigned(lParam) - window.border - window.x,
                   HighSigned(lParam) - window.border - window.y);
      return 0;
    case WM_CAPTURECHANGED: window.CaptureLost(); return 0;
    default: break;
  }
  if (message >= FirstDdeMessage && message <= LastDdeMessage) {
    window.DdeMessage(message, wParam, lParam);
    return 0;
  }
  // Everything else, WM_CLOSE included, is answered without the default
  // handling: closing is the window's own decision (Alt+F4 arrives as a key).
  return 0;
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
  // Until Create has bound the object (the messages of window creation) and
  // after Close has unbound it, the platform handles the window.
  if (!window || window->handle != handle) return DefWindowProcA(handle, message, wParam, lParam);
  return Dispatch(*window, message, wParam, lParam);
}

}  // namespace

// --- Window ---------------------------------------------------------------------

void Window::InitWindow(int x0, int y0, int innerWidth, int innerHeight, WindowKind windowKind,
                        SizingMode sizingMode) {
  handle = nullptr;
  owner = nullptr;
  active = 0;
  pressPoint = {};
  dragZone = DragZone::None;
  border = 2;
  x = std::int16_t(x0);
  y = std::int16_t(y0);
  width = std::int16_t(innerWidth + 2 * border);
  height = std::int16_t(innerHeight + 2 * border);
  minWidth = width;
  minHeight = height;
  placement = PlacementState::Normal;
  kind = windowKind;
  sizing = sizingMode;
}

void Window::InitTip(int x0, int y0, int tipWidth, int tipHeight) {
  handle = nullptr;
  owner = nullptr;
  active = 0;
  pressPoint = {};
  dragZone = DragZone::None;
  border = 0;
  x = std::int16_t(x0);
  y = std::int16_t(y0);
  width = minWidth = std::int16_t(tipWidth);
  height = minHeight = std::int16_t(tipHeight);
  placement = PlacementState::Normal;
  kind = WindowKind::Tip;
  sizing = SizingMode::Fixed;
}

void Window::ShowTip(const Window& relativeTo, int px, int py, const char* text) {
  if (!text || text[0] == 0 || !CopyText(caption, sizeof caption, text)) {
    Close();
    return;
  }
  int screenX = px + 20, screenY = py + 20;
  relativeTo.InnerToScreen(screenX, screenY);
  int tipWidth = TextWidth(NormalFont, caption) + 8;
  int tipHeight = NormalFont.lineHeight + 6;
  Close();
  InitTip(screenX, screenY, tipWidth, tipHeight);
  Show();
}

void Window::Create(const char* title) {
  const WindowClass& windowClass = ClassOf(kind);
  RegisterWindowClass(windowClass);
  bool titled = kind == WindowKind::Dialog || kind == WindowKind::Main;
  HWND parent = owner && owner->handle ? owner->handle : MainHandle;
  HWND created = CreateWindowExA(windowClass.exStyle, windowClass.name, titled && title ? title : "",
                                 windowClass.windowStyle, x, y, width, height, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  if (!created) return;
  handle = created;
  SetWindowLongPtrA(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The class context stays the window's for its life (CS_OWNDC); the
  // drawing origin is moved so that (0, 0) is the first pixel inside the frame.
  HDC dc = GetDC(created);
  InitSurface(surface, dc, width - 2 * border, height - 2 * border);
  SetWindowOrgEx(dc, -border, -border, nullptr);
  if (placement == PlacementState::Maximized) {
    placement = PlacementState::NormalToMaximized;
    WINDOWPLACEMENT place = {};
    place.length = sizeof place;
    place.flags = 0;
    place.showCmd = SW_MAXIMIZE;
    place.ptMinPosition = {0, 0};
    // The frame lies outside the screen.
    place.ptMaxPosition = {-border, -border};
    place.rcNormalPosition = {x, y, x + width, y + height};
    SetWindowPlacement(created, &place);
    placement = PlacementState::Maximized;
  }
}

void Window::Show() {
  owner = TopWindow;
  if (!handle) Create(nullptr);
  switch (kind) {
    case WindowKind::Popup:
      // Showing the open pop-up again must not destroy it.
      if (OpenPopup && OpenPopup != this) OpenPopup->Close();
      OpenPopup = this;
      active = 1;
      ShowWindow(handle, SW_SHOW);
      break;
    case WindowKind::Tip: ShowWindow(handle, SW_SHOWNOACTIVATE); break;
    case WindowKind::Dialog:
      if (owner) CenterOnOwner();
      // The owner is disabled first, as for every modal dialog: no moment
      // shows the dialog with its owner still taking input.
      if (owner && owner->handle) EnableWindow(owner->handle, FALSE);
      ShowWindow(handle, SW_SHOW);
      break;
    case WindowKind::Main: break;
  }
  if (kind == WindowKind::Dialog || kind == WindowKind::Main) TopWindow = this;
}

void Window::ShowMain(const char* title) {
  owner = TopWindow;
  if (!handle) Create(title);
  MainHandle = handle;
  ShowWindow(handle, SW_SHOW);
  TopWindow = this;
}

void Window::Hide() {
  if (kind != WindowKind::Popup && owner && owner->handle) EnableWindow(owner->handle, TRUE);
  if (TopWindow == this) TopWindow = owner;
  ShowWindow(handle, SW_HIDE);
}

void Window::CenterOnOwner() {
  int newX, newY;
  CentredPosition(owner->x, owner->y, owner->width, owner->height, width, height, newX, newY);
  MoveTo(newX, newY);
}

void Window::MoveTo(int newX, int newY) {
  if (!handle) {
    // Not on screen yet: the position is used when it is created.
    x = std::int16_t(newX);
    y = std::int16_t(newY);
    return;
  }
  SetWindowPos(handle, nullptr, newX, newY, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::InvalidateRect(const Rect& rect) {
  if (!handle) return;
  RECT area = {rect.left + border, rect.top + border, rect.right + border, rect.bottom + border};
  ::InvalidateRect(handle, &area, FALSE);
}

void Window::InnerToScreen(int& px, int& py) const {
  px += x + border;
  py += y + border;
}

void Window::PlacementCommand(unsigned command) {
  WINDOWPLACEMENT place = {};
  place.length = sizeof place;
  GetWindowPlacement(handle, &place);
  PlacementStep step = PlanPlacement(command, placement, (place.flags & WPF_RESTORETOMAXIMIZED) != 0);
  if (!step.act) return;
  placement = step.passing;
  place.showCmd = UINT(step.showCommand);
  SetWindowPlacement(handle, &place);
  placement = step.final;
}

void Window::KeyboardSize(int dx, int dy, int dWidth, int dHeight) {
  OuterSize size = ClampedSize(width, height, dWidth, dHeight, minWidth, minHeight,
                               MaximumTracking(*this));
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (dx == 0 && dy == 0) flags |= SWP_NOMOVE;
  SetWindowPos(handle, nullptr, x + dx, y + dy, size.width, size.height, flags);
}

void Window::Close() {
  if (!handle) return;
  RestoreSurface(surface);
  ReleaseDC(handle, surface.dc);
  surface.dc = nullptr;
  HWND closing = handle;
  SetWindowLongPtrA(closing, GWLP_USERDATA, 0);
  handle = nullptr;
  DestroyWindow(closing);
  if (Hover.hovered == this) {
    Hover.hovered = nullptr;
    StopTimer(Hover.timer);
  }
  if (OpenPopup == this) OpenPopup = nullptr;
}

void Window::Draw() {
  int innerWidth = width - 2 * border, innerHeight = height - 2 * border;
  SetSurfaceFont(surface, NormalFont);
  SetColours(surface, BlackColour, TipBackgroundColour);
  TextInRect(surface, 3, caption, Rect{0, 0, innerWidth, innerHeight}, std::strlen(caption));
  // A one-pixel outline, so that the pale tip stands out on a white window.
  SetPen(surface, DarkGreyPen);
  HorizontalLine(surface, 0, 0, innerWidth);
  HorizontalLine(surface, 0, innerHeight - 1, innerWidth);
  VerticalLine(surface, 0, 0, innerHeight);
  VerticalLine(surface, innerWidth - 1, 0, innerHeight);
}

void Window::Paint() {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (!region) return;
  int kindOfRegion = GetUpdateRgn(handle, region, FALSE);
  if (kindOfRegion == NULLREGION || kindOfRegion == ERROR) {
    DeleteObject(region);
    return;
  }
  HDC dc = surface.dc;
  SelectClipRgn(dc, region);
  if (border > 0) {
    // The frame lies outside the inner rectangle that the surface clips to.
    Rect inner = surface.clip;
    surface.clip = Rect{-border, -border, width - border, height - border};
    RaisedFrame(surface, -border, -border, width - border, height - border);
    surface.clip = inner;
  }
  Draw();
  SelectClipRgn(dc, nullptr);
  ValidateRect(handle, nullptr);
  DeleteObject(region);
}

void Window::PositionChanged(const WindowPosition& now) {
  int dWidth = now.width - width, dHeight = now.height - height;
  bool leftFixed = x == now.x, topFixed = y == now.y;
  x = std::int16_t(now.x);
  y = std::int16_t(now.y);
  if (dWidth == 0 && dHeight == 0) return;
  // Nothing of the old picture is kept: the platform need not keep a
  // window's pixels across a size change (a resized X window comes back
  // black), and the classes redraw on every size change, so the whole
  // window is repainted. Painting never erases first, so it does not flicker.
  using P = PlacementState;
  if (placement != P::Minimized && placement != P::NormalToMinimized &&
      placement != P::MinimizedToNormal && placement != P::MaximizedToMinimized) {
    width = std::int16_t(now.width);
    height = std::int16_t(now.height);
    SetSurfaceSize(surface, width - 2 * border, height - 2 * border);
    Resized(dWidth, dHeight, leftFixed, topFixed);
  }
  ::InvalidateRect(handle, nullptr, FALSE);
  Paint();
}

// --- Toolkit start and end ----------------------------------------------------

void StartWindowing() {
  KeyState = KeyboardState{};
  Hover = HoverTracker{};
  Hover.timer = RegisterTimer(TimerWaitSet, TimerHandler{HoverTick, nullptr});
  for (bool& registered : ClassRegistered) registered = false;
  TopWindow = nullptr;
  MainHandle = nullptr;
  OpenPopup = nullptr;
}

void EndWindowing() {
  DestroyCursorSet();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (const WindowClass* windowClass : {&ToolClass, &DialogClass, &AppClass}) {
    if (ClassRegistered[windowClass->slot]) UnregisterClassA(windowClass->name, instance);
    ClassRegistered[windowClass->slot] = false;
  }
}
