// Date values: calendar fields and TotalSeconds against a table computed with
// another calendar implementation (tests/fixtures/files/make_date_fields.py), the
// 1904 origin, and the date texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files_test_support.h"
#include "io/date_value.h"

namespace {

using filetest::obj;
using filetest::text;

// One fixture row: the seconds value, then the nine expected fields in the order dateFieldGetter
// takes indexes 0 to 8.
struct DateRow {
    long long seconds;
    int fields[9];  // year month day hour minute second dayOfWeek dayOfYear weekOfYear
};

// Returns an empty vector when the file cannot be opened, and the first test reports that as
// "fixture missing". A short or malformed line is not rejected: any field the stream fails to read
// stays zero.
std::vector<DateRow> readDateTable() {
    // Wine maps the build machine's root to drive Z:.
    std::ifstream in("Z:" + std::string(TEST_FIXTURE_DIR) + "/files/date_fields.txt");
    std::vector<DateRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // Value-initialising the row makes fields that were never read zero instead of
        // indeterminate.
        DateRow row{};
        fields >> row.seconds;
        for (int& f : row.fields) fields >> f;
        rows.push_back(row);
    }
    return rows;
}

struct FilesDate : ::testing::Test {
    // Runs once before the suite's first test, so the runtime is ready before any Date is built.
    static void SetUpTestSuite() { filetest::ensureRuntime(); }
};

TEST_F(FilesDate, FieldsMatchTheReferenceCalendar) {
    std::vector<DateRow> rows = readDateTable();
    ASSERT_FALSE(rows.empty()) << "fixture missing";
    // Each row gets a fresh Date. TotalSeconds must come back exactly, which a double can do for
    // whole seconds of this size.
    for (const DateRow& row : rows) {
        rt::ObjRef d = obj(rt::newBuiltIn("Date"));
        dateTotalSecondsSetter(d.get(), 0, static_cast<double>(row.seconds));
        for (int field = 0; field < 9; ++field)
            EXPECT_EQ(dateFieldGetter(d.get(), field), row.fields[field]) << "seconds " << row.seconds << " field " << field;
        EXPECT_EQ(dateTotalSecondsGetter(d.get(), 0), static_cast<double>(row.seconds)) << row.seconds;
    }
}

TEST_F(FilesDate, TotalSecondsKeepFractionsAndTruncateTowardZero) {
    rt::ObjRef d = obj(rt::newBuiltIn("Date"));
    // Pairs of the value given to the setter and the value the getter should return. Time is kept
    // in 100 ns steps: 0.00000015 s is 1.5 steps and keeps 1 step. The negative case also keeps -1
    // step rather than flooring to -2.
    const std::pair<double, double> cases[] = {
        {1.5, 1.5},
        {-0.25, -0.25},
        {0.00000015, 0.0000001},   // below 100 ns: cut toward zero
        {-0.00000015, -0.0000001},
    };
    for (const auto& [set, got] : cases) {
        dateTotalSecondsSetter(d.get(), 0, set);
        EXPECT_NEAR(dateTotalSecondsGetter(d.get(), 0), got, 1e-12) << set;
    }
    dateTotalSecondsSetter(d.get(), 0, 1e300);  // clamped to the last time 64 bits hold
    EXPECT_GT(dateFieldGetter(d.get(), 0), 9999);
    dateTotalSecondsSetter(d.get(), 0, -1e300);  // before 1601: no calendar fields
    EXPECT_EQ(dateFieldGetter(d.get(), 0), 0);
    EXPECT_EQ(text(dateStringGetter(d.get(), 0)), "");
    dateTotalSecondsSetter(d.get(), 0, std::nan(""));
    // NaN does not fail. It gives a date in the origin's year.
    EXPECT_EQ(dateFieldGetter(d.get(), 0), 1904);
}

// A Date that was never set reads the current local time. Next year is also accepted in case the
// clock passes New Year between GetLocalTime and the getter.
TEST_F(FilesDate, UnsetDateTakesTheCurrentTime) {
    rt::ObjRef d = obj(rt::newBuiltIn("Date"));
    SYSTEMTIME now;
    GetLocalTime(&now);
    int year = dateFieldGetter(d.get(), 0);
    EXPECT_TRUE(year == now.wYear || year == now.wYear + 1);
    // Indexes stop at 8, so 9 is outside the fields.
    EXPECT_EQ(dateFieldGetter(d.get(), 9), 0);  // unknown field
    // Fields are read-only, so the year must stay as it was read above.
    dateFieldSetter(d.get(), 0, 1990);          // no effect
    EXPECT_EQ(dateFieldGetter(d.get(), 0), year);
}

// The texts depend on the system locale, so only pieces are checked. The year must appear in both
// date texts, and kind 2 must equal kind 0. The minute 10 appears in the short time, while the
// second 11 appears only in the long time. Kinds outside 0 to 4 give empty text, and a null Date
// gives null.
TEST_F(FilesDate, TextsFollowTheLocale) {
    rt::ObjRef d = obj(rt::newBuiltIn("Date"));
    // 2004-07-04 09:10:11
    dateTotalSecondsSetter(d.get(), 0, 3171777011.0);
    std::string shortDate = text(dateStringGetter(d.get(), 0));
    std::string longDate = text(dateStringGetter(d.get(), 1));
    std::string shortTime = text(dateStringGetter(d.get(), 3));
    std::string longTime = text(dateStringGetter(d.get(), 4));
    EXPECT_NE(shortDate.find("2004"), std::string::npos) << shortDate;
    EXPECT_EQ(text(dateStringGetter(d.get(), 2)), shortDate);
    EXPECT_NE(longDate.find("2004"), std::string::npos) << longDate;
    EXPECT_GT(longDate.size(), shortDate.size());
    EXPECT_NE(shortTime.find("10"), std::string::npos) << shortTime;
    EXPECT_EQ(shortTime.find("11"), std::string::npos) << shortTime;  // no seconds
    EXPECT_NE(longTime.find("11"), std::string::npos) << longTime;
    for (int kind : {-1, 5, 100}) EXPECT_EQ(text(dateStringGetter(d.get(), kind)), "") << kind;
    EXPECT_EQ(dateStringGetter(nullptr, 0), nullptr);
}

}  // namespace
