// Timer objects: no pane, a mode, a period and the time of the last firing,
// kept in a list of running timers that the event loop scans once per pass.
//
// The list does not hold references: a Timer leaves it when its mode drops to
// off or when it is destroyed.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/object.h"

namespace rt {

namespace timerLayout {
constexpr int32_t Mode = 24;       // 0 off, 1 single, 2 multiple
constexpr int32_t Period = 28;     // milliseconds
constexpr int32_t LastFiring = 32; // GetTickCount value
}  // namespace timerLayout

enum TimerMode : int32_t { kTimerOff = 0, kTimerSingle = 1, kTimerMultiple = 2 };

// Setting the mode restarts the interval from now; setting the period does not.
void setTimerMode(ObjectInstance* timer, int32_t mode, DWORD now);
void setTimerPeriod(ObjectInstance* timer, int32_t period);
int32_t timerMode(const ObjectInstance* timer);
int32_t timerPeriod(const ObjectInstance* timer);

// True while any timer has a mode other than off (the loop must poll).
bool anyTimerRunning();
// Fires every running timer whose period has elapsed at now: restamp, a
// single-mode timer switches off, then "Action".
void fireDueTimers(DWORD now);

}  // namespace rt

extern "C" {
int32_t timerModeGetter(ObjectInstance* timer, int32_t parameter);
void timerModeSetter(ObjectInstance* timer, int32_t parameter, int32_t mode);
int32_t timerPeriodGetter(ObjectInstance* timer, int32_t parameter);
void timerPeriodSetter(ObjectInstance* timer, int32_t parameter, int32_t period);
// Class destructor of Timer: leaves the running list.
void timerDestructor(ObjectInstance* timer, ClassRecord* cls);
}
