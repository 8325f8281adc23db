// The ODBC data source reads a driver's length indicators through one
// function: lengths, NULL and "read it whole" are the only outcomes a driver
// can cause; every other negative indicator is refused instead of becoming a
// length.
#include <gtest/gtest.h>

#include "plugins/odbc/length_indicator.h"

namespace {

using odbcsource::IndicatorMeaning;
using odbcsource::readIndicator;

TEST(OdbcLengthIndicator, EveryIndicatorIsALengthNullWholeOrRefused) {
    struct Case {
        SQLLEN indicator;
        bool truncated;
        IndicatorMeaning meaning;
        size_t bytes;
    };
    const size_t room = 100;
    const Case cases[] = {
        {0, false, IndicatorMeaning::length, 0},
        {37, false, IndicatorMeaning::length, 37},
        {100, false, IndicatorMeaning::length, 100},
        {101, true, IndicatorMeaning::needsWhole, 100},
        {0x7FFFFFFF, true, IndicatorMeaning::needsWhole, 100},
        {SQL_NULL_DATA, false, IndicatorMeaning::null, 0},
        {SQL_NO_TOTAL, true, IndicatorMeaning::needsWhole, 100},
        // Unknown total without the driver saying the buffer was filled.
        {SQL_NO_TOTAL, false, IndicatorMeaning::invalid, 0},
        // Negative values no driver may give for data.
        {-2, true, IndicatorMeaning::invalid, 0},
        {-3, false, IndicatorMeaning::invalid, 0},
        {SQL_DATA_AT_EXEC, false, IndicatorMeaning::invalid, 0},
        {SQL_LEN_DATA_AT_EXEC(10), false, IndicatorMeaning::invalid, 0},
        {-5000, true, IndicatorMeaning::invalid, 0},
        {SQLLEN(0x80000000u), false, IndicatorMeaning::invalid, 0},
    };
    for (const Case& c : cases) {
        size_t bytes = 12345;
        EXPECT_EQ(readIndicator(c.indicator, room, c.truncated, &bytes), c.meaning) << "indicator " << c.indicator;
        EXPECT_EQ(bytes, c.bytes) << "indicator " << c.indicator;
    }
}

}  // namespace
