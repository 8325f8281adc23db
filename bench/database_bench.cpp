// Database engine speed against SQLite on the same machine in the same run,
// both on files in the temporary folder and both given SQL text. Printed as
// seconds for each and the ratio ours / SQLite (lower is better for us).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "database/database_engine.h"
#include "database/text_values.h"
#include "sqlite_session.h"

namespace {

double seconds() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) / double(f.QuadPart);
}

double timed(const std::function<void()>& f) {
    double start = seconds();
    f();
    return seconds() - start;
}

volatile size_t sink;

// Every row of a query read to the end, every column fetched.
size_t drainOurs(rt::db::DatabaseEngine& db, const std::string& sql) {
    rt::db::SqlError e;
    auto c = db.select(sql, &e);
    size_t n = 0;
    while (c && c->next()) {
        for (int i = 0; i < c->columnCount(); ++i) {
            rt::db::Value v;
            c->columnValue(i, v);
        }
        ++n;
    }
    return n;
}

void report(const char* what, double ours, double lite) {
    std::printf("%-46s ours %8.3f s  sqlite %8.3f s  ratio %6.2f\n", what, ours, lite, lite > 0 ? ours / lite : 0.0);
}

std::string row(int id, int salt) {
    return std::to_string(id) + ", 'name" + std::to_string((id * 7919 + salt) % 100000) + "', " +
           std::to_string((id * 31) % 1000) + "." + std::to_string(id % 100) + ", " + std::to_string(id % 50);
}

}  // namespace

int main() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string base = std::string(temp) + "dbbench_" + std::to_string(GetCurrentProcessId());
    for (const char* s : {".db", ".db-journal", ".lite", ".lite-journal"}) DeleteFileA((base + s).c_str());

    rt::db::DatabaseEngine ours;
    SqliteSession lite;
    if (!ours.create(base + ".db") || !lite.open(base + ".lite")) {
        std::printf("SKIPPED: %s\n", lite.lastError().empty() ? "SQLite reference not available (npm fetch failed)"
                                                               : lite.lastError().c_str());
        return 0;
    }
    // Our engine takes no file locks; spare SQLite the lock calls per statement too
    // (under Wine each one is a round trip to the server).
    lite.exec("PRAGMA locking_mode = EXCLUSIVE");
    const int kRows = 100000;
    ours.execute("create table keyed (id integer, name varchar, v double, g integer, primary key (id))");
    ours.execute("create table plain (id integer, name varchar, v double, g integer)");
    ours.execute("create table groups (g integer, title varchar, primary key (g))");
    ours.commit();
    lite.exec("create table keyed (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, v REAL, g INTEGER)");
    lite.exec("create table plain (id INTEGER, name TEXT COLLATE NOCASE, v REAL, g INTEGER)");
    lite.exec("create table groups (g INTEGER PRIMARY KEY, title TEXT COLLATE NOCASE)");

    for (const char* table : {"keyed", "plain"}) {
        std::string into = std::string("insert into ") + table + " (id, name, v, g) values (";
        // Keys in a scattered order, so the keyed tree splits everywhere.
        double a = timed([&] {
            for (int i = 0; i < kRows; ++i) ours.execute(into + row(int((i * 48271LL) % kRows), 1) + ")");
            ours.commit();
        });
        double b = timed([&] {
            lite.exec("BEGIN");
            for (int i = 0; i < kRows; ++i) lite.exec(into + row(int((i * 48271LL) % kRows), 1) + ")");
            lite.exec("COMMIT");
        });
        report(table[0] == 'k' ? "insert 100,000 rows, primary key, 1 transaction" : "insert 100,000 rows, no key, 1 transaction", a, b);
    }
    for (int g = 0; g < 50; ++g) {
        std::string sql = "insert into groups (g, title) values (" + std::to_string(g) + ", 'group" + std::to_string(g) + "')";
        ours.execute(sql);
        lite.exec(sql);
    }
    ours.commit();

    auto lookup = [](int i) { return "select name, v from keyed where id = " + std::to_string((i * 7907) % kRows); };
    report("10,000 lookups by primary key",
           timed([&] { for (int i = 0; i < 10000; ++i) sink = drainOurs(ours, lookup(i)); }),
           timed([&] { for (int i = 0; i < 10000; ++i) sink = lite.query(lookup(i)).size(); }));

    const std::string scan = "select id, name from plain where v > 500 and g < 10";
    report("filtered full scan of 100,000 rows", timed([&] { sink = drainOurs(ours, scan); }),
           timed([&] { sink = lite.query(scan).size(); }));

    const std::string join = "select k.id, t.title from keyed k, groups t where k.g = t.g and k.v < 100";
    report("two-table join (100,000 x 50, filtered)", timed([&] { sink = drainOurs(ours, join); }),
           timed([&] { sink = lite.query(join).size(); }));

    const std::string order = "select id, name, v from plain order by v desc";
    const std::string orderLite = "select id, name, v from plain order by v desc, id, name";  // our tie-break
    report("ORDER BY over 100,000 rows", timed([&] { sink = drainOurs(ours, order); }),
           timed([&] { sink = lite.query(orderLite).size(); }));

    const std::string group = "select g, avg(v) from plain group by g";
    report("GROUP BY with AVG over 100,000 rows", timed([&] { sink = drainOurs(ours, group); }),
           timed([&] { sink = lite.query(group).size(); }));

    ours.close();
    lite.close();
    for (const char* s : {".db", ".db-journal", ".lite", ".lite-journal"}) DeleteFileA((base + s).c_str());
    return 0;
}
