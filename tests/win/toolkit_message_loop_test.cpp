// The message loop under Wine: timers against queued input, WM_QUIT inside a
// drained batch, re-arming, the set's limit, a failing wait, and serving
// from inside a handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "support/capture_log.h"
#include "toolkit/message_loop.h"

namespace {

constexpr UINT RecordMessage = WM_APP + 1;
constexpr UINT QuitAfterMessage = WM_APP + 2;

std::vector<std::string> events;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RecordMessage) {
    events.push_back("message " + std::to_string(wParam));
    return 0;
  }
  if (message == QuitAfterMessage) {
    events.push_back("message " + std::to_string(wParam));
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    events.push_back("timer");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window that records the messages it is sent.
class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    ClearWaitSet(set);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RecordingProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "toolkitLoopRecorder";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "toolkitLoopRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    MSG stale;
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    DestroyWindow(window);
    UnregisterClassA("toolkitLoopRecorder", GetModuleHandleA(nullptr));
    for (int i = 0; i < set.count; ++i) CloseHandle(set.handles[i]);
  }

  WaitSet set;
  HWND window = nullptr;
};

struct TickCounter {
  std::string name;
  SystemHandle timer = nullptr;
  int ticks = 0;
  int quitAfter = 1;
  void Tick() {
    ++ticks;
    events.push_back(name + " " + std::to_string(ticks));
    if (ticks == quitAfter) {
      StopTimer(timer);
      PostQuitMessage(0);
    }
  }
};

// Registers a counter's timer; the handler calls counter.Tick().
SystemHandle Register(WaitSet& set, TickCounter& counter) {
  counter.timer = RegisterTimer(set, MakeTimerHandler<TickCounter, &TickCounter::Tick>(&counter));
  return counter.timer;
}

TEST_F(MessageLoopTest, WithoutTimersItIsAnOrdinaryMessageLoop) {
  PostMessageA(window, RecordMessage, 1, 0);
  PostMessageA(window, QuitAfterMessage, 2, 0);
  RunMessageLoop(set);
  EXPECT_EQ(events, (std::vector<std::string>{"message 1", "message 2"}));
}

