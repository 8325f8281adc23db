// The crash report: one text file per fault in the user's own folder
//   <local application data>\<application>\Crash reports
// (application: the executable's name without ".exe"; "runtime" for
// development files), holding what an owner can pass on and we can act on:
// the runtime's build, the image's digest and form, the fault with its
// registers, the stack walked through saved frame pointers with each frame
// named (image code offset, plug-in + offset, runtime routine), the loaded
// plug-ins with their digests, the entry points being called at the fault
// and, when the call trace is on, the last calls (call_trace.h), the
// process's open windows (class and title), its open database files and the
// last lines of its trace.log. Nothing of the application's data is written
// beyond the register values, argument previews (call_trace.h) and the
// trace.log lines.
//
// Everything here runs after a fault: it reads memory only after checking it
// with VirtualQuery, formats into fixed buffers and writes with plain file
// calls, never with the runtime's own allocators.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace rt {

struct Image;

// One fault, copied off the faulting thread's stack (the handler may run on
// another thread when that stack is exhausted).
struct FaultRecord {
    EXCEPTION_RECORD exception;  // ExceptionRecord (the chain) is not followed
    CONTEXT context;
    DWORD threadId;
    bool mainThread;
    uintptr_t stackLow, stackHigh;  // the faulting thread's committed stack
};

// Remembers what identifies the image for later reports: a digest of its
// four blocks as read (before binding patched them) and its form.
void noteImageIdentity(const Image& image, bool appended);

// "access violation reading address 0x00000000", "division by zero", ...
void describeFault(const EXCEPTION_RECORD& exception, char* out, size_t size);

// Where a code address lies, for people: "image code offset 0x1C",
// "plug-in NAME + 0x1A0", "runtime routine rt::lockObject (runtime.exe +
// 0x3B654)", "KERNEL32.dll + 0x2010", or "address 0x12345678".
void describeCodeAddress(uintptr_t address, char* out, size_t size);

// Writes the report; path receives its full name. False when no file could
// be written (path is then empty).
bool writeCrashReport(const FaultRecord& fault, char* path, size_t pathSize);

// The folder reports go to, ending without a backslash; false when the user
// has no local application-data folder.
bool crashReportFolder(char* out, size_t size);

}  // namespace rt
