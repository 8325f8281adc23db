// Database engine speed against SQLite on the same machine in the same run,
// both on files in the temporary folder, both given SQL text statement by
// statement, both with pages of 8192 bytes and the same page-cache budget (our
// cache in pages, SQLite's cache_size in kilobytes), both flushing at every
// commit behind a rollback journal. Every line runs DATABASE_BENCH_RUNS times
// (6 unless set; at least 5) alternating the engines ABBA, inserts into fresh
// files each time, and prints median, minimum and maximum for each and the
// ratio of the medians (ours / SQLite, lower is better for us), then each
// engine's page-cache misses, spills and pages written in its last run. Every
// query's row count and a digest of its rows must agree between the engines:
// the run fails (exit code 1) on a difference. After each race, where each
// file's bytes go, per row of each table.
//
// Three races: a budget that holds the whole database, a 16 MB budget
// against databases several times larger, and 1,000 commits of 10 rows.
//   database_bench                   all three
//   database_bench ROWS BUDGET_MB    one race of the first kind
// DATABASE_BENCH_ONLY=WORD runs only the lines holding WORD.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "database_drain.h"
#include "database_space.h"
#include "ratio_line.h"
#include "database/database_engine.h"
#include "database/text_values.h"
#include "sqlite_session.h"

namespace {

volatile size_t sink;

// Whether a query line runs: all of them, or those DATABASE_BENCH_ONLY names.
bool wanted(const std::string& what) {
    const char* only = std::getenv("DATABASE_BENCH_ONLY");
    return !only || what.find(only) != std::string::npos;
}

int benchRuns() {
    const char* runs = std::getenv("DATABASE_BENCH_RUNS");
    const int n = runs ? std::atoi(runs) : 0;
    return n >= 5 ? n : 6;
}

struct Spread {
    double median = 0, least = 0, most = 0;
};

Spread spread(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    Spread s;
    if (t.empty()) return s;
    s.least = t.front();
    s.most = t.back();
    s.median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    return s;
}

// Each engine's page-cache counters over its last run of a line.
struct CacheCounts {
    long long misses = 0, spills = 0, writes = 0;
};

// The race under way, the first part of its RATIO names ("database.16mb.").
std::string gRace = "database.";

void report(const std::string& what, const std::vector<double>& ours, const std::vector<double>& lite,
            const CacheCounts& oursCache, const CacheCounts& liteCache) {
    Spread a = spread(ours), b = spread(lite);
    bench::printRatio(gRace + what, b.median > 0 ? a.median / b.median : 0.0, "<=1.0");
    std::printf("%-44s ours %8.3f s (%.3f-%.3f)  sqlite %8.3f s (%.3f-%.3f)  ratio %5.2f\n", what.c_str(), a.median,
                a.least, a.most, b.median, b.least, b.most, b.median > 0 ? a.median / b.median : 0.0);
    std::printf("%-44s   cache: ours %lld misses, %lld spills, %lld writes; sqlite %lld, %lld, %lld\n", "",
                oursCache.misses, oursCache.spills, oursCache.writes, liteCache.misses, liteCache.spills,
                liteCache.writes);
}

// Runs both engines `runs` times in the order ABBA BAAB..., each run prepared
// (untimed) by its setup; the times of each.
void alternate(int runs, const std::function<void(bool ours)>& setup, const std::function<void()>& ours,
               const std::function<void()>& lite, std::vector<double>& oursTimes, std::vector<double>& liteTimes) {
    for (int r = 0; r < runs; ++r) {
        const bool oursFirst = (r % 4 == 0 || r % 4 == 3);
        for (int k = 0; k < 2; ++k) {
            const bool isOurs = (k == 0) == oursFirst;
            setup(isOurs);
            (isOurs ? oursTimes : liteTimes).push_back(bench::timed(isOurs ? ours : lite));
        }
    }
}

// A query's rows reduced to a count and a digest that does not depend on
// their order; numbers compared by value to ten digits, so that a double
// printed differently by the two engines still agrees.
struct Digest {
    size_t rows = 0;
    unsigned long long sum = 0;
    bool operator==(const Digest& o) const { return rows == o.rows && sum == o.sum; }
};

std::string normalised(const std::string& text) {
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) return text;
    char out[40];
    std::snprintf(out, sizeof out, "%.10g", d);
    return out;
}

void addRow(Digest& d, const std::vector<std::string>& row) {
    unsigned long long h = 1469598103934665603ull;
    for (const auto& v : row) {
        for (char c : normalised(v)) h = (h ^ uint8_t(c)) * 1099511628211ull;
        h = (h ^ 0x1F) * 1099511628211ull;
    }
    d.sum += h;
    ++d.rows;
}

