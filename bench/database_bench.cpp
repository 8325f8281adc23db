// Database engine speed against SQLite on the same machine in the same run,
// both on files in the temporary folder, both given SQL text statement by
// statement, and both given the same page-cache budget (our cache in pages of
// 8192 bytes, SQLite's cache_size in kilobytes). Printed as seconds for each
// and the ratio ours / SQLite (lower is better for us).
//
// Two races: a budget that holds the whole database, and a 16 MB budget
// against databases several times larger.
//   database_bench                   both races
//   database_bench ROWS BUDGET_MB    one race
// DATABASE_BENCH_RUNS=N takes the best of N runs of each query (lookups aside)
// instead of 3; DATABASE_BENCH_ONLY=WORD runs only the query lines holding WORD.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench_clock.h"
#include "database_drain.h"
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

void report(const std::string& what, double ours, double lite) {
    std::printf("%-48s ours %8.3f s  sqlite %8.3f s  ratio %6.2f\n", what.c_str(), ours, lite,
                lite > 0 ? ours / lite : 0.0);
}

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
    ~Race() { removeFiles(); }

    bool run();

private:
    void removeFiles() {
        for (const std::string& p : {ours_, ours_ + "-journal", lite_, lite_ + "-journal"}) DeleteFileA(p.c_str());
    }
    void insertRows();
    void queries();

    const std::string ours_, lite_;
    const int rows_;
    const int budget_;
    rt::db::DatabaseEngine db_;
    SqliteSession sqlite_;
};

bool Race::run() {
    removeFiles();
    if (!db_.create(ours_) || !sqlite_.open(lite_)) {
        std::printf("SKIPPED: %s\n", sqlite_.lastError().empty() ? "SQLite reference not available (npm fetch failed)"
                                                                 : sqlite_.lastError().c_str());
        return false;
    }
    db_.store().setCachePages(size_t(budget_) * 1024 * 1024 / rt::db::kPageSize);
    sqlite_.exec("PRAGMA cache_size = -" + std::to_string(budget_ * 1024));
    // Our engine takes its file locks once per 10 ms lease, not per statement;
    // SQLite is spared its lock calls altogether (under Wine each one is a
    // round trip to the server), which leaves it the harder opponent.
    // bench/database_sharing_bench races both with locks taken as when sharing.
    sqlite_.exec("PRAGMA locking_mode = EXCLUSIVE");
    std::printf("== page cache of %d MB for each engine, %s rows per table\n", budget_, count(rows_).c_str());
    insertRows();
    std::printf("   database files: ours %.1f MB, sqlite %.1f MB (%.1f and %.1f times the cache)\n",
                fileMegabytes(ours_), fileMegabytes(lite_), fileMegabytes(ours_) / budget_,
                fileMegabytes(lite_) / budget_);
    queries();
    db_.close();
    sqlite_.close();
    return true;
}

void Race::insertRows() {
    db_.execute("create table keyed (id integer, name varchar, v double, g integer, primary key (id))");
    db_.execute("create table plain (id integer, name varchar, v double, g integer)");
    db_.execute("create table groups (g integer, title varchar, primary key (g))");
    db_.commit();
    sqlite_.exec("create table keyed (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, v REAL, g INTEGER)");
    sqlite_.exec("create table plain (id INTEGER, name TEXT COLLATE NOCASE, v REAL, g INTEGER)");
    sqlite_.exec("create table groups (g INTEGER PRIMARY KEY, title TEXT COLLATE NOCASE)");

    const int n = rows_;
    for (const char* table : {"keyed", "plain"}) {
        std::string into = std::string("insert into ") + table + " (id, name, v, g) values (";
        // Keys in a scattered order, so the keyed tree splits everywhere.
        auto id = [n](int i) { return int((i * 48271LL) % n); };
        double a = bench::timed([&] {
            for (int i = 0; i < n; ++i) db_.execute(into + row(id(i), 1) + ")");
            db_.commit();
        });
        double b = bench::timed([&] {
            sqlite_.exec("BEGIN");
            for (int i = 0; i < n; ++i) sqlite_.exec(into + row(id(i), 1) + ")");
            sqlite_.exec("COMMIT");
        });
        report("insert " + count(n) + (table[0] == 'k' ? " rows, primary key, 1 transaction" : " rows, no key, 1 transaction"),
               a, b);
    }
    for (int g = 0; g < 50; ++g) {
        std::string sql = "insert into groups (g, title) values (" + std::to_string(g) + ", 'group" + std::to_string(g) + "')";
        db_.execute(sql);
        sqlite_.exec(sql);
    }
    db_.commit();
}

