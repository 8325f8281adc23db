// See call_trace.h.
#include "loader/call_trace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/entry_table.h"
#include "loader/value_preview.h"
#include "runtime/exit_cleanup.h"
#include "runtime/message_box.h"

// Filled when tracing starts; read by the common thunk below.
extern "C" {
void* rtTracedRoutines[rt::kEntrySlotCount];
uint8_t rtTracedDoubleResult[rt::kEntrySlotCount];
uint64_t rtCallTraceEnter(uint32_t slot, const uint32_t* arguments);
void rtCallTraceExit(uint32_t slot, uint32_t sequence, uint32_t low, uint32_t high, const uint32_t* floating);
void rtCallTraceCommon();
}

// Every entry's thunk loads its slot into eax (free at a call: entries take
// their arguments on the stack) and jumps here, with the image's return
// address and arguments on the stack as the routine would see them.
//   [ebp-16]      the call's sequence number
//   [ebp-24..-17] a double result while the exit is recorded
__asm__(".text\n"
        ".globl _rtCallTraceCommon\n"
        "_rtCallTraceCommon:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  pushl %ebx\n"
        "  pushl %esi\n"
        "  pushl %edi\n"
        "  subl $12, %esp\n"
        "  movl %eax, %ebx\n"
        "  leal 8(%ebp), %eax\n"
        "  pushl %eax\n"
        "  pushl %ebx\n"
        "  call _rtCallTraceEnter\n"  // eax: argument words, edx: sequence
        "  addl $8, %esp\n"
        "  movl %edx, -16(%ebp)\n"
        "  movl %eax, %ecx\n"
        "  shll $2, %eax\n"
        "  subl %eax, %esp\n"
        "  andl $-16, %esp\n"
        "  movl %esp, %edi\n"
        "  leal 8(%ebp), %esi\n"
        "  cld\n"
        "  rep movsl\n"
        "  call *_rtTracedRoutines(,%ebx,4)\n"
        "  movl %eax, %esi\n"
        "  movl %edx, %edi\n"
        "  cmpb $0, _rtTracedDoubleResult(%ebx)\n"
        "  je 1f\n"
        "  fstpl -24(%ebp)\n"  // the FPU stack must be empty across the call below
        "1:\n"
        "  leal -24(%ebp), %eax\n"
        "  pushl %eax\n"
        "  pushl %edi\n"
        "  pushl %esi\n"
        "  pushl -16(%ebp)\n"
        "  pushl %ebx\n"
        "  call _rtCallTraceExit\n"
        "  cmpb $0, _rtTracedDoubleResult(%ebx)\n"
        "  je 2f\n"
        "  fldl -24(%ebp)\n"
        "2:\n"
        "  movl %esi, %eax\n"
        "  movl %edi, %edx\n"
        "  leal -12(%ebp), %esp\n"
        "  popl %edi\n"
        "  popl %esi\n"
        "  popl %ebx\n"
        "  popl %ebp\n"
        "  ret\n");

namespace rt {
namespace {

constexpr size_t kThunkSize = 16;
constexpr size_t kLineLimit = 1024;
constexpr size_t kBufferSize = 64 * 1024;

struct RecentCall {
    volatile LONG sequence;  // 0 while being written
    char text[256];
};

struct PendingCall {
    uint32_t sequence = 0;  // 0: none
    char line[kLineLimit];
    size_t length = 0;
};

bool active = false;
HANDLE traceFile = INVALID_HANDLE_VALUE;
CRITICAL_SECTION lock;
LARGE_INTEGER started, frequency;
uint8_t* thunks = nullptr;
uint32_t sequence = 0;
RecentCall recent[kRecentCallCount];
PendingCall pending;
ObjectIds* objectIds = nullptr;
char buffer[kBufferSize];
size_t buffered = 0;

void writeBuffered() {
    DWORD written;
    if (buffered) WriteFile(traceFile, buffer, static_cast<DWORD>(buffered), &written, nullptr);
    buffered = 0;
}

void writeLine(const char* text, size_t length) {
    if (buffered + length + 2 > kBufferSize) writeBuffered();
    if (length + 2 > kBufferSize) length = kBufferSize - 2;
    std::memcpy(buffer + buffered, text, length);
    buffered += length;
    buffer[buffered++] = '\r';
    buffer[buffered++] = '\n';
}

void linePrefix(char* out, size_t size, size_t* used) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // In whole microseconds: formatting a floating-point number costs a
    // microsecond, more than the rest of a line.
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - started.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    const uint64_t micros = ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%lu %lu.%06lu ", static_cast<unsigned long>(GetCurrentThreadId()),
                  static_cast<unsigned long>(micros / 1000000), static_cast<unsigned long>(micros % 1000000));
    appendText(out, size, used, text);
}

