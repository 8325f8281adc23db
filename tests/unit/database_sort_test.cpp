// The sorting cursor: rows beyond its memory budget go to sorted runs in "kxt"
// temporary files, and the order it returns never depends on where the runs
// were cut. Runs live in a private temporary folder so the test can see them.
#include "database_test_support.h"

#include <algorithm>
#include <random>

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
        // The reference: every row inserted before the first row not smaller than it.
        auto compare = [&keys](const SortRow& a, const SortRow& b) {
            for (const SortKey& k : keys)
                if (int c = compareValues(a[k.column], b[k.column])) return k.descending ? -c : c;
            for (size_t i = 0; i < a.size(); ++i)
                if (int c = compareValues(a[i], b[i])) return c;
            return 0;
        };
        std::vector<SortRow> expected(rows.rbegin(), rows.rend());
        std::stable_sort(expected.begin(), expected.end(), [&](const SortRow& a, const SortRow& b) { return compare(a, b) < 0; });
        std::vector<std::string> expectedLines;
        for (const SortRow& row : expected) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + std::to_string(row[i].type) + ":" + valueText(row[i]);
            expectedLines.push_back(line);
        }
        EXPECT_EQ(sortedRows(rows, keys, 1u << 30), expectedLines);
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
