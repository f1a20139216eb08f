#include "support/ui_input.h"

#include <deque>

#include "base/windows_api.h"
#include "images/skin_image_table.h"
#include "toolkit/draw_surface.h"
#include "toolkit/message_loop.h"
#include "toolkit/window.h"

namespace {

// A timer without a window gets its id from the system, so it is taken from the callback's
// argument. Killing it first makes it fire once per PumpFor.
void CALLBACK QuitLoop(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  PostQuitMessage(0);
}

// Each event sent here gets a number of its own; the thread's mouse and
// keyboard hooks note the highest number among the input messages that this
// thread has taken from its queue. The hooks see a message as it is taken,
// so an event of a later number has not been. A mouse event carries its
// number in its extra information, which the mouse hook is given; the
// keyboard hook is given the key and whether it went up, so the keys sent
// wait in order until their messages are taken.
constexpr ULONG_PTR InputMark = 0x5E70000;
constexpr ULONG_PTR InputMarkMask = ~ULONG_PTR(0xFFFF);
ULONG_PTR lastSent = InputMark;
ULONG_PTR lastTaken = 0;

struct SentKey {
  ULONG_PTR number;
  WORD key;
  bool up;
};
std::deque<SentKey> keysSent;

void NoteTaken(ULONG_PTR number) {
  if ((number & InputMarkMask) == InputMark && number > lastTaken) lastTaken = number;
}

LRESULT CALLBACK MouseTaken(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) NoteTaken(reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)->dwExtraInfo);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK KeyTaken(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    bool up = (lParam & (LPARAM(1) << 31)) != 0;
    for (auto sent = keysSent.begin(); sent != keysSent.end(); ++sent)
      if (sent->key == WORD(wParam) && sent->up == up) {
        NoteTaken(sent->number);
        keysSent.erase(keysSent.begin(), sent + 1);
        break;
      }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void HookThisThread() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  SetWindowsHookExA(WH_MOUSE, MouseTaken, nullptr, GetCurrentThreadId());
  SetWindowsHookExA(WH_KEYBOARD, KeyTaken, nullptr, GetCurrentThreadId());
}

// Sends one event with the next number.
void Send(INPUT input) {
  HookThisThread();
  // The numbers stay inside the mark's range; after 65535 events they start
  // again, and what was taken is forgotten with them.
  if ((++lastSent & ~InputMarkMask) == 0) {
    lastSent = InputMark + 1;
    lastTaken = 0;
    keysSent.clear();
  }
  if (input.type == INPUT_MOUSE) {
    input.mi.dwExtraInfo = lastSent;
  } else {
    input.ki.dwExtraInfo = lastSent;
    keysSent.push_back({lastSent, input.ki.wVk, (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0});
  }
  SendInput(1, &input, sizeof input);
}

void SendMouse(DWORD flags, int x = 0, int y = 0, DWORD data = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  Send(input);
}

bool OwnWindow(HWND window) {
  return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

POINT Pointer() {
  POINT at = {};
  GetCursorPos(&at);
  return at;
}

// Whether a mouse event at the pointer goes to a window of this thread: the
// window that holds the capture, or else the window under the pointer.
bool MouseComesHere() { return GetCapture() || OwnWindow(WindowFromPoint(Pointer())); }

// Keys go to the thread of the foreground window.
bool KeysComeHere() { return OwnWindow(GetForegroundWindow()); }

// What the last event sent is to have done, and how long the system may take
// for it: when it goes to this thread, until the thread has taken it; when it
// goes elsewhere, until the system shows its effect (settled), and then the
// pause that the other program had always been given.
struct Delivery {
  ULONG_PTR number = 0;
  bool here = false;
  bool (*settled)(const void*) = nullptr;
  const void* context = nullptr;
  ULONGLONG deadline = 0;
};
Delivery* awaited = nullptr;

// A thread timer's message is only taken when nothing else is queued: when
// it comes, every message before it has been dispatched.
void CALLBACK CheckDelivery(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!awaited) {
    KillTimer(nullptr, timer);
    return;
  }
  Delivery& delivery = *awaited;
  bool arrived = delivery.here ? lastTaken >= delivery.number
                               : !delivery.settled || delivery.settled(delivery.context);
  if (arrived || GetTickCount64() >= delivery.deadline) {
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
  }
}

// A generous bound for a loaded machine; a delivery that does not come within
// it makes the test fail on what it checks next.
constexpr unsigned DeliveryLimit = 5000;

void AwaitDelivery(bool here, bool (*settled)(const void*), const void* context, unsigned otherPause) {
  Delivery delivery;
  delivery.number = lastSent;
  delivery.here = here;
  delivery.settled = settled;
  delivery.context = context;
  delivery.deadline = GetTickCount64() + DeliveryLimit;
  Delivery* outer = awaited;
  awaited = &delivery;
  // The loop can also end on a quit message of the program's own.
  UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, CheckDelivery);
  RunMessageLoop(TimerWaitSet);
  KillTimer(nullptr, timer);
  awaited = outer;
  // Keys that were not taken by now went to another program.
  keysSent.clear();
  if (!here && otherPause > 0) PumpFor(otherPause);
}

