#include "object/heap_fault.h"

#include <windows.h>

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom

namespace rt {
namespace {

// Written without allocating: the heap is what is in doubt.
void appendText(char*& out, const char* text) {
    while (*text) *out++ = *text++;
}
void appendHex(char*& out, uintptr_t value) {
    appendText(out, "0x");
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = "0123456789ABCDEF"[(value >> shift) & 15];
}

char faultText[256];

DWORD WINAPI showFault(void*) {
    MessageBoxA(nullptr, faultText, "Message", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    return 0;
}

}  // namespace

void heapFault(const char* what, const void* address) {
    char* out = faultText;
    appendText(out, "The memory allocator found ");
    appendText(out, what);
    appendText(out, " (");
    appendHex(out, uintptr_t(address));
    appendText(out, "). The application must quit now.\r\n");
    *out = 0;
    OutputDebugStringA(faultText);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written;
    if (error && error != INVALID_HANDLE_VALUE && GetFileType(error) != FILE_TYPE_UNKNOWN) {
        WriteFile(error, faultText, DWORD(out - faultText), &written, nullptr);
    } else if (HANDLE thread = CreateThread(nullptr, 0, &showFault, nullptr, 0, nullptr)) {
        // A thread of its own: this one may hold an allocator's lock and be
        // inside a window procedure that the box's message loop would enter
        // again.
        WaitForSingleObject(thread, INFINITE);
    }
    TerminateProcess(GetCurrentProcess(), kHeapFaultExitCode);
    for (;;) Sleep(INFINITE);
}

uintptr_t drawHeapSecret() {
    uintptr_t value = 0;
    if (!SystemFunction036(&value, sizeof value) || value == 0) {
        // No random generator: the time and the address space's layout.
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        value = uintptr_t(now.LowPart) * 2654435761u ^ uintptr_t(&value) ^ (uintptr_t(GetCurrentProcessId()) << 16);
    }
    return value | 1;
}

}  // namespace rt
