// What happens when code faults (an access violation, a division by zero, an
// illegal instruction, a stack overflow) and nothing handles the fault: in
// image code, in the runtime or in a plug-in, on any thread.
//
// The process-wide unhandled-exception filter writes a crash report
// (crash_report.h), shows one message naming the fault, where it happened and
// where the report is (a line in RUNTIME_MESSAGE_FILE in unattended runs),
// and ends the process with kFaultExitCode. It never returns to the system,
// so no debugger is started and no system dialog appears, whatever the
// machine's settings.
//
// Only faults nobody handles arrive here: the image's own exception tables
// are walked by the runtime's unwinder, which raises no structured exception,
// and a structured-exception handler anywhere on the stack (a system routine
// probing memory, for instance) sees its fault first.
//
// The work runs on a thread of its own with a fresh stack: the faulting
// thread's stack may be exhausted, and a message box on the faulting thread
// would dispatch paint and timer messages back into the broken application.
// The main thread keeps a reserve of stack for starting that thread after an
// overflow.
#pragma once

#include <windows.h>

namespace rt {

// The exit code of a process ended by an unhandled fault.
constexpr DWORD kFaultExitCode = 70;

// Installs the filter, suppresses the system's error dialogs and reserves the
// calling (main) thread's overflow stack. Call first thing in the process.
void installFaultHandler();

}  // namespace rt
