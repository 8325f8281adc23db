// The sorting cursor: rows beyond its memory budget go to sorted runs in "kxt"
// temporary files, and the order it returns never depends on where the runs
// were cut. Runs live in a private temporary folder so the test can see them.
#include "database_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "database/executor_group.h"
#include "database/executor_sort.h"

using namespace rt::db;

namespace {

// An input cursor over rows held in memory.
class RowsCursor : public RowCursor {
public:
    explicit RowsCursor(std::vector<SortRow> rows) : rows_(std::move(rows)) {}
    int columnCount() override { return rows_.empty() ? 0 : int(rows_[0].size()); }
    std::string columnName(int column) override { return "c" + std::to_string(column); }
    bool columnValue(int column, Value& out) override {
        out = rows_[current_][column];
        return true;
    }
    bool next() override { return ++current_ < rows_.size(); }

private:
    std::vector<SortRow> rows_;
    size_t current_ = size_t(-1);
};

std::vector<std::string> sortedRows(const std::vector<SortRow>& input, std::vector<SortKey> keys, uint32_t budget,
                                    int* runs = nullptr) {
    SortCursor cursor(std::make_unique<RowsCursor>(input), std::move(keys), 0, budget);
    if (runs) *runs = cursor.runsWritten();
    std::vector<std::string> out;
    while (cursor.next()) {
        std::string line;
        for (int i = 0; i < cursor.columnCount(); ++i) {
            Value v;
            cursor.columnValue(i, v);
            if (i) line += '|';
            line += std::to_string(v.type);
            line += ':';
            line += valueText(v);
        }
        out.push_back(line);
    }
    return out;
}

// A temporary folder of the test's own, made the process's TMP while it lives.
struct PrivateTempFolder {
    PrivateTempFolder() {
        char previous[MAX_PATH] = {};
        if (GetEnvironmentVariableA("TMP", previous, sizeof previous)) saved = previous;
        path = dbtest::freshPath("sort_tmp");
        CreateDirectoryA(path.c_str(), nullptr);
        SetEnvironmentVariableA("TMP", (path + "\\").c_str());
    }
    ~PrivateTempFolder() {
        SetEnvironmentVariableA("TMP", saved.empty() ? nullptr : saved.c_str());
        for (const std::string& f : runs()) DeleteFileA((path + "\\" + f).c_str());
        RemoveDirectoryA(path.c_str());
    }
    // The sort runs in the folder.
    std::vector<std::string> runs() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (_strnicmp(found.cFileName, "kxt", 3) == 0) names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return names;
    }
    std::string path, saved;
};

