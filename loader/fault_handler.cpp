// See fault_handler.h.
#include "loader/fault_handler.h"

#include <cstring>

#include "loader/call_trace.h"
#include "loader/crash_report.h"
#include "runtime/message_box.h"

namespace rt {
namespace {

// Stack kept back on the main thread for the handler after an overflow:
// enough to copy the fault and start the handling thread.
constexpr ULONG kOverflowReserve = 64 * 1024;
constexpr DWORD kHandlingStack = 512 * 1024;
// How long the faulting thread waits for the report and for the message to
// appear before ending the process without them (a lock the faulting code
// held could stop either for ever). Once the box is up it waits for the user.
constexpr DWORD kHandlingPatienceMs = 15000;

DWORD mainThreadId = 0;
// The thread whose fault is being handled (0: none yet), and the thread that
// handles it.
volatile LONG faultingThread = 0;
volatile LONG handlingThread = 0;

// Static storage: the faulting thread's stack may have no room for these.
FaultRecord theFault;
char reportPath[MAX_PATH];
char messageText[2048];
HANDLE messageShowing = nullptr;

[[noreturn]] void endProcess() {
    // TerminateProcess, not ExitProcess: no DLL detach code and no exit
    // clean-up run in a process whose state is broken.
    TerminateProcess(GetCurrentProcess(), kFaultExitCode);
    for (;;) Sleep(INFINITE);
}

// Whether the faulting thread holds the system loader's lock (a fault inside
// a DLL's start-up code): a new thread cannot start until it is released.
bool holdsLoaderLock() {
    uintptr_t peb;
    __asm__ volatile("movl %%fs:0x30, %0" : "=r"(peb));
    const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + 0xA0);
    return lock && reinterpret_cast<uintptr_t>(lock->OwningThread) == GetCurrentThreadId();
}

LRESULT CALLBACK watchForMessageBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && messageShowing) SetEvent(messageShowing);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void composeMessage(bool reportWritten) {
    char fault[256], where[512];
    describeFault(theFault.exception, fault, sizeof fault);
    describeCodeAddress(theFault.context.Eip, where, sizeof where);
    if (reportWritten)
        wsprintfA(messageText, "The application stopped because of a fault: %s in %s.\nA crash report was written to %s",
                  fault, where, reportPath);
    else
        wsprintfA(messageText,
                  "The application stopped because of a fault: %s in %s.\nNo crash report could be written.", fault,
                  where);
}

// The whole handling: report, message. Returns when the message is answered.
void handleFault() {
    flushCallTrace();
    const bool reportWritten = writeCrashReport(theFault, reportPath, sizeof reportPath);
    composeMessage(reportWritten);
    const char* caption = runtimeMessageCaption();
    if (writeUnattendedMessage(caption, messageText)) return;
    // No owner: the application's windows belong to the faulting thread,
    // which no longer answers their messages.
    HHOOK hook = SetWindowsHookExA(WH_CBT, &watchForMessageBox, nullptr, GetCurrentThreadId());
    MessageBoxA(nullptr, messageText, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    if (hook) UnhookWindowsHookEx(hook);
}

DWORD WINAPI handlingThreadMain(void*) {
    handlingThread = static_cast<LONG>(GetCurrentThreadId());
    handleFault();
    return 0;
}

void captureFault(const EXCEPTION_POINTERS* pointers) {
    std::memcpy(&theFault.exception, pointers->ExceptionRecord, sizeof theFault.exception);
    theFault.exception.ExceptionRecord = nullptr;
    std::memcpy(&theFault.context, pointers->ContextRecord, sizeof theFault.context);
    theFault.threadId = GetCurrentThreadId();
    theFault.mainThread = theFault.threadId == mainThreadId;
    // The thread information block: fs:4 is the stack's top, fs:8 its committed bottom.
    uintptr_t top, bottom;
    __asm__ volatile("movl %%fs:4, %0\n\tmovl %%fs:8, %1" : "=r"(top), "=r"(bottom));
    theFault.stackLow = bottom;
    theFault.stackHigh = top;
}

LONG WINAPI onUnhandledFault(EXCEPTION_POINTERS* pointers) {
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    // A fault inside the handling itself: end at once with what was done.
    if (self == handlingThread) endProcess();
    const LONG first = InterlockedCompareExchange(&faultingThread, self, 0);
    if (first == self) endProcess();
    // Another thread faulted first: its handling ends the process.
    if (first != 0)
        for (;;) Sleep(INFINITE);

    captureFault(pointers);
    messageShowing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = holdsLoaderLock() ? nullptr
                                      : CreateThread(nullptr, kHandlingStack, &handlingThreadMain, nullptr,
                                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!worker) {
        handlingThread = self;
        handleFault();
        endProcess();
    }
    HANDLE waits[2] = {worker, messageShowing};
    DWORD waited = WaitForMultipleObjects(messageShowing ? 2 : 1, waits, FALSE, kHandlingPatienceMs);
    if (waited == WAIT_OBJECT_0 + 1) WaitForSingleObject(worker, INFINITE);
    endProcess();
}

}  // namespace

void installFaultHandler() {
    mainThreadId = GetCurrentThreadId();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ULONG reserve = kOverflowReserve;
    SetThreadStackGuarantee(&reserve);
    SetUnhandledExceptionFilter(&onUnhandledFault);
    // 64-bit Windows may swallow a fault in a window procedure that the system
    // called back instead of letting it reach the filter; where the system
    // offers the switch, let such faults through (flag 1: callbacks filtered).
    using GetPolicy = BOOL(WINAPI*)(DWORD*);
    using SetPolicy = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto getPolicy = reinterpret_cast<GetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy")));
    auto setPolicy = reinterpret_cast<SetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy")));
    DWORD policy;
    if (getPolicy && setPolicy && getPolicy(&policy)) setPolicy(policy & ~DWORD(1));
}

}  // namespace rt
