/*
 * Queues synthetic mouse and keyboard input with the system, then runs the program's own message
 * loop briefly so that windows can react before the helper returns. StartToolkitForTests has to
 * come first, because it sets up the loop that PumpFor runs. KeyDownUp alone queues its event
 * without pumping, which leaves that to its caller.
 */
#include "support/ui_input.h"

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

void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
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
  // On a screen 1920 wide, x = 100 gives 3414, which maps back to pixel 100; rounding down would
  // give 3413 and pixel 99. The product is formed in 64 bits because x * 65536 overflows an int
  // from 32768 on.
  int ax = int((std::int64_t(x) * 65536 + width - 1) / width);
  int ay = int((std::int64_t(y) * 65536 + height - 1) / height);
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, ax, ay);
  PumpFor(30);
}

void PressLeft() {
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  PumpFor(30);
}

void ReleaseLeft() {
  SendMouse(MOUSEEVENTF_LEFTUP);
  PumpFor(30);
}

void RightButton(bool down) {
  SendMouse(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
  PumpFor(50);
}

void WheelNotch(bool up) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  input.mi.mouseData = DWORD(up ? WHEEL_DELTA : -WHEEL_DELTA);
  SendInput(1, &input, sizeof input);
  PumpFor(50);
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

void KeyDownUp(std::uint8_t virtualKey, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = WORD(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

void TypeKey(std::uint8_t virtualKey, std::uint8_t modifier1, std::uint8_t modifier2) {
  // A modifier of 0 means none. Modifiers are released in reverse order, after the key itself.
  if (modifier1) KeyDownUp(modifier1, true);
  if (modifier2) KeyDownUp(modifier2, true);
  KeyDownUp(virtualKey, true);
  KeyDownUp(virtualKey, false);
  if (modifier2) KeyDownUp(modifier2, false);
  if (modifier1) KeyDownUp(modifier1, false);
  PumpFor(50);
}

std::uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}
