// dbtool against SQLite on the same rows in the same run: `dbtool dump` and
// `dbtool copy --to sqlite:` of a table of 1,000,000 rows (run as the program
// a user runs, the dump's output to a file), each against SQLite's own export
// of the same table through its C API: the rows stepped and written as INSERT
// lines to a file, as its shell's .dump writes them. Each runs 3 times,
// alternating; medians and the ratio ours / SQLite (target 1.5). SQLite
// copying the table into another file itself (CREATE TABLE ... AS SELECT)
// is printed too, for scale.
//
//   dbtool_bench [ROWS]   (default 1,000,000)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "database/database_engine.h"
#include "sqlite_session.h"

namespace {

std::string besideMe(const char* name) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    s = s.substr(0, s.find_last_of('\\'));             // build\bench
    return s.substr(0, s.find_last_of('\\') + 1) + name;  // build\NAME
}

std::string scratch(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "dbtoolbench_" + name;
}

void remove(const std::string& path) {
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
}

std::string row(int id) {
    return std::to_string(id) + ", 'name" + std::to_string((id * 7919) % 100000) + "', " + std::to_string((id * 31) % 1000) +
           "." + std::to_string(id % 100) + ", " + std::to_string(id % 50);
}

// Runs dbtool with its standard output going to a file; its exit code.
DWORD runTool(const std::string& arguments, const std::string& outputPath) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outputPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    std::string line = "\"" + besideMe("dbtool.exe") + "\" " + arguments;
    DWORD code = 99;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(out);
    return code;
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}

void report(const char* what, const char* name, const std::vector<double>& ours, const std::vector<double>& lite) {
    double a = median(ours), b = median(lite);
    std::printf("%-46s ours %7.2f s  sqlite %7.2f s  ratio %5.2f (target 1.5)\n", what, a, b, b > 0 ? a / b : 0.0);
    bench::printRatio(std::string("dbtool.") + name + "_vs_sqlite", b > 0 ? a / b : 0.0, "<=1.5");
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string ours = scratch("ours.db"), lite = scratch("lite.sqlite"), dump = scratch("dump.sql"),
                      copy = scratch("copy.sqlite"), liteCopy = scratch("litecopy.sqlite");
    for (const auto& p : {ours, lite, copy, liteCopy}) remove(p);
    SqliteSession sqlite;
    if (!sqlite.open(lite)) {
        std::printf("SKIPPED: SQLite reference not available\n");
        return 0;
    }
    std::printf("SQLite %s; %d rows (integer key, text, double, integer) in each engine\n",
                SqliteSession::version().c_str(), rows);
    {
        rt::db::DatabaseEngine db;
        db.create(ours);
        db.execute("create table t (id integer, name varchar, v double, g integer, primary key (id))");
        sqlite.exec("PRAGMA page_size = 8192");
        sqlite.exec("create table t (id INTEGER PRIMARY KEY, name TEXT, v REAL, g INTEGER)");
        sqlite.exec("BEGIN");
        for (int i = 0; i < rows; ++i) {
            const std::string sql = "insert into t (id, name, v, g) values (" + row(i) + ")";
            db.execute(sql);
            sqlite.exec(sql);
        }
        db.commit();
        sqlite.exec("COMMIT");
    }
    std::vector<double> oursDump, liteDump, oursCopy, liteCopyTimes;
    bool failed = false;
    for (int run = 0; run < 3; ++run) {
        const bool oursFirst = run % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == oursFirst) {
                oursDump.push_back(bench::timed([&] { failed |= runTool("dump \"" + ours + "\"", dump) != 0; }));
            } else {
                liteDump.push_back(bench::timed([&] {
                    std::FILE* f = std::fopen(dump.c_str(), "wb");
                    std::fputs("BEGIN TRANSACTION;\nCREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, v REAL, g INTEGER);\n", f);
                    failed |= sqlite.dumpRows("t", f) != size_t(rows);
                    std::fputs("COMMIT;\n", f);
                    std::fclose(f);
                }));
            }
        }
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == oursFirst) {
                remove(copy);
                oursCopy.push_back(bench::timed(
                    [&] { failed |= runTool("copy \"" + ours + "\" --to \"sqlite:" + copy + "\"", scratch("copy.out")) != 0; }));
            } else {
                remove(liteCopy);
                liteCopyTimes.push_back(bench::timed([&] {
                    failed |= !sqlite.exec("ATTACH '" + liteCopy + "' AS c") ||
                              !sqlite.exec("CREATE TABLE c.t AS SELECT * FROM main.t") || !sqlite.exec("DETACH c");
                }));
            }
        }
    }
    report("dump of the table as SQL text", "dump", oursDump, liteDump);
    report("copy of the table into a new SQLite file", "copy", oursCopy, liteDump);
    std::printf("%-46s        sqlite %7.2f s\n", "  (SQLite's own CREATE TABLE AS SELECT copy)", median(liteCopyTimes));
    sqlite.close();
    for (const auto& p : {ours, lite, copy, liteCopy, dump, scratch("copy.out")}) remove(p);
    if (failed) std::printf("FAILED: a dump or copy did not complete\n");
    return failed ? 1 : 0;
}
