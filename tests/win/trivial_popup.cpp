// The benchmarks' trivial peer: a program with setup.exe's imports (ADVAPI32,
// GDI32, KERNEL32, msvcrt, USER32) that opens one WS_POPUP window of the
// setup window's size, paints it grey and waits for messages until it is
// ended. Not a test.
#include "base/windows_api.h"

namespace {

LRESULT CALLBACK PopupProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      FillRect(dc, &paint.rcPaint, HBRUSH(GetStockObject(GRAY_BRUSH)));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // One call into ADVAPI32 keeps it among the imports, as in setup.exe.
  RegCloseKey(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = PopupProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = "TrivialPopup";
  RegisterClassA(&windowClass);
  CreateWindowExA(0, "TrivialPopup", "Trivial", WS_POPUP | WS_VISIBLE, 100, 100, 500, 360, nullptr, nullptr,
                  instance, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
