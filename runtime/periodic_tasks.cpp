/*
 * Keeps a list of routines with their contexts, each called when its period in 16 ms ticks has
 * passed. The event loop calls runPeriodicTasks; removals during a run are only marked and are
 * erased when the outermost run ends.
 */
#include "runtime/periodic_tasks.h"

#include <windows.h>

#include <vector>

namespace rt {
namespace {
struct PeriodicTask {
    PeriodicRoutine routine;
    void* context;
    uint32_t period;
    uint32_t lastCall;
    bool removed;
};
std::vector<PeriodicTask>& tasks() {
    static std::vector<PeriodicTask> list;
    return list;
}
// Above zero while runPeriodicTasks is on the stack, counting nested runs started by a routine.
int runningDepth = 0;
}  // namespace

uint32_t periodicClock() { return GetTickCount() / 16; }

void addPeriodicTask(PeriodicRoutine routine, void* context, uint32_t period) {
    tasks().push_back({routine, context, period, periodicClock(), false});
}

void removePeriodicTask(PeriodicRoutine routine, void* context) {
    auto& list = tasks();
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].removed && list[i].routine == routine && list[i].context == context) {
            // While tasks run, only mark: the running scan holds positions in the list.
            if (runningDepth) list[i].removed = true;
            else list.erase(list.begin() + i);
            return;
        }
}

bool anyPeriodicTasks() {
    for (const auto& t : tasks())
        if (!t.removed) return true;
    return false;
}

void runPeriodicTasks(uint32_t now) {
    auto& list = tasks();
    ++runningDepth;
    // Tasks added during the scan wait for the next one.
    const size_t count = list.size();
    // The size check guards the count taken before the scan.
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        if (list[i].removed || now - list[i].lastCall < list[i].period) continue;
        // Copied because the routine may add tasks, and the push_back can reallocate the vector
        // under a reference.
        PeriodicTask task = list[i];
        task.routine(task.context);
        // Indexed again after the call because the vector may have moved; the time is taken after
        // the call, so the next period counts from its end.
        list[i].lastCall = periodicClock();
    }
    // Only the outermost run erases; inner runs leave positions intact for the scans still holding
    // them.
    if (--runningDepth == 0)
        for (size_t i = list.size(); i-- > 0;)
            if (list[i].removed) list.erase(list.begin() + i);
}

}  // namespace rt
