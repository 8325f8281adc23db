// Date objects: a point in local time held as a Windows FILETIME (100 ns units
// since 1 January 1601), its calendar fields, its seconds since 1 January 1904
// and its texts in the user's locale.
#pragma once

#include <cstdint>
#include <string>

#include "object/object.h"

namespace rt {

// 1 January 1904 00:00 as a FILETIME: the origin of TotalSeconds.
constexpr int64_t kFileTime1904 = 95616288000000000LL;
constexpr int64_t kFileTimeDay = 864000000000LL;

enum DateField {
    kDateYear, kDateMonth, kDateDay, kDateHour, kDateMinute, kDateSecond,
    kDateDayOfWeek,  // 1 = Sunday .. 7 = Saturday
    kDateDayOfYear,  // 1-based
    kDateWeekOfYear,
};

// The field of a local FILETIME; 0 for other fields or a time the calendar
// cannot show.
int32_t dateField(int64_t localTime, int32_t field);
double totalSecondsOf(int64_t localTime);
// Truncated toward zero; seconds outside what 64 bits hold (or NaN) clamp.
int64_t localTimeOfTotalSeconds(double seconds);
// Kinds: 0 and 2 short date, 1 long date, 3 time without seconds, 4 time;
// empty for other kinds or a time the calendar cannot show.
std::string dateText(int64_t localTime, int32_t kind);
int64_t currentLocalTime();

// Date instances.
ObjectInstance* newDate(int64_t localTime);
// The time of d, taking the current time first when none was stored.
int64_t dateTimeOf(ObjectInstance* d);
void setDateTime(ObjectInstance* d, int64_t localTime);

}  // namespace rt

extern "C" {
int32_t dateFieldGetter(ObjectInstance* d, int32_t field);
void dateFieldSetter(ObjectInstance* d, int32_t field, int32_t value);
StringValue* dateStringGetter(ObjectInstance* d, int32_t kind);
double dateTotalSecondsGetter(ObjectInstance* d, int32_t parameter);
void dateTotalSecondsSetter(ObjectInstance* d, int32_t parameter, double seconds);
}
