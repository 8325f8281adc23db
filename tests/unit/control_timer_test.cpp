// Timers: when they fire, what a single-mode timer does, and what setting the
// mode and the period changes.
#include <gtest/gtest.h>

#include <vector>

#include "object/class_registry.h"
#include "object_fixture.h"
#include "ui/timer.h"

using namespace objtest;

namespace {

// Each Action handler appends the timer it was called for. SetUp and every case clear the list, so
// counts start from zero for each check.
std::vector<ObjectInstance*> fired;
void onAction(ObjectInstance* timer) { fired.push_back(timer); }

struct ControlTimerTest : ObjectTest {
    static void SetUpTestSuite() {
        ObjectTest::SetUpTestSuite();
        rt::buildBuiltInClasses();
    }
    // Each test gets a fresh TestTimer subclass of the timer class with onAction registered as its
    // Action handler. Every timer made through newTimer therefore reports its firings into fired.
    void SetUp() override {
        fired.clear();
        appTimer = makeClass("TestTimer", rt::timerClass(), 40);
        rt::Str action("Action");
        rt::addEventHandler(appTimer, action.get(), reinterpret_cast<void*>(&onAction), 0);
    }
    // The period is set before the mode because setting the mode starts the interval at now. A
    // later period change keeps that start, which the second test relies on.
    ObjectInstance* newTimer(int mode, int period, DWORD now) {
        ObjectInstance* t = rt::newObject(appTimer);
        rt::setTimerPeriod(t, period);
        rt::setTimerMode(t, mode, now);
        return t;
    }
    ClassRecord* appTimer = nullptr;
};

TEST_F(ControlTimerTest, FiresWhenThePeriodHasElapsed) {
    struct Case {
        const char* what;
        int mode, period;
        DWORD start;
        std::vector<DWORD> passes;
        int expectedFirings;
        int modeAfter;
    };
    // Wrapping case: start 0xFFFFFFC0 is 64 ticks before the counter wraps. At 0x10 only 80 ticks
    // have passed, so nothing fires; at 0x30 112 have passed, giving the one expected firing. In
    // the multiple case, firings come at 1100 and 1200, and 1299 is still short of the next
    // period.
    const Case cases[] = {
        {"single fires once and switches off", rt::kTimerSingle, 100, 1000, {1100, 1200, 1300}, 1, 0},
        {"multiple fires on every elapsed period", rt::kTimerMultiple, 100, 1000, {1050, 1100, 1150, 1200, 1299}, 2, 2},
        {"not before the period", rt::kTimerMultiple, 100, 1000, {1001, 1099}, 0, 2},
        {"off never fires", rt::kTimerOff, 10, 1000, {2000, 3000}, 0, 0},
        {"period 0 fires on every pass", rt::kTimerMultiple, 0, 1000, {1000, 1001}, 2, 2},
        {"tick counter wrapping", rt::kTimerMultiple, 100, 0xFFFFFFC0u, {0x10, 0x30}, 1, 2},
    };
    for (const auto& c : cases) {
        fired.clear();
        ObjectInstance* t = newTimer(c.mode, c.period, c.start);
        for (DWORD now : c.passes) rt::fireDueTimers(now);
        EXPECT_EQ(int(fired.size()), c.expectedFirings) << c.what;
        EXPECT_EQ(timerModeGetter(t, 0), c.modeAfter) << c.what;
        // Timers are expected to count as running exactly when their mode is still nonzero, so a
        // single-mode timer that switched itself off has also left the running set.
        EXPECT_EQ(rt::anyTimerRunning(), c.modeAfter != 0) << c.what;
        // Dropping the test's only reference destroys the timer, and the next check expects it to
        // be gone from the running set as well.
        rt::unlockObject(t);
        EXPECT_FALSE(rt::anyTimerRunning()) << c.what << ": a destroyed timer leaves the list";
    }
}

TEST_F(ControlTimerTest, ModeRestartsTheIntervalPeriodDoesNot) {
    ObjectInstance* t = newTimer(rt::kTimerMultiple, 100, 1000);
    // Only the period changes here, so the interval still starts at 1000 and the pass at 1050 is
    // exactly one new period later.
    rt::setTimerPeriod(t, 50);  // the interval still runs from 1000
    rt::fireDueTimers(1050);
    EXPECT_EQ(fired.size(), 1u);
    // Setting the mode again moves the start to 1060. At 1100 only 40 ticks have passed, so
    // nothing fires until 1110.
    rt::setTimerMode(t, rt::kTimerMultiple, 1060);  // restarts from 1060
    rt::fireDueTimers(1100);
    EXPECT_EQ(fired.size(), 1u);
    rt::fireDueTimers(1110);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(timerPeriodGetter(t, 0), 50);
    rt::unlockObject(t);
}

// A handler that stops another due timer: the stopped one does not fire.
ObjectInstance* victim = nullptr;
// Records its own firing, then switches the victim off from inside the same fireDueTimers pass.
void stopVictim(ObjectInstance* timer) {
    fired.push_back(timer);
    rt::setTimerMode(victim, rt::kTimerOff, 0);
}

TEST_F(ControlTimerTest, HandlerMayStopAnotherDueTimer) {
    ClassRecord* stopper = makeClass("Stopper", rt::timerClass(), 40);
    rt::Str action("Action");
    rt::addEventHandler(stopper, action.get(), reinterpret_cast<void*>(&stopVictim), 0);
    ObjectInstance* first = rt::newObject(stopper);
    rt::setTimerPeriod(first, 10);
    rt::setTimerMode(first, rt::kTimerMultiple, 0);
    victim = newTimer(rt::kTimerMultiple, 10, 0);
    // Both timers have period 10 from tick 0, so both are due at 100. The assertions expect
    // exactly one firing, by first: the victim is due but is skipped once the handler switches it
    // off during the pass.
    rt::fireDueTimers(100);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], first);
    rt::unlockObject(first);
    rt::unlockObject(victim);
}

}  // namespace
