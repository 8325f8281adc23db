// The call trace: with RUNTIME_TRACE_CALLS=path set when the image is bound,
// each of the image's call sites of an entry point is bound to a small thunk
// of that entry, which writes one line per call into the file (thread id,
// seconds since the trace began, entry name, argument previews, the result)
// and keeps the last kRecentCallCount lines for a crash report. Without the
// variable the call sites are bound straight to the routines: nothing is
// recorded and nothing is paid.
//
// The thunk builds an ordinary frame over the image's return address and
// arguments and calls the routine with a copy of the arguments, so the
// exception unwinder passes over it like any runtime frame and still finds
// the image's call-site table above it. A call whose result has not come back
// when the next call is traced (a callback into the image, another thread)
// is written without it, ending "...", and its result follows on a line
// "NAME returned VALUE".
//
// Lines are buffered and written when the buffer fills, every 200 ms (an
// application that hangs or is killed leaves its last calls), when the
// process exits and after a fault.
#pragma once

#include <cstdint>

#include "loader/image_loader.h"
#include "loader/value_preview.h"

namespace rt {

constexpr const char* kTraceCallsVariable = "RUNTIME_TRACE_CALLS";
constexpr int kRecentCallCount = 64;

// The resolver this run binds plain import names with: resolveEntryPoint, or
// the tracing one when the variable names a file that could be created (one
// that cannot is said in a message, and the run goes on untraced).
EntryResolver entryResolverForThisRun();

// Starts tracing into the file (created afresh); false when it cannot be
// created. Tests and benchmarks call it directly.
bool startCallTrace(const char* path);
// The thunk of the entry that name designates (null when none), once started.
void* resolveTracedEntryPoint(const char* name);

// For the crash report, after a fault: no waiting for locks, no allocation.
// Copies up to max recorded lines, oldest first, into lines (each of
// lineSize bytes); returns how many. 0 when tracing is off.
int recentCalls(char (*lines)[256], int max);
bool callTraceActive();
// The entry slot a call to target reaches (a routine or its thunk), or -1.
int entrySlotCalledAt(uintptr_t target);
// The trace's object ids (null when tracing is off), to look up only.
ObjectIds* callTraceObjectIds();
// Writes out what is buffered.
void flushCallTrace();

}  // namespace rt
