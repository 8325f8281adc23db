// The event loop: the order of its steps, when it waits and when it quits,
// the shutdown, and the periodic tasks it runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "runtime/event_loop.h"
#include "runtime/exit_cleanup.h"
#include "runtime/periodic_tasks.h"

namespace {

// Each recording hook appends its label here, so a test compares the order of calls as well as
// their number.
std::vector<std::string> steps;
// The count reported by describedWindowCount. closeFirstDescribedWindow lowers it only while
// closingWorks is true.
int openWindows = 0;
bool closingWorks = true;
// The "now" argument of each fireTimers call, in call order.
std::vector<DWORD> timerTicks;

// A periodic task callback whose argument is the label it records.
void record(void* name) { steps.push_back(static_cast<const char*>(name)); }

struct EventLoopTest : ::testing::Test {
    // Every global the hooks touch is reset and the thread's message queue is drained. Without
    // this, a message posted or left by an earlier test would be seen by this test's loop.
    void SetUp() override {
        steps.clear();
        timerTicks.clear();
        openWindows = 0;
        closingWorks = true;
        rt::eventLoopHooks() = {};
        rt::clearQuitFlag();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    void TearDown() override {
        rt::eventLoopHooks() = {};
        // Removes the "task" entry added by OneIterationRunsItsStepsInOrder, so it cannot run in a
        // later test.
        rt::removePeriodicTask(&record, const_cast<char*>("task"));
        rt::clearQuitFlag();
    }
    // translateKey reports WM_APP apart from other messages and returns true. socketsInUse returns
    // true, and the expected order includes the "sockets" step.
    static void installRecordingHooks() {
        auto& h = rt::eventLoopHooks();
        h.syncWindows = [] { steps.push_back("sync"); };
        h.translateKey = [](MSG& m) {
            steps.push_back(m.message == WM_APP ? "key WM_APP" : "key other");
            return true;
        };
        h.deliverBindings = [] { steps.push_back("bindings"); };
        h.focusIdle = [] { steps.push_back("focus idle"); };
        h.fireTimers = [](DWORD) { steps.push_back("timers"); };
        h.tickSerialPorts = [] { steps.push_back("serial"); };
        h.idleMovies = [] { steps.push_back("movies"); };
        h.socketsInUse = [] { return true; };
        h.pollSockets = [] { steps.push_back("sockets"); };
        h.describedWindowCount = [] { return openWindows; };
        h.closeFirstDescribedWindow = [] {
            steps.push_back("close window");
            if (closingWorks) --openWindows;
        };
    }
};

// With one window open and a message waiting, one iteration must visit every hook once in this
// order, with the periodic task last, and must not request a quit.
TEST_F(EventLoopTest, OneIterationRunsItsStepsInOrder) {
    installRecordingHooks();
    openWindows = 1;
    rt::addPeriodicTask(&record, const_cast<char*>("task"), 0);
    // The message goes to this thread's queue, so the iteration's translateKey hook receives it.
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    rt::runLoopIteration();
    const std::vector<std::string> expected = {"sync",   "key WM_APP", "bindings", "focus idle", "timers",
                                               "serial", "movies",     "sockets",  "task"};
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(rt::quitRequested());
}

// openWindows is 0 here, so the loop finds no window and stops after a single "sync". RuntimeRun
// must then also run the exit cleanups registered beforehand.
TEST_F(EventLoopTest, WithoutAnyWindowTheLoopEndsAfterOneTurn) {
    installRecordingHooks();
    static bool cleaned;
    cleaned = false;
    rt::addExitCleanup([](void*) { cleaned = true; }, nullptr);
    RuntimeRun();  // must not wait for a message that never comes
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "sync"), 1);
    EXPECT_TRUE(cleaned);
}

// GetMessageA returns the posted quit message, which ends the loop. The shutdown then calls
// closeFirstDescribedWindow until the count reaches 0: two calls for two windows.
TEST_F(EventLoopTest, QuitMessageEndsTheLoopAndTheWindowsAreClosed) {
    installRecordingHooks();
    openWindows = 2;
    PostQuitMessage(0);
    rt::runEventLoop();  // waits in GetMessageA, which returns the quit message
    EXPECT_EQ(openWindows, 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "close window"), 2);
    // WM_QUIT itself is not dispatched.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "key other"), 0);
}