const char* signatureOf(uint32_t slot) {
    const char* signature = slot < static_cast<uint32_t>(kEntrySlotCount) ? kEntrySignatures[slot] : nullptr;
    return signature && *signature ? signature : "v";
}

// The pending line goes out as it is: its result, if any, follows later.
void writePendingWithoutResult() {
    if (!pending.sequence) return;
    appendText(pending.line, sizeof pending.line, &pending.length, " ...");
    writeLine(pending.line, pending.length);
    pending.sequence = 0;
}

void remember(uint32_t number, const char* text) {
    RecentCall& r = recent[number % kRecentCallCount];
    r.sequence = 0;
    size_t used = 0;
    r.text[0] = 0;
    appendText(r.text, sizeof r.text, &used, text);
    r.sequence = static_cast<LONG>(number);
}

void rememberResult(uint32_t number, const char* suffix) {
    RecentCall& r = recent[number % kRecentCallCount];
    if (static_cast<uint32_t>(r.sequence) != number) return;
    size_t used = std::strlen(r.text);
    appendText(r.text, sizeof r.text, &used, suffix);
}

// The process may end by returning from the main function, by the exit
// clean-up of an uncaught exception, or by ExitProcess from anywhere (the
// system then calls the executable's TLS callbacks; Wine does not).
void NTAPI flushAtProcessExit(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_DETACH) flushCallTrace();
}
void flushAtExit() { flushCallTrace(); }

// Writes what is buffered every kFlushPeriodMs, so that a trace of an
// application that hangs or is killed ends with its last calls. A call
// still waiting for its result after a whole period is written without it.
constexpr DWORD kFlushPeriodMs = 200;
DWORD WINAPI flushPeriodically(void*) {
    uint32_t pendingBefore = 0;
    for (;;) {
        Sleep(kFlushPeriodMs);
        EnterCriticalSection(&lock);
        if (pending.sequence && pending.sequence == pendingBefore) writePendingWithoutResult();
        pendingBefore = pending.sequence;
        writeBuffered();
        LeaveCriticalSection(&lock);
    }
}
void flushAtExitCleanup(void*) { flushCallTrace(); }

}  // namespace

bool startCallTrace(const char* path) {
    if (active) return true;
    traceFile = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (traceFile == INVALID_HANDLE_VALUE) return false;
    thunks = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, kEntrySlotCount * kThunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    objectIds = new ObjectIds;
    if (!thunks) {
        CloseHandle(traceFile);
        return false;
    }
    const auto common = reinterpret_cast<uint32_t>(&rtCallTraceCommon);
    for (int slot = 0; slot < kEntrySlotCount; ++slot) {
        uint8_t* t = thunks + slot * kThunkSize;
        const uint32_t displacement = common - (reinterpret_cast<uint32_t>(t) + 10);
        t[0] = 0xB8;  // mov eax, slot
        std::memcpy(t + 1, &slot, 4);
        t[5] = 0xE9;  // jmp rtCallTraceCommon
        std::memcpy(t + 6, &displacement, 4);
        std::memset(t + 10, 0xCC, kThunkSize - 10);
        rtTracedRoutines[slot] = kEntryTable[slot].routine;
        rtTracedDoubleResult[slot] = signatureOf(slot)[0] == 'd';
    }
    DWORD previous;
    VirtualProtect(thunks, kEntrySlotCount * kThunkSize, PAGE_EXECUTE_READ, &previous);
    FlushInstructionCache(GetCurrentProcess(), thunks, kEntrySlotCount * kThunkSize);
    InitializeCriticalSection(&lock);
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    active = true;
    std::atexit(&flushAtExit);
    addExitCleanup(&flushAtExitCleanup, nullptr);
    if (HANDLE flusher = CreateThread(nullptr, 64 * 1024, &flushPeriodically, nullptr,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr))
        CloseHandle(flusher);
    return true;
}

void* resolveTracedEntryPoint(const char* name) {
    const int slot = findEntrySlot(name);
    if (slot < 0) return nullptr;
    return active ? static_cast<void*>(thunks + slot * kThunkSize) : kEntryTable[slot].routine;
}

EntryResolver entryResolverForThisRun() {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(kTraceCallsVariable, path, sizeof path);
    if (n == 0) return &resolveEntryPoint;
    if (n < sizeof path && startCallTrace(path)) return &resolveTracedEntryPoint;
    // Asked for and not to be had: said once, and the application runs on.
    std::string text = "The call trace file ";
    text += n < sizeof path ? path : "(a name too long)";
    text += " could not be created; the application runs without a call trace.";
    showRuntimeMessage(text.c_str());
    return &resolveEntryPoint;
}

