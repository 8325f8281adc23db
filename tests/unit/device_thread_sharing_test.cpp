// Threads sharing the object runtime with the main thread: Run handlers on
// four threads make, copy and release strings, arrays and objects, a million
// operations in all, on values the main thread holds and copies too while its
// event loop runs. Afterwards every count is exact, nothing leaked or was freed
// twice (the allocator's usage, the live objects and the free lists), and each
// Thread object was disposed on the main thread. A longer campaign sets
// RUNTIME_THREAD_SHARING_OPERATIONS (for example 50000000) to run more.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "device_test_support.h"
#include "io/thread_objects.h"
#include "library/array_entry_points.h"
#include "object/builtin_layouts.h"

extern "C" {
void debugDumpObjects(StringValue* path);
void RuntimeLockString(StringValue* s);
void RuntimeUnlockString(StringValue* s);
StringValue* RuntimeAddString(StringValue* a, StringValue* b);
}

using namespace devtest;

namespace {

constexpr int kThreads = 4;
constexpr int kOperationsPerRound = 36;  // counted in workRound
constexpr int kDefaultOperations = 1000000;
int roundsPerThread = 0;

int totalOperations() {
    const char* asked = getenv("RUNTIME_THREAD_SHARING_OPERATIONS");
    int n = asked ? atoi(asked) : 0;
    return n > 0 ? n : kDefaultOperations;
}

StringValue* sharedString = nullptr;
ObjectInstance* sharedObject = nullptr;
ClassRecord* countedClass = nullptr;
volatile LONG constructed = 0, destructed = 0, operations = 0;
volatile LONG threadsDisposed = 0, threadsDisposedOffMain = 0;
DWORD mainThreadId = 0;
HANDLE startGate = nullptr;  // all threads begin together, so that they overlap

void countConstruction(ObjectInstance*, ClassRecord*) { InterlockedIncrement(&constructed); }
void countDestruction(ObjectInstance*, ClassRecord*) { InterlockedIncrement(&destructed); }

void noteThreadDisposed(ObjectInstance*, ClassRecord*) {
    InterlockedIncrement(&threadsDisposed);
    if (GetCurrentThreadId() != mainThreadId) InterlockedIncrement(&threadsDisposedOffMain);
}

// One round: 36 creations, copies and releases of strings, objects and an
// array (the two holders at the top release theirs on leaving), most of them
// on the shared values' counts, where threads meet.
void workRound(int round) {
    for (int i = 0; i < 4; ++i) {
        RuntimeLockString(sharedString);  // copy
        rt::lockObject(sharedObject);     // copy
        RuntimeUnlockString(sharedString);  // release
        rt::unlockObject(sharedObject);     // release
    }
    rt::Str number = rt::Str::adopt(rt::strDecimal(round));  // create
    StringValue* joined = RuntimeAddString(sharedString, number.get());  // create
    RuntimeLockString(joined);                                           // copy
    RuntimeLockString(sharedString);                                     // copy
    RuntimeUnlockString(sharedString);                                   // release
    RuntimeUnlockString(joined);                                         // release

    ObjectInstance* mine = rt::newObject(countedClass);  // create
    ObjectInstance* slot = nullptr;
    rt::objectAssign(&slot, sharedObject);  // copy
    rt::objectAssign(&slot, mine);          // release + copy
    rt::unlockObject(mine);                 // release
    rt::objectAssign(&slot, nullptr);       // release (disposes mine)

    void* array = RuntimeCreateArray();  // create
    RuntimeArrayCreateAddIndex(array, 0, -1);
    RuntimeStringArrayAppend(array, sharedString);  // copy
    RuntimeStringArrayAppend(array, joined);        // copy
    RuntimeUnlockString(joined);                    // release (the array holds it now)
    rt::Str back = rt::Str::adopt(RuntimeDirectReadStringArray(array, 1));  // copy
    RuntimeDisposeStringArray(array);  // release
    InterlockedExchangeAdd(&operations, kOperationsPerRound);
}

void runHandler(ObjectInstance*) {
    WaitForSingleObject(startGate, INFINITE);
    for (int round = 0; round < roundsPerThread; ++round) workRound(round);
}

std::string dumpObjects() {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "thread_sharing_dump.txt";
    debugDumpObjects(rt::Str(path).get());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileA(path.c_str());
    return text.str();
}

TEST(DeviceThreadSharingTest, ThreadsAndTheEventLoopShareCountsAndTheLiveListExactly) {
    ensureRuntime();
    mainThreadId = GetCurrentThreadId();
    roundsPerThread = totalOperations() / kOperationsPerRound / kThreads;
    countedClass = rt::newClassRecord("Counted", 32);
    countedClass->constructor = &countConstruction;
    countedClass->destructor = &countDestruction;
    ClassRecord* worker = subclassWithHandlers("Thread", "SharingWorker", {{"Run", &runHandler}});
    worker->destructor = &noteThreadDisposed;
    rt::Str prefix("shared text ");
    sharedString = prefix.get();
    sharedObject = rt::newObject(countedClass);
    workRound(0);  // anything made on first use is made before the first dump
    const std::string before = dumpObjects();
    const LONG constructedBefore = constructed, destructedBefore = destructed;
    operations = 0;

    startGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ObjectInstance* threads[kThreads];
    for (ObjectInstance*& t : threads) {
        t = rt::newObject(worker);
        threadRun(t);
    }
    // The threads' references are the last ones: each Thread is disposed when
    // its handler has returned, and that must happen on this thread.
    for (ObjectInstance* t : threads) rt::unlockObject(t);
    SetEvent(startGate);

    // Meanwhile the event loop turns, and this thread copies the shared values
    // and makes objects of its own.
    int mainRounds = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (int i = 0; i < 50; ++i) workRound(mainRounds++);
            return threadsDisposed == kThreads;
        },
        120000))
        << "threads disposed: " << threadsDisposed;

    EXPECT_EQ(threadsDisposedOffMain, 0) << "a Thread's destructors ran on its worker";
    EXPECT_EQ(sharedString->refCount, 1);
    EXPECT_EQ(sharedObject->refCount, 1);
    EXPECT_EQ(constructed - constructedBefore, destructed - destructedBefore);
    EXPECT_EQ(destructed - destructedBefore, kThreads * roundsPerThread + mainRounds);
    EXPECT_EQ(dumpObjects(), before) << "leaked or freed twice (bytes in use, live objects)";
    EXPECT_EQ(rt::memFreeListRepeats(), 0) << "a block sits on a free list twice";

    std::printf("thread sharing: %d threads, %ld operations on the threads (%d rounds of %d), %d rounds on the main "
                "thread, %ld objects made and disposed, %ld Thread objects disposed on the main thread\n",
                kThreads, static_cast<long>(operations) - mainRounds * kOperationsPerRound, kThreads * roundsPerThread,
                kOperationsPerRound, mainRounds, static_cast<long>(destructed - destructedBefore),
                static_cast<long>(threadsDisposed - threadsDisposedOffMain));
    sharedString = nullptr;
    rt::unlockObject(sharedObject);
    CloseHandle(startGate);
}

}  // namespace
