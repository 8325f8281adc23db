// Thread, Semaphore and CriticalSection. A Thread runs the application's "Run"
// handler on its own operating-system thread, holding a reference to the object
// until the handler returns. A Semaphore has a single slot (initial and maximum
// count 1); a CriticalSection embeds a Win32 critical section.
#pragma once

#include "object/object.h"

namespace rt {
void semaphoreConstructor(ObjectInstance* semaphore, ClassRecord* cls);
void semaphoreDestructor(ObjectInstance* semaphore, ClassRecord* cls);
void criticalSectionConstructor(ObjectInstance* section, ClassRecord* cls);
void criticalSectionDestructor(ObjectInstance* section, ClassRecord* cls);
// Whether the object's Run handler is running on its thread.
bool threadIsRunning(ObjectInstance* thread);
}  // namespace rt

extern "C" {
void threadRun(void* thread);
void semaphore_signal(void* semaphore);
void semaphore_release(void* semaphore);
void criticalsection_enter(void* section);
void criticalsection_leave(void* section);
}
