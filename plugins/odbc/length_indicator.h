// The length indicator a driver writes beside a text or binary value. It is
// a byte count (0 or more), SQL_NULL_DATA, or, while a value is read in
// pieces, SQL_NO_TOTAL ("more is to come, its length unknown"). Any other
// negative number is a driver fault: it must never be taken as a length,
// where it would become a huge size_t or a negative field length.
#pragma once

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

namespace odbcsource {

enum class IndicatorMeaning {
    length,      // *bytes holds the bytes of the value in the buffer
    null,        // SQL_NULL_DATA
    needsWhole,  // the value is longer than the buffer: read it whole
    invalid,     // no indicator a driver may give here
};

// room: bytes of value the buffer holds (without a text's terminating zero).
// truncated: the driver said the buffer was too small (SQLGetData's
// SQL_SUCCESS_WITH_INFO, or a bound block column read whole afterwards).
inline IndicatorMeaning readIndicator(SQLLEN indicator, size_t room, bool truncated, size_t* bytes) {
    *bytes = 0;
    if (indicator == SQL_NULL_DATA) return IndicatorMeaning::null;
    if (indicator == SQL_NO_TOTAL) {
        // Only meaningful when the buffer was filled and more follows.
        if (!truncated) return IndicatorMeaning::invalid;
        *bytes = room;
        return IndicatorMeaning::needsWhole;
    }
    if (indicator < 0) return IndicatorMeaning::invalid;
    if (size_t(indicator) > room) {
        *bytes = room;
        return IndicatorMeaning::needsWhole;
    }
    *bytes = size_t(indicator);
    return IndicatorMeaning::length;
}

}  // namespace odbcsource