Digest oursDigest(rt::db::DatabaseEngine& db, const std::string& sql) {
    Digest d;
    rt::db::SqlError e;
    auto c = db.select(sql, &e);
    while (c && c->next()) {
        std::vector<std::string> row;
        for (int i = 0; i < c->columnCount(); ++i) {
            rt::db::Value v;
            c->columnValue(i, v);
            char number[40];
            switch (v.type) {
            case rt::db::kTypeNull: row.emplace_back(); break;
            case rt::db::kTypeFloat:
            case rt::db::kTypeDouble: std::snprintf(number, sizeof number, "%.17g", v.real); row.emplace_back(number); break;
            case rt::db::kTypeSmallInt:
            case rt::db::kTypeInteger:
            case rt::db::kTypeBoolean: row.push_back(std::to_string(v.integer)); break;
            default: row.emplace_back(v.text.begin(), v.text.end());
            }
        }
        addRow(d, row);
    }
    return d;
}

Digest liteDigest(SqliteSession& db, const std::string& sql) {
    Digest d;
    for (const auto& row : db.query(sql)) addRow(d, row);
    return d;
}

bool gDifferent = false;

std::string row(int id, int salt) {
    return std::to_string(id) + ", 'name" + std::to_string((id * 7919 + salt) % 100000) + "', " +
           std::to_string((id * 31) % 1000) + "." + std::to_string(id % 100) + ", " + std::to_string(id % 50);
}

double fileMegabytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
    return (double(a.nFileSizeHigh) * 4294967296.0 + a.nFileSizeLow) / (1024.0 * 1024.0);
}

std::string count(int n) {
    std::string s = std::to_string(n);
    for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
    return s;
}

class Race {
public:
    Race(const std::string& base, int rows, int budgetMegabytes)
        : ours_(base + ".db"), lite_(base + ".lite"), rows_(rows), budget_(budgetMegabytes) {}
    ~Race() {
        db_.close();
        sqlite_.close();
        removeFiles();
    }

    bool run();
    // The third race: 1,000 commits of 10 rows each.
    bool smallTransactions();

private:
    void removeFiles() {
        for (const std::string& p : {ours_, ours_ + "-journal", lite_, lite_ + "-journal"}) DeleteFileA(p.c_str());
    }
    // Empty files holding the tables, each engine with its settings.
    bool freshFiles(bool ours);
    void settings();
    void insertRows();
    void queries();
    CacheCounts oursCache() {
        auto c = db_.store().counters();
        db_.store().resetCounters();
        return {(long long)c.misses, (long long)c.spills, (long long)c.writes};
    }
    CacheCounts liteCache() {
        CacheCounts c;
        sqlite_.cacheCounters(&c.misses, &c.spills, &c.writes);
        return c;
    }
    // Times a query line and checks both engines give the same rows.
    void race(const std::string& what, const std::string& ours, const std::string& lite);

    const std::string ours_, lite_;
    const int rows_;
    const int budget_;
    const int runs_ = benchRuns();
    rt::db::DatabaseEngine db_;
    SqliteSession sqlite_;
};

void Race::settings() {
    db_.store().setCachePages(size_t(budget_) * 1024 * 1024 / rt::db::kPageSize);
    sqlite_.exec("PRAGMA cache_size = -" + std::to_string(budget_ * 1024));
    // Our engine takes its file locks once per 10 ms lease, not per statement;
    // SQLite is spared its lock calls altogether (under Wine each one is a
    // round trip to the server), which leaves it the harder opponent.
    // bench/database_sharing_bench races both with locks taken as when sharing.
    sqlite_.exec("PRAGMA locking_mode = EXCLUSIVE");
}

bool Race::freshFiles(bool ours) {
    if (ours) {
        db_.close();
        for (const std::string& p : {ours_, ours_ + "-journal"}) DeleteFileA(p.c_str());
        if (!db_.create(ours_)) return false;
        settings();
        db_.execute("create table keyed (id integer, name varchar, v double, g integer, primary key (id))");
        db_.execute("create table plain (id integer, name varchar, v double, g integer)");
        db_.execute("create table groups (g integer, title varchar, primary key (g))");
        return db_.commit();
    }
    sqlite_.close();
    for (const std::string& p : {lite_, lite_ + "-journal"}) DeleteFileA(p.c_str());
    if (!sqlite_.open(lite_)) return false;
    sqlite_.exec("PRAGMA page_size = 8192");
    settings();
    return sqlite_.exec("create table keyed (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, v REAL, g INTEGER)") &&
           sqlite_.exec("create table plain (id INTEGER, name TEXT COLLATE NOCASE, v REAL, g INTEGER)") &&
           sqlite_.exec("create table groups (g INTEGER PRIMARY KEY, title TEXT COLLATE NOCASE)");
}