bool callTraceActive() { return active; }

ObjectIds* callTraceObjectIds() { return active ? objectIds : nullptr; }

int entrySlotCalledAt(uintptr_t target) {
    const auto first = reinterpret_cast<uintptr_t>(thunks);
    if (thunks && target >= first && target < first + kEntrySlotCount * kThunkSize && (target - first) % kThunkSize == 0)
        return static_cast<int>((target - first) / kThunkSize);
    for (int slot = 0; slot < kEntrySlotCount; ++slot)
        if (kEntryTable[slot].name && reinterpret_cast<uintptr_t>(kEntryTable[slot].routine) == target) return slot;
    return -1;
}

int recentCalls(char (*lines)[256], int max) {
    if (!active) return 0;
    // The ring in call order: the smallest sequence numbers first.
    uint32_t numbers[kRecentCallCount];
    int n = 0;
    for (const RecentCall& r : recent)
        if (r.sequence) numbers[n++] = static_cast<uint32_t>(r.sequence);
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && numbers[j - 1] > numbers[j]; --j) std::swap(numbers[j - 1], numbers[j]);
    int copied = 0;
    for (int i = 0; i < n && copied < max; ++i) {
        const RecentCall& r = recent[numbers[i] % kRecentCallCount];
        std::memcpy(lines[copied], r.text, sizeof r.text);
        lines[copied][sizeof r.text - 1] = 0;
        ++copied;
    }
    return copied;
}

void flushCallTrace() {
    if (!active) return;
    // After a fault the lock's owner may never let go: wait a little, then write anyway.
    bool locked = false;
    for (int i = 0; i < 50 && !(locked = TryEnterCriticalSection(&lock)); ++i) Sleep(2);
    writePendingWithoutResult();
    writeBuffered();
    if (locked) LeaveCriticalSection(&lock);
}

}  // namespace rt

using namespace rt;

extern "C" uint64_t rtCallTraceEnter(uint32_t slot, const uint32_t* arguments) {
    const char* signature = signatureOf(slot);
    char line[kLineLimit];
    size_t used = 0;
    line[0] = 0;
    EnterCriticalSection(&lock);
    const uint32_t number = ++sequence;
    writePendingWithoutResult();
    linePrefix(line, sizeof line, &used);
    appendText(line, sizeof line, &used, kEntryTable[slot].name);
    appendText(line, sizeof line, &used, "(");
    uint32_t words = 0;
    for (const char* kind = signature + 1; *kind; ++kind) {
        if (kind != signature + 1) appendText(line, sizeof line, &used, ", ");
        previewValue(*kind, arguments + words, objectIds, false, line, sizeof line, &used);
        words += stackWords(*kind);
    }
    appendText(line, sizeof line, &used, ")");
    remember(number, line);
    if (signature[0] == 'v') {
        writeLine(line, used);
    } else {
        pending.sequence = number;
        std::memcpy(pending.line, line, used + 1);
        pending.length = used;
    }
    LeaveCriticalSection(&lock);
    return (static_cast<uint64_t>(number) << 32) | words;
}

extern "C" void rtCallTraceExit(uint32_t slot, uint32_t number, uint32_t low, uint32_t high,
                                const uint32_t* floating) {
    const char* signature = signatureOf(slot);
    if (signature[0] == 'v') return;
    char suffix[kLineLimit] = " = ";
    size_t used = 3;
    const uint32_t words[2] = {low, high};
    previewValue(signature[0], signature[0] == 'd' ? floating : words, objectIds, false, suffix, sizeof suffix, &used);
    EnterCriticalSection(&lock);
    if (pending.sequence == number) {
        appendText(pending.line, sizeof pending.line, &pending.length, suffix);
        writeLine(pending.line, pending.length);
        pending.sequence = 0;
    } else {
        char line[kLineLimit];
        size_t length = 0;
        line[0] = 0;
        linePrefix(line, sizeof line, &length);
        appendText(line, sizeof line, &length, kEntryTable[slot].name);
        appendText(line, sizeof line, &length, " returned ");
        appendText(line, sizeof line, &length, suffix + 3);
        writeLine(line, length);
    }
    rememberResult(number, suffix);
    LeaveCriticalSection(&lock);
}

// Called by the system for the executable too when the process exits.
extern "C" {
__attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK rtCallTraceFlushAtExit = &flushAtProcessExit;
}
