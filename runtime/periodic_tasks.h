// Periodic tasks: routines that the event loop (and RuntimeBackgroundTask,
// while compiled code is busy) calls every so often. Periods count in units of
// 16 milliseconds, the loop's clock being GetTickCount() / 16.
#pragma once

#include <cstdint>

namespace rt {

using PeriodicRoutine = void (*)(void* context);

// Registers a task; its first call is due one period from now.
void addPeriodicTask(PeriodicRoutine routine, void* context, uint32_t period);
// Removes the task registered with this routine and context (if any).
void removePeriodicTask(PeriodicRoutine routine, void* context);
bool anyPeriodicTasks();

// Calls every task whose period has elapsed at time now (16 ms units) and
// restamps it with the time after its call. Tasks may add or remove tasks.
void runPeriodicTasks(uint32_t now);
// The loop's clock.
uint32_t periodicClock();

}  // namespace rt