bool Race::run() {
    removeFiles();
    if (!freshFiles(true) || !freshFiles(false)) {
        std::printf("SKIPPED: %s\n", sqlite_.lastError().empty() ? "SQLite reference not available (npm fetch failed)"
                                                                 : sqlite_.lastError().c_str());
        return false;
    }
    std::printf("== page cache of %d MB for each engine, %s rows per table, %d runs of each line\n", budget_,
                count(rows_).c_str(), runs_);
    gRace = "database." + std::to_string(budget_) + "mb.";
    insertRows();
    const double oursSize = fileMegabytes(ours_), liteSize = fileMegabytes(lite_);
    std::printf("   database files: ours %.1f MB, sqlite %.1f MB, ratio %.2f (%.1f and %.1f times the cache)\n", oursSize,
                liteSize, liteSize > 0 ? oursSize / liteSize : 0.0, oursSize / budget_, liteSize / budget_);
    bench::printRatio(gRace + "file_size_vs_sqlite", liteSize > 0 ? oursSize / liteSize : 0.0, "<=1.6");
    queries();
    db_.close();
    bench::printSpace(ours_, sqlite_, {"keyed", "plain"});
    return true;
}

void Race::insertRows() {
    const int n = rows_;
    // Keys in a scattered order, so the keyed tree splits everywhere.
    auto id = [n](int i) { return int((i * 48271LL) % n); };
    const char* tables[2] = {"keyed", "plain"};
    std::vector<double> ours[2], lite[2];
    CacheCounts oursCounts[2], liteCounts[2];
    // Every run starts from fresh files; the engines take turns ABBA. The last
    // run's files stay for the queries.
    for (int r = 0; r < runs_; ++r) {
        freshFiles(true);
        freshFiles(false);
        const bool oursFirst = (r % 4 == 0 || r % 4 == 3);
        for (int t = 0; t < 2; ++t) {
            const std::string into = std::string("insert into ") + tables[t] + " (id, name, v, g) values (";
            for (int k = 0; k < 2; ++k) {
                const bool isOurs = (k == 0) == oursFirst;
                if (isOurs) {
                    oursCache();
                    ours[t].push_back(bench::timed([&] {
                        for (int i = 0; i < n; ++i) db_.execute(into + row(id(i), 1) + ")");
                        db_.commit();
                    }));
                    oursCounts[t] = oursCache();
                } else {
                    liteCache();
                    lite[t].push_back(bench::timed([&] {
                        sqlite_.exec("BEGIN");
                        for (int i = 0; i < n; ++i) sqlite_.exec(into + row(id(i), 1) + ")");
                        sqlite_.exec("COMMIT");
                    }));
                    liteCounts[t] = liteCache();
                }
            }
        }
    }
    report("insert " + count(n) + " rows, primary key, 1 transaction", ours[0], lite[0], oursCounts[0], liteCounts[0]);
    report("insert " + count(n) + " rows, no key, 1 transaction", ours[1], lite[1], oursCounts[1], liteCounts[1]);
    for (int g = 0; g < 50; ++g) {
        std::string sql = "insert into groups (g, title) values (" + std::to_string(g) + ", 'group" + std::to_string(g) + "')";
        db_.execute(sql);
        sqlite_.exec(sql);
    }
    db_.commit();
}

void Race::race(const std::string& what, const std::string& ours, const std::string& lite) {
    if (!wanted(what)) return;
    std::vector<double> a, b;
    alternate(
        runs_, [&](bool isOurs) { isOurs ? (void)oursCache() : (void)liteCache(); },
        [&] { sink = bench::drain(db_, ours); }, [&] { sink = sqlite_.drain(lite); }, a, b);
    report(what, a, b, oursCache(), liteCache());
    Digest x = oursDigest(db_, ours), y = liteDigest(sqlite_, lite);
    if (!(x == y)) {
        gDifferent = true;
        std::printf("   DIFFERENT ROWS: ours %zu rows (digest %016llx), sqlite %zu rows (digest %016llx)\n", x.rows, x.sum,
                    y.rows, y.sum);
    }
}

