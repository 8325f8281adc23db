// Threads running their Run handlers beside the main thread, and the
// CriticalSection and Semaphore objects that coordinate them.
#include <atomic>

#include "device_test_support.h"
#include "io/thread_objects.h"
#include "object/builtin_layouts.h"

using namespace devtest;

namespace {

namespace L = rt::layout;

// The CriticalSection or Semaphore object the Run handlers share; each test that uses it makes it
// before runAll and unlocks it afterwards.
ObjectInstance* sharedLock = nullptr;
// Raised by two threads, 2000 times each, so a lock that works leaves it at 4000.
int counter = 0;
// inside counts the workers between signal and release; mostInside keeps the highest count seen;
// runs counts how often waitForRelease started.
std::atomic<int> inside{0}, mostInside{0}, runs{0};
// Manual-reset event that lets waitForRelease return.
HANDLE release = nullptr;

// Read, yield, write: without the lock, updates get lost.
void countUnderCriticalSection(ObjectInstance*) {
    for (int i = 0; i < 2000; ++i) {
        criticalsection_enter(sharedLock);
        criticalsection_enter(sharedLock);  // the same thread may enter again
        int v = counter;
        // Yielding every 16th turn, between the read and the write, widens the window in which
        // another thread's update would be overwritten.
        if (i % 16 == 0) SwitchToThread();
        counter = v + 1;
        // Each enter is matched by a leave, so the lock is not left held when the turn ends.
        criticalsection_leave(sharedLock);
        criticalsection_leave(sharedLock);
    }
}

void workUnderSemaphore(ObjectInstance*) {
    for (int i = 0; i < 20; ++i) {
        semaphore_signal(sharedLock);
        int now = ++inside;
        int seen = mostInside;
        // Raises mostInside to now unless a higher value is already there; on failure
        // compare_exchange_weak reloads seen, so the loop ends once seen >= now.
        while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {}
        // Yields while inside, so that a second worker would get in if the semaphore let it.
        SwitchToThread();
        --inside;
        semaphore_release(sharedLock);
    }
}

void waitForRelease(ObjectInstance*) {
    ++runs;
    // Bounded wait, so the handler ends even if release is never set.
    WaitForSingleObject(release, 5000);
}

struct DeviceThreadTest : ::testing::Test {
    static void SetUpTestSuite() { ensureRuntime(); }
    void SetUp() override {
        counter = 0;
        inside = mostInside = runs = 0;
    }

    // A thread holds its object until the handler returned: the count falls
    // back to the test's own reference.
    static bool finished(ObjectInstance* thread) {
        DWORD start = GetTickCount();
        // Waits until the thread's reference is gone and it no longer runs; gives up after 10 s.
        while (thread->refCount > 1 || rt::threadIsRunning(thread)) {
            if (GetTickCount() - start > 10000) return false;
            Sleep(1);
        }
        return true;
    }

    // Starts every thread before waiting on any, so that they overlap.
    static void runAll(ClassRecord* cls, int threads) {
        std::vector<ObjectInstance*> started;
        for (int i = 0; i < threads; ++i) {
            started.push_back(rt::newObject(cls));
            threadRun(started.back());
        }
        for (ObjectInstance* t : started) {
            EXPECT_TRUE(finished(t));
            rt::unlockObject(t);
        }
    }
};

TEST_F(DeviceThreadTest, CriticalSectionKeepsConcurrentIncrementsWhole) {
    sharedLock = rt::newObject(rt::builtInClass("CriticalSection"));
    runAll(subclassWithHandlers("Thread", "Counter", {{"Run", &countUnderCriticalSection}}), 2);
    EXPECT_EQ(counter, 4000);
    rt::unlockObject(sharedLock);
}

TEST_F(DeviceThreadTest, SemaphoreLetsOneThreadInAtATime) {
    sharedLock = rt::newObject(rt::builtInClass("Semaphore"));
    runAll(subclassWithHandlers("Thread", "Worker", {{"Run", &workUnderSemaphore}}), 3);
    EXPECT_EQ(mostInside, 1);
    EXPECT_EQ(inside, 0);
    rt::unlockObject(sharedLock);
}

TEST_F(DeviceThreadTest, SemaphoreHasASingleSlot) {
    ObjectInstance* s = rt::newObject(rt::builtInClass("Semaphore"));
    HANDLE h = *reinterpret_cast<HANDLE*>(reinterpret_cast<char*>(s) + L::semaphore::Handle);
    semaphore_release(s);  // never signalled: the count stays at 1
    semaphore_signal(s);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "a second signal would block";
    semaphore_release(s);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // Gives back the count the zero-time wait above took, before the object is unlocked.
    ReleaseSemaphore(h, 1, nullptr);
    rt::unlockObject(s);
}

TEST_F(DeviceThreadTest, RunningThreadRefusesASecondRunAndMayRunAgainAfterwards) {
    release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ObjectInstance* t = rt::newObject(subclassWithHandlers("Thread", "Waiter", {{"Run", &waitForRelease}}));
    threadRun(t);
    while (runs == 0) Sleep(1);
    threadRun(t);
    EXPECT_TRUE(rt::threadIsRunning(t));
    SetEvent(release);
    ASSERT_TRUE(finished(t));
    EXPECT_EQ(runs, 1);
    // runs reaching 2 shows the finished object can run again.
    threadRun(t);
    ASSERT_TRUE(finished(t));
    EXPECT_EQ(runs, 2);
    rt::unlockObject(t);
    CloseHandle(release);
}

TEST_F(DeviceThreadTest, ThreadWithoutHandlerEndsAndReleasesItsObject) {
    ObjectInstance* t = rt::newObject(rt::builtInClass("Thread"));
    threadRun(t);
    EXPECT_TRUE(finished(t));
    rt::unlockObject(t);
    // A null object is passed; the test only needs the call to return.
    threadRun(nullptr);
}

}  // namespace
