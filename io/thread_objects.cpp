#include "io/thread_objects.h"

#include <windows.h>

#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/reference_count.h"

namespace {

namespace L = rt::layout;

template <typename T>
T& field(void* object, int32_t offset) {
    return *reinterpret_cast<T*>(static_cast<char*>(object) + offset);
}

// The thread word is 1 from Run until the handler has returned, so that a
// running thread refuses a second Run; afterwards Run starts a new one.
volatile LONG& runningWord(void* thread) { return field<volatile LONG>(thread, L::thread::Running); }

// The last reference to a Thread is not dropped on its worker: disposing runs
// the object's destructors (and those of everything it holds), which belong to
// the main thread beside the windows, sockets and database they may touch. The
// worker drops its reference only while others remain; the last one is posted
// to a message-only window of the thread that started the first Thread (the
// main thread: no Run handler runs before the first Run) and dropped there
// when its event loop dispatches the message.
constexpr UINT kReleaseMessage = WM_APP + 0x31;
HWND releaseWindow = nullptr;

LRESULT CALLBACK releaseWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kReleaseMessage) return DefWindowProcA(window, message, wParam, lParam);
    rt::unlockObject(reinterpret_cast<ObjectInstance*>(lParam));
    return 0;
}

void makeReleaseWindow() {
    if (releaseWindow) return;
    WNDCLASSA cls{};
    cls.lpfnWndProc = &releaseWindowProcedure;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "RuntimeThreadRelease";
    RegisterClassA(&cls);
    releaseWindow = CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
}

void releaseFromWorker(ObjectInstance* thread) {
    if (rt::countDownUnlessLast(&thread->refCount)) return;
    if (releaseWindow && PostMessageA(releaseWindow, kReleaseMessage, 0, reinterpret_cast<LPARAM>(thread))) return;
    rt::unlockObject(thread);  // no main thread to hand it to: better here than never
}

DWORD WINAPI threadStart(void* parameter) {
    auto* thread = static_cast<ObjectInstance*>(parameter);
    EventDefinition* run = rt::builtInEvent("Thread", "Run");
    if (void* handler = run ? rt::findEventHandler(thread, run) : nullptr)
        reinterpret_cast<void (*)(ObjectInstance*)>(handler)(thread);
    InterlockedExchange(&runningWord(thread), 0);
    releaseFromWorker(thread);  // the reference Run took
    return 0;
}

}  // namespace

namespace rt {

void semaphoreConstructor(ObjectInstance* semaphore, ClassRecord*) {
    field<HANDLE>(semaphore, L::semaphore::Handle) = CreateSemaphoreA(nullptr, 1, 1, nullptr);
}

void semaphoreDestructor(ObjectInstance* semaphore, ClassRecord*) {
    HANDLE& h = field<HANDLE>(semaphore, L::semaphore::Handle);
    if (h) CloseHandle(h);
    h = nullptr;
}

void criticalSectionConstructor(ObjectInstance* section, ClassRecord*) {
    InitializeCriticalSection(&field<CRITICAL_SECTION>(section, L::criticalSection::Section));
}

void criticalSectionDestructor(ObjectInstance* section, ClassRecord*) {
    DeleteCriticalSection(&field<CRITICAL_SECTION>(section, L::criticalSection::Section));
}

bool threadIsRunning(ObjectInstance* thread) { return thread && runningWord(thread) != 0; }

}  // namespace rt

static_assert(sizeof(CRITICAL_SECTION) == 24, "the critical section fills the rest of a 48-byte instance");

extern "C" {

void threadRun(void* thread) {
    if (!thread || InterlockedCompareExchange(&runningWord(thread), 1, 0) != 0) return;
    auto* object = static_cast<ObjectInstance*>(thread);
    makeReleaseWindow();
    rt::shareObjectsAcrossThreads();  // before the new thread can touch a count
    rt::lockObject(object);  // the object lives at least as long as its thread
    HANDLE h = CreateThread(nullptr, 0, &threadStart, object, 0, nullptr);
    if (h) {
        CloseHandle(h);  // the runtime keeps neither handle nor identifier
        return;
    }
    InterlockedExchange(&runningWord(thread), 0);
    rt::unlockObject(object);
}

void semaphore_signal(void* semaphore) {
    if (semaphore) WaitForSingleObject(field<HANDLE>(semaphore, L::semaphore::Handle), INFINITE);
}

void semaphore_release(void* semaphore) {
    if (semaphore) ReleaseSemaphore(field<HANDLE>(semaphore, L::semaphore::Handle), 1, nullptr);
}

void criticalsection_enter(void* section) {
    if (section) EnterCriticalSection(&field<CRITICAL_SECTION>(section, L::criticalSection::Section));
}

void criticalsection_leave(void* section) {
    if (section) LeaveCriticalSection(&field<CRITICAL_SECTION>(section, L::criticalSection::Section));
}

}  // extern "C"