// The window never closes, so the count stays at 1. The shutdown must try once and return rather
// than loop forever. setQuitFlag ends the loop with no message posted.
TEST_F(EventLoopTest, AWindowThatRefusesToCloseDoesNotHangTheShutdown) {
    installRecordingHooks();
    openWindows = 1;
    closingWorks = false;
    rt::setQuitFlag();
    rt::runEventLoop();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "close window"), 1);
}

// With a timer running, the loop peeks instead of waiting, so 300 iterations take only a few
// ticks. Consecutive fireTimers calls must carry different tick values, meaning the timer scan
// runs at most once per tick.
TEST_F(EventLoopTest, TimerScanRunsOncePerTick) {
    auto& h = rt::eventLoopHooks();
    h.describedWindowCount = [] { return 1; };
    h.timerRunning = [] { return true; };  // peek, never wait
    h.fireTimers = [](DWORD now) { timerTicks.push_back(now); };
    for (int i = 0; i < 300; ++i) rt::runLoopIteration();
    ASSERT_FALSE(timerTicks.empty());
    for (size_t i = 1; i < timerTicks.size(); ++i) EXPECT_NE(timerTicks[i], timerTicks[i - 1]);
}

struct PeriodicTaskTest : ::testing::Test {};

// Call counts indexed by the task's argument, which is the pointer value 0, 1 or 2 converted to
// int.
int calls[3];
void countCall(void* which) { ++calls[reinterpret_cast<int>(which)]; }
// Runs while runPeriodicTasks is walking its tasks. It removes itself and the countCall task with
// argument 2.
void removeOthers(void* which) {
    ++calls[reinterpret_cast<int>(which)];
    rt::removePeriodicTask(&removeOthers, which);
    rt::removePeriodicTask(&countCall, reinterpret_cast<void*>(2));
}

// Periods are 1000, 2 and 2. At now+1 nothing is due. At now+2 task 1 runs and removes task 2
// before its turn comes. At now+100 task 1 is gone, so its count stays at 1, and task 0's 1000 has
// still not elapsed.
TEST_F(PeriodicTaskTest, DueTasksRunAndTasksMayRemoveThemselvesAndOthers) {
    calls[0] = calls[1] = calls[2] = 0;
    // Taken before the tasks are added, so each due time is counted from this value.
    uint32_t now = rt::periodicClock();
    rt::addPeriodicTask(&countCall, reinterpret_cast<void*>(0), 1000);
    rt::addPeriodicTask(&removeOthers, reinterpret_cast<void*>(1), 2);
    rt::addPeriodicTask(&countCall, reinterpret_cast<void*>(2), 2);
    rt::runPeriodicTasks(now + 1);  // nothing due yet
    EXPECT_EQ(calls[1], 0);
    rt::runPeriodicTasks(now + 2);
    EXPECT_EQ(calls[0], 0);  // period 1000 not elapsed
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 0);  // removed before its turn came
    rt::runPeriodicTasks(now + 100);
    EXPECT_EQ(calls[1], 1);
    rt::removePeriodicTask(&countCall, reinterpret_cast<void*>(0));
    EXPECT_FALSE(rt::anyPeriodicTasks());
}

// A task with period 0 is due on every call. 5000 calls may still run it only once per
// GetTickCount tick.
TEST_F(PeriodicTaskTest, BackgroundTaskRunsTasksAtMostOncePerTick) {
    calls[0] = 0;
    rt::addPeriodicTask(&countCall, reinterpret_cast<void*>(0), 0);
    DWORD start = GetTickCount();
    for (int i = 0; i < 5000; ++i) RuntimeBackgroundTask();
    // The +1 counts the starting tick: with a start of 100 and an end of 102, the ticks 100, 101
    // and 102 give 3.
    DWORD ticks = GetTickCount() - start + 1;
    rt::removePeriodicTask(&countCall, reinterpret_cast<void*>(0));
    EXPECT_GE(calls[0], 1);
    EXPECT_LE(static_cast<DWORD>(calls[0]), ticks);
}

}  // namespace