// Queries take the best of three runs each (or of DATABASE_BENCH_RUNS; lookups
// of nine), the least disturbed by the rest of the machine.
int queryRuns() {
    const char* runs = std::getenv("DATABASE_BENCH_RUNS");
    const int n = runs ? std::atoi(runs) : 0;
    return n > 0 ? n : 3;
}

void Race::queries() {
    const int n = rows_;
    const int runs = queryRuns();
    auto lookup = [n](int i) { return "select name, v from keyed where id = " + std::to_string(int((i * 7907LL) % n)); };
    // Lookups are short: more tries, alternating, so both meet the same moments of the machine.
    if (wanted("10,000 lookups by primary key")) {
        double oursBest = 1e9, liteBest = 1e9;
        for (int round = 0; round < 9; ++round) {
            oursBest = std::min(oursBest, bench::timed([&] { for (int i = 0; i < 10000; ++i) sink = bench::drain(db_, lookup(i)); }));
            liteBest = std::min(liteBest, bench::timed([&] { for (int i = 0; i < 10000; ++i) sink = sqlite_.drain(lookup(i)); }));
        }
        report("10,000 lookups by primary key", oursBest, liteBest);
    }

    auto both = [&, runs](const std::string& what, const std::string& ours, const std::string& lite) {
        if (!wanted(what)) return;
        report(what, bench::bestOf(runs, [&] { sink = bench::drain(db_, ours); }),
               bench::bestOf(runs, [&] { sink = sqlite_.drain(lite); }));
    };
    const std::string scan = "select id, name from plain where v > 500 and g < 10";
    both("filtered full scan of " + count(n) + " rows", scan, scan);
    const std::string join = "select k.id, t.title from keyed k, groups t where k.g = t.g and k.v < 100";
    both("two-table join (" + count(n) + " x 50, filtered)", join, join);
    // SQLite is asked for our tie-break (all columns after the key) too.
    both("ORDER BY over " + count(n) + " rows", "select id, name, v from plain order by v desc",
         "select id, name, v from plain order by v desc, id, name");
    const std::string group = "select g, avg(v) from plain group by g";
    both("GROUP BY with AVG over " + count(n) + " rows", group, group);

    // Each database reopened, so that every page the scan needs is read from
    // the file again (and, here, checked as it comes in) within the budget.
    const std::string keyedScan = "select id, name from keyed where v > 500";
    report("keyed table scanned just after opening",
           bench::bestOf(3, [&] {
               db_.close();
               db_.open(ours_);
               db_.store().setCachePages(size_t(budget_) * 1024 * 1024 / rt::db::kPageSize);
               sink = bench::drain(db_, keyedScan);
           }),
           bench::bestOf(3, [&] {
               sqlite_.close();
               sqlite_.open(lite_);
               sqlite_.exec("PRAGMA cache_size = -" + std::to_string(budget_ * 1024));
               sqlite_.exec("PRAGMA locking_mode = EXCLUSIVE");
               sink = sqlite_.drain(keyedScan);
           }));
}

}  // namespace

int main(int argc, char** argv) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string base = std::string(temp) + "dbbench_" + std::to_string(GetCurrentProcessId());
    if (argc == 3) {
        Race(base, std::atoi(argv[1]), std::atoi(argv[2])).run();
        return 0;
    }
    // The whole database in the cache; then a cache a fraction of the files.
    if (Race(base, 100000, 256).run()) Race(base, 1000000, 16).run();
    return 0;
}
