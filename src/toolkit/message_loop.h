// The program's one event loop and its periodic timers.
//
// Everything runs on one thread. The loop blocks in a single combined wait on
// the registered waitable timers and on all window input, so that the caret,
// hover tracking and auto-repeat tick without any polling and without a second
// loop: modal dialogs disable their owner instead of running a loop of their
// own.
#pragma once

#include <cstdint>

// A platform handle, kept opaque so that portable headers can name it.
using SystemHandle = void*;

// A method reference: the routine is called with the object it was
// registered for.
struct TimerHandler {
  void (*routine)(void* context) = nullptr;
  void* context = nullptr;
};

// Builds a TimerHandler that calls object.*Method().
template <class Object, void (Object::*Method)()>
TimerHandler MakeTimerHandler(Object* object) {
  return TimerHandler{[](void* context) { (static_cast<Object*>(context)->*Method)(); },
                      object};
}

inline constexpr int WaitSetCapacity = 256;
// The combined wait takes at most 63 object handles besides the input queue;
// a registration past that is refused, since the wait would fail on every
// call and the loop would serve nothing.
inline constexpr int MaximumTimers = 63;

struct WaitSet {
  SystemHandle handles[WaitSetCapacity] = {};
  TimerHandler handlers[WaitSetCapacity] = {};
  std::uint8_t count = 0;
};

// The program's wait set, cleared when the toolkit starts.
extern WaitSet TimerWaitSet;
// The process error mode that was in force before StartMessageLoop.
extern unsigned SavedErrorMode;

// Creates an auto-reset timer, not yet started, bound to handler. Entries stay
// for the life of the process. Returns 0 (and registers nothing) when the set
// is full or the timer cannot be created.
SystemHandle RegisterTimer(WaitSet& set, TimerHandler handler);
// Arms the timer periodically: first tick after milliseconds, then every
// milliseconds. Starting a running timer re-arms it with the new period.
void StartTimer(SystemHandle timer, std::uint32_t milliseconds);
void StopTimer(SystemHandle timer);
// Serves timers and input until WM_QUIT is taken from the queue.
void RunMessageLoop(WaitSet& set);
// A quit message that ServeWaiting took from the queue, kept until the work
// that served the windows is done.
struct HeldQuit {
  bool held = false;
  int code = 0;
};
// Serves what is waiting without blocking: every timer that is due, then all
// queued input. For work that runs inside a handler and must keep the windows
// alive (the installation runs). A WM_QUIT is held, not obeyed, so that the
// windows go on being served; PostHeldQuit gives it back to the queue.
void ServeWaiting(WaitSet& set, HeldQuit& quit);
// Posts the held quit message again, so that RunMessageLoop still ends on it.
void PostHeldQuit(HeldQuit& quit);
void ClearWaitSet(WaitSet& set);

// Toolkit start: clears the program's wait set and switches off the system's
// error dialogs for missing media and files (error mode 0x8003), saving the
// mode that was set before.
void StartMessageLoop();
