/*
 * Converts between a Date object's stored local FILETIME and what scripts see: calendar fields
 * through SYSTEMTIME, seconds since 1904, and locale-formatted texts. A Date whose IsSet flag is
 * clear takes the current local time at its first read and keeps it. Negative times, and times
 * that FileTimeToSystemTime rejects, give 0 or empty results. The C getters give 0 or nil for a
 * nil Date.
 */
#include "io/date_value.h"

#include <windows.h>

#include <cmath>
#include <cstring>

#include "io/builtin_instances.h"
#include "object/builtin_layouts.h"

namespace rt {
namespace {

namespace L = layout::date;

// Splits the signed count into its two 32-bit halves through unsigned, so the bit pattern
// survives.
FILETIME toFileTime(int64_t t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(t));
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
    return ft;
}

int64_t fromFileTime(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Negative values are refused before the unsigned conversion could turn them into huge times.
bool toSystemTime(int64_t t, SYSTEMTIME* st) {
    if (t < 0) return false;
    FILETIME ft = toFileTime(t);
    return FileTimeToSystemTime(&ft, st) != 0;
}

}  // namespace

int32_t dateField(int64_t localTime, int32_t field) {
    SYSTEMTIME st;
    if (!toSystemTime(localTime, &st)) return 0;
    switch (field) {
    case kDateYear: return st.wYear;
    case kDateMonth: return st.wMonth;
    case kDateDay: return st.wDay;
    case kDateHour: return st.wHour;
    case kDateMinute: return st.wMinute;
    case kDateSecond: return st.wSecond;
    // SYSTEMTIME counts Sunday as 0, so one is added to give 1 to 7.
    case kDateDayOfWeek: return st.wDayOfWeek + 1;
    case kDateDayOfYear:
    case kDateWeekOfYear: {
        // 1 January of the same year at the same time of day.
        SYSTEMTIME jan1 = st;
        jan1.wMonth = 1;
        jan1.wDay = 1;
        FILETIME ft;
        // The round trip to FILETIME and back confirms the date is representable and puts the
        // weekday of 1 January into check.
        if (!SystemTimeToFileTime(&jan1, &ft)) return 0;
        SYSTEMTIME check;
        int64_t j = fromFileTime(ft);
        if (!toSystemTime(j, &check)) return 0;
        // Half a day is added before dividing so the division rounds to the nearest day; for 3
        // January at noon the difference is 2 days, (2 + 0.5) days / 1 day gives dayIndex 2, and
        // day of year 3.
        int64_t dayIndex = (localTime - j + kFileTimeDay / 2) / kFileTimeDay;
        if (field == kDateDayOfYear) return static_cast<int32_t>(dayIndex + 1);
        // Weeks start on Sunday and week 1 holds 1 January: with 1 January a Wednesday (3), 5
        // January has dayIndex 4, giving (4 + 3) / 7 + 1 = 2.
        return static_cast<int32_t>((dayIndex + check.wDayOfWeek) / 7 + 1);
    }
    default: return 0;
    }
}

double totalSecondsOf(int64_t localTime) {
    // A division, not a product with 1e-07, so that whole seconds come back exactly.
    return static_cast<double>(localTime - kFileTime1904) / 10000000.0;
}

int64_t localTimeOfTotalSeconds(double seconds) {
    double units = seconds * 10000000.0;
    // NaN maps to the 1904 origin, that is, zero seconds.
    if (std::isnan(units)) return kFileTime1904;
    // Keep the sum inside 64 bits.
    constexpr double kLimit = 9.2e18;
    // 9.2e18 lies just below INT64_MAX, so a positive count that would overflow once the origin is
    // added clamps to INT64_MAX.
    if (units > kLimit - static_cast<double>(kFileTime1904)) return INT64_MAX;
    // Large negative counts clamp to a time before 1601, which toSystemTime then rejects as
    // negative.
    if (units < -kLimit) return kFileTime1904 - static_cast<int64_t>(kLimit);
    return kFileTime1904 + static_cast<int64_t>(units);
}

std::string dateText(int64_t localTime, int32_t kind) {
    SYSTEMTIME st;
    if (kind < 0 || kind > 4 || !toSystemTime(localTime, &st)) return std::string();
    char buffer[256];
    int n = 0;
    switch (kind) {
    case 0:
    case 2: n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, sizeof buffer); break;
    case 1: n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, buffer, sizeof buffer); break;
    case 3: n = GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, buffer, sizeof buffer); break;
    case 4: n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer); break;
    }
    // The returned count includes the terminating zero, which is dropped; 0 means the call failed
    // and gives empty text.
    return n > 0 ? std::string(buffer, n - 1) : std::string();
}

int64_t currentLocalTime() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    return fromFileTime(local);
}

ObjectInstance* newDate(int64_t localTime) {
    ObjectInstance* d = newBuiltIn("Date");
    setDateTime(d, localTime);
    return d;
}

int64_t dateTimeOf(ObjectInstance* d) {
    // An unset Date stores the current time once, so later reads of the same object agree.
    if (!fieldAt<uint8_t>(d, L::IsSet)) setDateTime(d, currentLocalTime());
    return fieldAt<int64_t>(d, L::Time);
}

void setDateTime(ObjectInstance* d, int64_t localTime) {
    setFieldAt<int64_t>(d, L::Time, localTime);
    setFieldAt<uint8_t>(d, L::IsSet, 1);
}

}  // namespace rt

using namespace rt;

extern "C" {

int32_t dateFieldGetter(ObjectInstance* d, int32_t field) {
    return d ? dateField(dateTimeOf(d), field) : 0;
}

void dateFieldSetter(ObjectInstance*, int32_t, int32_t) {}

StringValue* dateStringGetter(ObjectInstance* d, int32_t kind) {
    if (!d) return nullptr;
    std::string text = dateText(dateTimeOf(d), kind);
    // Empty text, including the result for an unknown kind, comes back as nil.
    return text.empty() ? nullptr : strFromView(text);
}

double dateTotalSecondsGetter(ObjectInstance* d, int32_t) {
    return d ? totalSecondsOf(dateTimeOf(d)) : 0.0;
}

void dateTotalSecondsSetter(ObjectInstance* d, int32_t, double seconds) {
    if (d) setDateTime(d, localTimeOfTotalSeconds(seconds));
}

}  // extern "C"
