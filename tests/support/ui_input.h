// Helpers for window tests under Wine: the toolkit started once, the real
// message loop run for a while, and real input through SendInput. Each input
// helper returns once its event has been delivered: when it goes to a window
// of this thread, the thread has taken it from its queue and dispatched it
// and everything queued before it; when it goes to another program's window,
// the system shows the pointer, button or key as sent, and the loop has run
// a short while more. A delivery waits at most five seconds.
#pragma once

#include <cstdint>

// Starts the message loop's state, drawing and windowing once per process.
void StartToolkitForTests();
// Opens the program's skin table (SkinImages) on the default skin block that
// the native tree writes; false when the block is missing. Once per process.
bool OpenDefaultSkinForTests();
// Runs the program's message loop for about milliseconds.
void PumpFor(unsigned milliseconds);
// Moves the pointer to a screen position as the mouse would.
void MoveMouseTo(int x, int y);
void PressLeft();
void ReleaseLeft();
void ClickAt(int x, int y);
// Presses or releases the right button where the pointer is.
void RightButton(bool down);
// One notch of the mouse wheel, away from the user when up.
void WheelNotch(bool up);
// Drags with the left button from one screen position to another in steps.
void DragFromTo(int fromX, int fromY, int toX, int toY, int steps = 4);
void KeyDownUp(std::uint8_t virtualKey, bool down);
// Presses and releases a key while the modifiers are held.
void TypeKey(std::uint8_t virtualKey, std::uint8_t modifier1 = 0, std::uint8_t modifier2 = 0);
// The colour of a screen pixel as 0x00BBGGRR.
std::uint32_t ScreenPixel(int x, int y);