bool PointerAt(const void* context) {
  const POINT& target = *static_cast<const POINT*>(context);
  POINT at = Pointer();
  return at.x == target.x && at.y == target.y;
}

struct ButtonOrKey {
  int key;
  bool down;
};

bool KeyIs(const void* context) {
  const auto& state = *static_cast<const ButtonOrKey*>(context);
  return ((GetAsyncKeyState(state.key) & 0x8000) != 0) == state.down;
}

// A button press or release at the pointer, delivered.
void SendButton(DWORD flag, int key, bool down, unsigned otherPause) {
  // A release of a button that is up (or a press of one held) may make no
  // message; only its state is waited for then.
  ButtonOrKey state{key, down};
  bool change = !KeyIs(&state);
  bool here = change && MouseComesHere();
  SendMouse(flag);
  AwaitDelivery(here, KeyIs, &state, otherPause);
}

}  // namespace

void StartToolkitForTests() {
  static bool started = false;
  if (started) return;
  started = true;
  StartMessageLoop();
  StartDrawing();
  StartWindowing();
}

bool OpenDefaultSkinForTests() {
  static bool opened = false;
  // Only success is remembered: a call that found no file is tried again next time.
  if (!opened) {
    if (GetFileAttributesA(DEFAULT_SKIN_PATH) == INVALID_FILE_ATTRIBUTES) return false;
    SkinImages.InitSkinImages();
    SkinImages.OpenSkinImages(DEFAULT_SKIN_PATH, 0);
    opened = SkinImages.IsOpen();
  }
  return opened;
}

void PumpFor(unsigned milliseconds) {
  SetTimer(nullptr, 0, milliseconds, QuitLoop);
  RunMessageLoop(TimerWaitSet);
}

void MoveMouseTo(int x, int y) {
  // Absolute coordinates run from 0 to 65535 over the screen; rounding up
  // lands on the wanted pixel.
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  int ax = int((std::int64_t(x) * 65536 + width - 1) / width);
  int ay = int((std::int64_t(y) * 65536 + height - 1) / height);
  POINT target = {x < 0 ? 0 : (x >= width ? width - 1 : x), y < 0 ? 0 : (y >= height ? height - 1 : y)};
  // A move to where the pointer already is may make no message.
  bool here = !PointerAt(&target) && (GetCapture() || OwnWindow(WindowFromPoint(target)));
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, ax, ay);
  AwaitDelivery(here, PointerAt, &target, 30);
}

void PressLeft() { SendButton(MOUSEEVENTF_LEFTDOWN, VK_LBUTTON, true, 30); }

void ReleaseLeft() { SendButton(MOUSEEVENTF_LEFTUP, VK_LBUTTON, false, 30); }

void RightButton(bool down) {
  SendButton(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP, VK_RBUTTON, down, 50);
}

void WheelNotch(bool up) {
  // The wheel goes to the focus window or the window under the pointer; it
  // leaves no state behind to wait for when that is another program's.
  bool here = KeysComeHere() || MouseComesHere();
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(up ? WHEEL_DELTA : -WHEEL_DELTA));
  AwaitDelivery(here, nullptr, nullptr, 50);
}

void ClickAt(int x, int y) {
  MoveMouseTo(x, y);
  PressLeft();
  ReleaseLeft();
}

void DragFromTo(int fromX, int fromY, int toX, int toY, int steps) {
  MoveMouseTo(fromX, fromY);
  PressLeft();
  // Each point is computed from the start, so division errors do not add up and the last step hits
  // the target exactly: 10 to 20 in 4 steps visits 12, 15, 17, 20.
  for (int i = 1; i <= steps; ++i)
    MoveMouseTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  ReleaseLeft();
}

namespace {

void SendKey(std::uint8_t virtualKey, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = WORD(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  Send(input);
}

}  // namespace

void KeyDownUp(std::uint8_t virtualKey, bool down) {
  bool here = KeysComeHere();
  SendKey(virtualKey, down);
  ButtonOrKey state{virtualKey, down};
  AwaitDelivery(here, KeyIs, &state, 0);
}

void TypeKey(std::uint8_t virtualKey, std::uint8_t modifier1, std::uint8_t modifier2) {
  // The events are taken in the order sent: the last one's arrival is the
  // arrival of all.
  bool here = KeysComeHere();
  if (modifier1) SendKey(modifier1, true);
  if (modifier2) SendKey(modifier2, true);
  SendKey(virtualKey, true);
  SendKey(virtualKey, false);
  if (modifier2) SendKey(modifier2, false);
  if (modifier1) SendKey(modifier1, false);
  std::uint8_t last = modifier1 ? modifier1 : (modifier2 ? modifier2 : virtualKey);
  ButtonOrKey state{last, false};
  AwaitDelivery(here, KeyIs, &state, 50);
}

std::uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}
