// The exit-cleanup list: what must be destroyed when the process ends, whether
// at the end of the event loop or after an uncaught exception (the line-trace
// writer, objects registered by the object runtime).
#pragma once

namespace rt {

using ExitCleanup = void (*)(void* context);
void addExitCleanup(ExitCleanup routine, void* context);
// Runs and forgets every registered cleanup, newest first. Safe to call twice.
void runExitCleanup();

}  // namespace rt
