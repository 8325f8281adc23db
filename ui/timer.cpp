/*
 * Keeps each Timer's mode, period and last firing time in the object's own fields and tracks every
 * timer whose mode is not off in a process-wide list. Setting a mode joins or leaves that list.
 * fireDueTimers scans the list when the event loop calls it, collects the due timers and raises
 * "Action" on each one. The destructor removes the timer from the list, so a destroyed timer is
 * not scanned again.
 */
#include "ui/timer.h"

#include <algorithm>
#include <vector>

#include "ui/control_events.h"

namespace rt {
namespace {

// A function-local static, built on first use.
std::vector<ObjectInstance*>& runningTimers() {
    static std::vector<ObjectInstance*> timers;
    return timers;
}

// Fields are read as 32-bit integers at byte offsets from the start of the object, using the
// timerLayout constants.
int32_t& field(ObjectInstance* timer, int32_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(timer) + offset);
}
int32_t field(const ObjectInstance* timer, int32_t offset) {
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(timer) + offset);
}

void leaveRunningList(ObjectInstance* timer) {
    auto& list = runningTimers();
    list.erase(std::remove(list.begin(), list.end(), timer), list.end());
}

// Joining twice has no effect, so a timer moved from single to multiple mode is listed only once.
void joinRunningList(ObjectInstance* timer) {
    auto& list = runningTimers();
    if (std::find(list.begin(), list.end(), timer) == list.end()) list.push_back(timer);
}

}  // namespace

// The mode is stored as given, and any non-zero value, not only 1 or 2, puts the timer in the
// list.
void setTimerMode(ObjectInstance* timer, int32_t mode, DWORD now) {
    if (!timer) return;
    field(timer, timerLayout::Mode) = mode;
    field(timer, timerLayout::LastFiring) = static_cast<int32_t>(now);
    if (mode != kTimerOff)
        joinRunningList(timer);
    else
        leaveRunningList(timer);
}

void setTimerPeriod(ObjectInstance* timer, int32_t period) {
    if (timer) field(timer, timerLayout::Period) = period;
}

int32_t timerMode(const ObjectInstance* timer) { return timer ? field(timer, timerLayout::Mode) : 0; }
int32_t timerPeriod(const ObjectInstance* timer) { return timer ? field(timer, timerLayout::Period) : 0; }

bool anyTimerRunning() { return !runningTimers().empty(); }

void fireDueTimers(DWORD now) {
    // Handlers may start, stop or destroy timers: work on a held snapshot and
    // re-check each one before firing it.
    std::vector<ObjRef> due;
    for (ObjectInstance* timer : runningTimers()) {
        if (field(timer, timerLayout::Mode) == kTimerOff) continue;
        DWORD last = static_cast<DWORD>(field(timer, timerLayout::LastFiring));
        // A negative period counts as 0, which makes that timer due on every scan.
        DWORD period = static_cast<DWORD>(std::max<int32_t>(field(timer, timerLayout::Period), 0));
        // Unsigned difference: survives the tick counter wrapping.
        if (now - last >= period) due.push_back(ObjRef::borrow(timer));
    }
    for (const ObjRef& held : due) {
        ObjectInstance* timer = held.get();
        auto& list = runningTimers();
        // A timer that an earlier handler in this pass stopped or destroyed has left the list and
        // is skipped.
        if (std::find(list.begin(), list.end(), timer) == list.end()) continue;
        field(timer, timerLayout::LastFiring) = static_cast<int32_t>(now);
        // A single-mode timer is switched off before its handler runs, so the handler can start it
        // again.
        if (field(timer, timerLayout::Mode) == kTimerSingle) setTimerMode(timer, kTimerOff, now);
        raiseControlEvent(timer, "Timer", "Action");
    }
}

}  // namespace rt

extern "C" {
int32_t timerModeGetter(ObjectInstance* timer, int32_t) { return rt::timerMode(timer); }
void timerModeSetter(ObjectInstance* timer, int32_t, int32_t mode) { rt::setTimerMode(timer, mode, GetTickCount()); }
int32_t timerPeriodGetter(ObjectInstance* timer, int32_t) { return rt::timerPeriod(timer); }
void timerPeriodSetter(ObjectInstance* timer, int32_t, int32_t period) { rt::setTimerPeriod(timer, period); }
void timerDestructor(ObjectInstance* timer, ClassRecord*) { rt::leaveRunningList(timer); }
}