// Rows of every kind of value, with case-only differences in texts so that
// whole rows tie, and NULLs.
std::vector<SortRow> mixedRows(int count, unsigned seed) {
    std::mt19937 random(seed);
    const char* const words[] = {"apple", "Apple", "APPLE", "banana", "Banana", "cherry", "", "b"};
    std::vector<SortRow> rows;
    for (int i = 0; i < count; ++i) {
        SortRow row(5);
        row[0] = Value::ofInteger(int(random() % 7) - 3);
        row[1] = random() % 10 ? Value::ofText(words[random() % 8]) : Value();
        row[2] = Value::ofReal(double(random() % 3) / 4, random() % 2 ? kTypeDouble : kTypeFloat);
        row[3] = Value::ofParts(kTypeDate, 1990 + int(random() % 2), 12, 1 + int(random() % 2));
        row[4] = random() % 3 ? Value::ofInteger(int(random() % 2), kTypeSmallInt) : Value::ofInteger(1, kTypeBoolean);
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(DatabaseSort, OrderDoesNotDependOnTheBudget) {
    PrivateTempFolder temp;
    const std::vector<SortRow> rows = mixedRows(4000, 7);
    const std::vector<std::vector<SortKey>> keyLists = {
        {{1, false}},
        {{0, true}, {1, false}},
        {{3, false}, {2, true}},
        {},
    };
    for (const auto& keys : keyLists) {
        const auto inMemory = sortedRows(rows, keys, 1u << 30);
        for (uint32_t budget : {2500u, 64000u}) {
            int runs = 0;
            EXPECT_EQ(sortedRows(rows, keys, budget, &runs), inMemory) << "budget " << budget;
            if (budget < 64000) {
                EXPECT_GT(runs, 10) << "budget " << budget;
            }
        }
        ASSERT_EQ(inMemory.size(), rows.size());
    }
    EXPECT_TRUE(temp.runs().empty()) << "runs are deleted when the cursor goes";
}

TEST(DatabaseSort, WithoutATemporaryFolderRowsStayInMemory) {
    char previous[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", previous, sizeof previous);
    const std::vector<SortRow> rows = mixedRows(2000, 3);
    const std::vector<SortKey> keys = {{1, true}};
    const auto expected = sortedRows(rows, keys, 1u << 30);
    SetEnvironmentVariableA("TMP", "Z:\\no such folder\\");
    int runs = -1;
    const auto spilled = sortedRows(rows, keys, 500, &runs);
    SetEnvironmentVariableA("TMP", previous[0] ? previous : nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(spilled, expected);
}

TEST(DatabaseSort, KeysThenAllColumnsThenNewestFirst) {
    auto row = [](int a, const char* b) { return SortRow{Value::ofInteger(a), Value::ofText(b)}; };
    const std::vector<SortRow> rows = {row(2, "x"), row(1, "B"), row(1, "a"), row(1, "b"), row(2, "X"), row(3, "x")};
    const std::vector<std::string> expected = {"3:3|5:x", "3:2|5:X", "3:2|5:x", "3:1|5:a", "3:1|5:b", "3:1|5:B"};
    // Descending on the first column; ties by all columns ascending, case folded;
    // rows that still tie come newest first, in memory and through runs alike.
    for (uint32_t budget : {1u, 64000u}) EXPECT_EQ(sortedRows(rows, {{0, true}}, budget), expected);
}

// A value as a line shows it, reals by their exact bits.
std::string exactText(const Value& v) {
    std::string text = std::to_string(v.type) + ":";
    if (v.type == kTypeFloat || v.type == kTypeDouble) {
        uint64_t bits;
        std::memcpy(&bits, &v.real, 8);
        return text + std::to_string(bits);
    }
    return text + valueText(v);
}

// The order every sort must give: each row inserted before the first row not
// smaller than it, by the keys and then all columns.
std::vector<std::string> referenceOrder(const std::vector<SortRow>& rows, const std::vector<SortKey>& keys) {
    auto compare = [&keys](const SortRow& a, const SortRow& b) {
        for (const SortKey& k : keys)
            if (int c = compareValues(a[k.column], b[k.column])) return k.descending ? -c : c;
        for (size_t i = 0; i < a.size(); ++i)
            if (int c = compareValues(a[i], b[i])) return c;
        return 0;
    };
    std::vector<SortRow> sorted(rows.rbegin(), rows.rend());
    std::stable_sort(sorted.begin(), sorted.end(), [&](const SortRow& a, const SortRow& b) { return compare(a, b) < 0; });
    std::vector<std::string> lines;
    for (const SortRow& row : sorted) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + exactText(row[i]);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> exactLines(RowCursor& cursor) {
    std::vector<std::string> lines;
    while (cursor.next()) {
        std::string line;
        for (int i = 0; i < cursor.columnCount(); ++i) {
            Value v;
            cursor.columnValue(i, v);
            line += (i ? "|" : "") + exactText(v);
        }
        lines.push_back(line);
    }
    return lines;
}

// Rows of numbers, dates and times only (NULLs among them), which the sort
// orders by fixed-size keys: the order must be the value comparison's, with
// negative numbers, extremes, -0 against 0 and descending keys.
TEST(DatabaseSort, KeyedRowsSortAsTheirValuesCompare) {
    std::mt19937 random(11);
    const int32_t integers[] = {INT32_MIN, -70000, -1, 0, 1, 2, 65535, INT32_MAX};
    const double reals[] = {-1e300, -2.5, -0.0, 0.0, 1e-300, 0.25, 3.0, 1e300};
    std::vector<SortRow> rows;
    for (int i = 0; i < 3000; ++i) {
        SortRow row(5);
        if (random() % 9) row[0] = Value::ofInteger(integers[random() % 8], random() % 2 ? kTypeInteger : kTypeSmallInt);
        if (random() % 9) row[1] = Value::ofReal(reals[random() % 8]);
        if (random() % 9) row[2] = Value::ofParts(kTypeDate, 1990 + int(random() % 3), 1 + int(random() % 12), 1 + int(random() % 2));
        if (random() % 9) row[3] = Value::ofParts(kTypeTime, int(random() % 3), int(random() % 60), 0);
        row[4] = Value::ofInteger(int(random() % 2), kTypeBoolean);
        rows.push_back(std::move(row));
    }
    const std::vector<std::vector<SortKey>> keyLists = {{{0, false}}, {{1, true}, {0, true}}, {{2, false}, {3, true}}, {{4, true}}, {}};
    for (const auto& keys : keyLists) {
        SortCursor cursor(std::make_unique<RowsCursor>(rows), keys, 0, 1u << 30);
        EXPECT_EQ(exactLines(cursor), referenceOrder(rows, keys));
    }
}

TEST(DatabaseSort, ValuesLargerThanARunBufferSurvive) {
    PrivateTempFolder temp;
    std::vector<SortRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({Value::ofInteger(5 - i), Value::ofText(std::string(100000 + i, char('a' + i)), kTypeLongVarChar)});
    SortCursor cursor(std::make_unique<RowsCursor>(rows), {{0, false}}, 0, 1000);
    EXPECT_GT(cursor.runsWritten(), 4);
    for (int i = 5; i >= 0; --i) {
        ASSERT_TRUE(cursor.next());
        Value v;
        cursor.columnValue(1, v);
        EXPECT_EQ(v.type, kTypeLongVarChar);
        EXPECT_EQ(v.text, std::string(100000 + i, char('a' + i)));
    }
    EXPECT_FALSE(cursor.next());
    EXPECT_TRUE(temp.runs().empty());
}

// Texts that differ in case only, share their first seven or eight bytes, are
// prefixes of each other or hold bytes above 127; reals with -0, NaN and both
// widths; integers of both widths; NULLs everywhere; many whole-row ties.
std::vector<SortRow> awkwardRows(int count, unsigned seed) {
    std::mt19937 random(seed);
    const char* const texts[] = {"abcdefg", "ABCDEFG", "abcdefgh", "abcdefgH", "abcdefgh1", "ABCDEFGH2", "abc",
                                 "abcdef", "", "\xe9t\xe9", "\xc9T\xc9", "zz", "Zz", "ABCDEFGI"};
    const double reals[] = {-2.5, -0.0, 0.0, 0.5, 1e10, NAN, -0.125};  // exact in both widths
    std::vector<SortRow> rows;
    for (int i = 0; i < count; ++i) {
        SortRow row(4);
        if (random() % 8) row[0] = Value::ofText(texts[random() % 14], random() % 4 ? kTypeVarChar : kTypeForeignText);
        if (random() % 8) row[1] = Value::ofReal(reals[random() % 7], random() % 3 ? kTypeDouble : kTypeFloat);
        if (random() % 8) row[2] = Value::ofInteger(int(random() % 5) - 2, random() % 2 ? kTypeInteger : kTypeSmallInt);
        row[3] = random() % 5 ? Value::ofText(texts[random() % 14]) : Value::ofReal(0.5);
        rows.push_back(std::move(row));
    }
    return rows;
}

// However the rows are held (words deciding alone or with a look at the
// row, in memory or through runs and merges), the order is the reference's.
TEST(DatabaseSort, EveryPathGivesTheReferenceOrder) {
    PrivateTempFolder temp;
    const std::vector<SortRow> rows = awkwardRows(3000, 5);
    const std::vector<std::vector<SortKey>> keyLists = {
        {{0, false}}, {{0, true}}, {{1, false}}, {{1, true}, {2, false}}, {{2, true}, {0, false}},
        {{3, false}, {1, true}}, {{0, false}, {0, true}}, {},
    };
    for (const auto& keys : keyLists) {
        const std::vector<std::string> expected = referenceOrder(rows, keys);
        for (uint32_t budget : {1u << 30, 64000u, 600u}) {
            SortCursor cursor(std::make_unique<RowsCursor>(rows), keys, 0, budget);
            EXPECT_EQ(exactLines(cursor), expected) << "keys " << keys.size() << ", budget " << budget;
        }
    }
    // A column that repeats another is left out of the comparison, and the
    // order stays the same.
    std::vector<SortRow> repeating = rows;
    for (SortRow& row : repeating) row.push_back(row[1]);
    const std::vector<SortKey> keys = {{4, true}};
    const std::vector<std::string> expected = referenceOrder(repeating, keys);
    for (uint32_t budget : {1u << 30, 600u}) {
        SortCursor cursor(std::make_unique<RowsCursor>(repeating), keys, 0, budget, {0, 1, 2, 3, 1});
        EXPECT_EQ(exactLines(cursor), expected) << "budget " << budget;
    }
    EXPECT_TRUE(temp.runs().empty());
}

// Grouping reads a sort's rows where they lie; over the same rows from any
// other cursor it must give the same groups, counts and (order-dependent) averages.
TEST(DatabaseSort, GroupsOfSortedRowsMatchGroupsOfAnyInput) {
    std::mt19937 random(9);
    const std::vector<Value> groups = {Value(), Value::ofInteger(1), Value::ofInteger(1, kTypeSmallInt),
                                       Value::ofText("Apple"), Value::ofText("apple"), Value::ofReal(0.0),
                                       Value::ofReal(-0.0), Value::ofReal(2.5, kTypeFloat)};
    std::vector<SortRow> rows;
    for (int i = 0; i < 2000; ++i) {
        Value x;
        switch (random() % 4) {
        case 0: x = Value::ofInteger(int(random() % 1000) - 500); break;
        case 1: x = Value::ofReal(double(random() % 100000) / 7.0); break;
        case 2: x = Value::ofText("n"); break;
        default: break;
        }
        rows.push_back({groups[random() % groups.size()], x, x, x, x, x});
    }
    std::vector<SelectItem> items(6);
    const int kinds[] = {kAggNone, kAggCount, kAggSum, kAggAvg, kAggMin, kAggMax};
    for (int i = 0; i < 6; ++i) items[i].aggregate = kinds[i];
    for (uint32_t budget : {1u << 30, 700u}) {
        std::vector<SortRow> sorted;
        {
            SortCursor sort(std::make_unique<RowsCursor>(rows), {{0, false}}, 0, budget);
            while (sort.next()) {
                SortRow row(6);
                for (int i = 0; i < 6; ++i) sort.columnValue(i, row[i]);
                sorted.push_back(std::move(row));
            }
        }
        GroupCursor overSort(std::make_unique<SortCursor>(std::make_unique<RowsCursor>(rows), std::vector<SortKey>{{0, false}},
                                                          0, budget),
                             items, 0);
        GroupCursor overRows(std::make_unique<RowsCursor>(sorted), items, 0);
        const std::vector<std::string> expected = exactLines(overRows);
        EXPECT_EQ(exactLines(overSort), expected) << "budget " << budget;
        EXPECT_GE(expected.size(), groups.size()) << "case, type and the sign of zero keep groups apart";
    }
}

// Through SQL: a query over more rows than the budget holds writes runs to
// temporary files while the cursor lives and removes them when it is released.
TEST(DatabaseSort, LargeOrderByUsesTemporaryRuns) {
    DatabaseEngine db;
    ASSERT_TRUE(db.create(dbtest::freshPath("sort.db")));
    db.store().setCachePages(64);  // a small cache: the sort keeps its least memory
    PrivateTempFolder temp;
    ASSERT_EQ(db.execute("create table t (id integer, name varchar(40), n integer, primary key (id))").code, 0);
    std::mt19937 random(11);
    std::vector<std::pair<int, std::string>> expected;
    for (int id = 0; id < 20000; ++id) {
        const int n = int(random() % 100);
        std::string name = "name-" + std::to_string(random() % 5000);
        if (random() % 2) name[0] = 'N';
        ASSERT_EQ(db.execute("insert into t (id, name, n) values (" + std::to_string(id) + ", '" + name + "', " +
                             std::to_string(n) + ")").code, 0);
        expected.push_back({n, name});
    }
    ASSERT_EQ(db.execute("commit").code, 0);
    // n descending, then name case-folded, then newest first among tied rows.
    std::reverse(expected.begin(), expected.end());
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return rt::db::foldedCompare(a.second, b.second) < 0;
    });

    SqlError e;
    auto cursor = db.select("select name, n from t order by 2 desc", &e);
    ASSERT_TRUE(cursor) << e.message;
    EXPECT_FALSE(temp.runs().empty()) << "the sorted result lives in runs on disk";
    size_t i = 0;
    for (; cursor->next(); ++i) {
        Value name, n;
        cursor->columnValue(0, name);
        cursor->columnValue(1, n);
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(n.integer, expected[i].first) << "row " << i;
        ASSERT_EQ(name.text, expected[i].second) << "row " << i;
    }
    EXPECT_EQ(i, expected.size());
    cursor.reset();
    EXPECT_TRUE(temp.runs().empty());
    db.close();
}

}  // namespace