void Race::queries() {
    const int n = rows_;
    // Ten thousand lookups make one run.
    auto lookups = [n](const std::function<void(const std::string&)>& each) {
        for (int i = 0; i < 10000; ++i) each("select name, v from keyed where id = " + std::to_string(int((i * 7907LL) % n)));
    };
    if (wanted("10,000 lookups by primary key")) {
        std::vector<double> a, b;
        alternate(
            runs_, [&](bool isOurs) { isOurs ? (void)oursCache() : (void)liteCache(); },
            [&] { lookups([&](const std::string& q) { sink = bench::drain(db_, q); }); },
            [&] { lookups([&](const std::string& q) { sink = sqlite_.drain(q); }); }, a, b);
        report("10,000 lookups by primary key", a, b, oursCache(), liteCache());
        Digest x, y;
        lookups([&](const std::string& q) {
            Digest one = oursDigest(db_, q), other = liteDigest(sqlite_, q);
            x.rows += one.rows, x.sum += one.sum, y.rows += other.rows, y.sum += other.sum;
        });
        if (!(x == y)) {
            gDifferent = true;
            std::printf("   DIFFERENT ROWS in the lookups: ours %zu, sqlite %zu\n", x.rows, y.rows);
        }
    }
    const std::string scan = "select id, name from plain where v > 500 and g < 10";
    race("filtered full scan of " + count(n) + " rows", scan, scan);
    const std::string join = "select k.id, t.title from keyed k, groups t where k.g = t.g and k.v < 100";
    race("two-table join (" + count(n) + " x 50, filtered)", join, join);
    // SQLite is asked for our tie-break (all columns after the key) too.
    race("ORDER BY over " + count(n) + " rows", "select id, name, v from plain order by v desc",
         "select id, name, v from plain order by v desc, id, name");
    const std::string group = "select g, avg(v) from plain group by g";
    race("GROUP BY with AVG over " + count(n) + " rows", group, group);

    // Each database reopened, so that every page the scan needs is read from
    // the file again (and, here, checked as it comes in) within the budget.
    const std::string keyedScan = "select id, name from keyed where v > 500";
    if (wanted("keyed table scanned just after opening")) {
        std::vector<double> a, b;
        alternate(
            runs_,
            [&](bool isOurs) {
                if (isOurs) {
                    db_.close();
                    db_.open(ours_);
                    db_.store().setCachePages(size_t(budget_) * 1024 * 1024 / rt::db::kPageSize);
                    oursCache();
                } else {
                    sqlite_.close();
                    sqlite_.open(lite_);
                    settings();
                    liteCache();
                }
            },
            [&] { sink = bench::drain(db_, keyedScan); }, [&] { sink = sqlite_.drain(keyedScan); }, a, b);
        report("keyed table scanned just after opening", a, b, oursCache(), liteCache());
    }
}

bool Race::smallTransactions() {
    const std::string what = "1,000 commits of 10 rows, primary key";
    if (!wanted(what)) return true;
    std::printf("== many small transactions: every commit flushed, page cache of %d MB\n", budget_);
    gRace = "database.small_commits.";
    std::vector<double> a, b;
    auto insertInto = [](const std::function<void(const std::string&)>& run, const std::function<void()>& begin,
                         const std::function<void()>& commit) {
        for (int c = 0, id = 0; c < 1000; ++c) {
            begin();
            for (int i = 0; i < 10; ++i, ++id) run("insert into keyed (id, name, v, g) values (" + row(id, 3) + ")");
            commit();
        }
    };
    alternate(
        runs_,
        [&](bool isOurs) {
            freshFiles(isOurs);
            isOurs ? (void)oursCache() : (void)liteCache();
        },
        [&] { insertInto([&](const std::string& q) { db_.execute(q); }, [] {}, [&] { db_.commit(); }); },
        [&] {
            insertInto([&](const std::string& q) { sqlite_.exec(q); }, [&] { sqlite_.exec("BEGIN"); },
                       [&] { sqlite_.exec("COMMIT"); });
        },
        a, b);
    report(what, a, b, oursCache(), liteCache());
    race("the 10,000 rows read back", "select id, name, v, g from keyed", "select id, name, v, g from keyed");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string base = std::string(temp) + "dbbench_" + std::to_string(GetCurrentProcessId());
    std::printf("SQLite %s (sqlite3_libversion), page_size 8192 as ours, journal_mode DELETE, synchronous FULL,\n"
                "locking_mode EXCLUSIVE; ours: rollback journal, every commit flushed\n",
                SqliteSession::version().c_str());
    if (argc == 3) {
        Race(base, std::atoi(argv[1]), std::atoi(argv[2])).run();
    } else if (Race(base, 100000, 256).run()) {
        // The whole database in the cache; then a cache a fraction of the files; then small commits.
        Race(base, 1000000, 16).run();
        Race(base, 10000, 16).smallTransactions();
    }
    if (gDifferent) std::printf("FAILED: the engines gave different rows\n");
    return gDifferent ? 1 : 0;
}