TEST_F(MessageLoopTest, QuitInTheMiddleOfABatchLeavesTheRestQueued) {
  PostMessageA(window, RecordMessage, 1, 0);
  // Posted, unlike PostQuitMessage, so that it lies in the queue between the two.
  PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
  PostMessageA(window, RecordMessage, 2, 0);
  RunMessageLoop(set);
  EXPECT_EQ(events, (std::vector<std::string>{"message 1"}));
  MSG left;
  ASSERT_TRUE(PeekMessageA(&left, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(left.message, RecordMessage);
  EXPECT_EQ(left.wParam, 2u);
}

TEST_F(MessageLoopTest, DueTimersAreServedBeforeQueuedInputInRegistrationOrder) {
  TickCounter first{"first"}, second{"second"};
  first.quitAfter = second.quitAfter = 100;  // stopped by hand below
  Register(set, first);
  Register(set, second);
  StartTimer(second.timer, 1);
  StartTimer(first.timer, 1);
  Sleep(100);  // both timers are due now
  StopTimer(first.timer);
  StopTimer(second.timer);
  // Cancelling leaves a signalled auto-reset timer signalled; the input below
  // arrives while both are still due.
  PostMessageA(window, RecordMessage, 1, 0);
  PostMessageA(window, QuitAfterMessage, 2, 0);
  RunMessageLoop(set);
  EXPECT_EQ(events,
            (std::vector<std::string>{"first 1", "second 1", "message 1", "message 2"}));
}

TEST_F(MessageLoopTest, RestartingARunningTimerChangesItsDueTimeAndPeriod) {
  TickCounter fast{"fast"}, guard{"guard"};
  fast.quitAfter = 3;
  Register(set, fast);
  Register(set, guard);
  StartTimer(fast.timer, 600000);
  // A period long against a stall of the loaded machine: the third tick
  // stops the timer before a fourth can come due.
  StartTimer(fast.timer, 100);
  StartTimer(guard.timer, 20000);  // ends the loop if the restart had no effect
  RunMessageLoop(set);
  StopTimer(guard.timer);
  EXPECT_EQ(fast.ticks, 3);
  EXPECT_EQ(guard.ticks, 0);
}

// Work inside a handler serves what waits without blocking: a due timer,
// then the queued messages; a quit among them is held so that the rest is
// still served, and ends the loop once it is posted again.
TEST_F(MessageLoopTest, ServingWhileWorkingRunsDueTimersAndHoldsTheQuit) {
  TickCounter due{"due"}, idle{"idle"};
  due.quitAfter = 5;  // no quit of its own in this test
  Register(set, due);
  Register(set, idle);
  // A signalled auto-reset event stands in for a due timer, without waiting
  // for one to come due.
  CloseHandle(set.handles[0]);
  set.handles[0] = due.timer = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  PostMessageA(window, RecordMessage, 1, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 7, 0);
  PostMessageA(window, RecordMessage, 2, 0);
  HeldQuit quit;
  ServeWaiting(set, quit);
  EXPECT_EQ(events, (std::vector<std::string>{"due 1", "message 1", "message 2"}));
  EXPECT_TRUE(quit.held);
  EXPECT_EQ(quit.code, 7);
  // Nothing waits: serving again returns at once.
  ServeWaiting(set, quit);
  EXPECT_EQ(events.size(), 3u);
  PostHeldQuit(quit);
  EXPECT_FALSE(quit.held);
  PostMessageA(window, RecordMessage, 3, 0);
  RunMessageLoop(set);
  EXPECT_EQ(events.back(), "message 3");
}

TEST_F(MessageLoopTest, RegistrationPastTheWaitLimitIsRefused) {
  TickCounter counter{"counter"};
  for (int i = 0; i < MaximumTimers; ++i) ASSERT_NE(Register(set, counter), nullptr);
  EXPECT_EQ(Register(set, counter), nullptr);
  EXPECT_EQ(set.count, MaximumTimers);
  // The full set still works: the last timer is served. It is set once, with
  // no period: a periodic timer could come due again while its first tick is
  // handled (on a loaded machine) and be served a second time before the quit.
  LARGE_INTEGER due;
  due.QuadPart = -5 * 10000;
  ASSERT_TRUE(SetWaitableTimer(set.handles[MaximumTimers - 1], &due, 0, nullptr, nullptr, FALSE));
  RunMessageLoop(set);
  EXPECT_EQ(counter.ticks, 1);
}

TEST_F(MessageLoopTest, AFailingWaitIsReportedOnceAndInputIsStillServed) {
  CaptureLog log;
  TickCounter counter{"counter"};
  Register(set, counter);
  // A closed handle makes every wait on the set fail.
  CloseHandle(counter.timer);
  set.handles[0] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(set.handles[0]);
  PostMessageA(window, RecordMessage, 1, 0);
  SetTimer(window, 1, 300, nullptr);  // ends the loop after several failed waits
  RunMessageLoop(set);
  EXPECT_EQ(events, (std::vector<std::string>{"message 1", "timer"}));
  EXPECT_EQ(log.messages,
            std::vector<std::string>{"Das Warten auf Zeitgeber und Eingaben ist fehlgeschlagen"});
  set.count = 0;  // nothing left to close
}

TEST(MessageLoopStart, SetsTheErrorModeAndKeepsThePreviousOne) {
  SetErrorMode(0);
  StartMessageLoop();
  EXPECT_EQ(SavedErrorMode, 0u);
  EXPECT_EQ(GetErrorMode(), 0x8003u);
  EXPECT_EQ(TimerWaitSet.count, 0);
}

}  // namespace
