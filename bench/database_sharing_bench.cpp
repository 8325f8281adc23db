// Several programs on one database file, ours against SQLite in the same run
// (rollback journal, synchronous FULL, the same busy time-out of 5 s: both
// flush the file at every commit and both let programs share it):
//   - commits per second with 1, 2, 4 and 8 writing programs, each committing
//     transactions of two inserts as fast as it can;
//   - a reader's keyed lookup alone, and while a writer commits;
// and, in one program, what the locking costs ours against the same engine
// told to take no locks (the engine as it was before files were shared):
// bulk insert, keyed lookups, and 1,000 commits of 10 rows, 9 runs each.
//
//   database_sharing_bench [SECONDS]   (each multi-program line runs SECONDS, default 3)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "database/database_engine.h"
#include "database/file_locks.h"
#include "sqlite_session.h"

namespace {

// Every file of a run sits in the temp folder under one prefix; the children get the database path
// as an argument and write their output to files named here too.
std::string scratch(const std::string& name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "dbsharebench_" + name;
}

// Also deletes the rollback journal, so a journal left by an earlier run cannot be found beside a
// freshly created file.
void remove(const std::string& path) {
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
}

// One engine behind the few calls the programs make.
class Engine {
public:
    // The choice holds for the object's life; both engines are members but only the chosen one is
    // ever opened.
    explicit Engine(bool sqlite) : sqlite_(sqlite) {}
    bool open(const std::string& path) {
        if (!sqlite_) return ours_.open(path);
        return lite_.open(path) && lite_.exec("PRAGMA busy_timeout = 5000") && lite_.exec("PRAGMA synchronous = FULL");
    }
    bool create(const std::string& path) {
        remove(path);
        if (sqlite_) {
            return open(path) && lite_.exec("create table t (k integer primary key, v integer, note varchar)");
        }
        // Ours needs a commit for the new table to be durable; SQLite's create runs in autocommit.
        return ours_.create(path) && run("create table t (k integer, v integer, note varchar, primary key (k))") &&
               commit();
    }
    bool run(const std::string& sql) {
        if (sqlite_) return lite_.exec(sql);
        // Clearing first keeps an error from an earlier statement from failing this one. Success
        // means execute returned false and no error code was recorded.
        ours_.clearLastError();
        return !ours_.execute(sql) && ours_.lastErrorCode() == 0;
    }
    // For ours nothing is sent and it returns true; its pending work ends only at commit or
    // rollback.
    bool begin() { return !sqlite_ || lite_.exec("begin"); }
    bool commit() {
        if (sqlite_) return lite_.exec("commit");
        ours_.clearLastError();
        return ours_.commit();
    }
    void rollback() {
        if (sqlite_) lite_.exec("rollback");
        else ours_.rollback();
    }
    // Rows the query gave, -1 when it failed.
    long query(const std::string& sql) {
        if (sqlite_) {
            bool ok = false;
            size_t n = lite_.query(sql, &ok).size();
            return ok ? long(n) : -1;
        }
        // Rows are only stepped, not fetched column by column. A null cursor, or an error code
        // left after the walk (a busy file, say), gives -1 even if some rows came.
        rt::db::SqlError e;
        auto c = ours_.select(sql, &e);
        long n = 0;
        while (c && c->next()) ++n;
        return c && ours_.lastErrorCode() == 0 ? n : -1;
    }

private:
    bool sqlite_;
    rt::db::DatabaseEngine ours_;
    SqliteSession lite_;
};

// ---- the programs ----

int writerProgram(const std::string& path, bool sqlite, int id, double seconds) {
    Engine db(sqlite);
    if (!db.open(path)) return 3;
    long commits = 0, busy = 0;
    // Writer 0 starts at key 1,000,000 and writer 1 at 11,000,000, so writers never collide with
    // each other or with the 20,000 prepared keys. Keys are advanced even when an insert fails, so
    // a retry never reuses a rolled-back key.
    int key = 1000000 + id * 10000000;
    const double end = bench::seconds() + seconds;
    while (bench::seconds() < end) {
        bool ok = db.begin();
        for (int i = 0; ok && i < 2; ++i, ++key)
            ok = db.run("insert into t (k, v, note) values (" + std::to_string(key) + ", " + std::to_string(key % 97) +
                        ", 'written by a writer')");
        // A failed insert or commit counts as busy and is rolled back, so the next loop starts
        // with no half transaction.
        if (ok && db.commit()) {
            ++commits;
        } else {
            ++busy;
            db.rollback();
        }
    }
    // These two numbers go to the output file that collect reads; an early return of 3 prints
    // nothing, so collect gives 0 and 0.
    std::printf("%ld %ld\n", commits, busy);
    return 0;
}

int readerProgram(const std::string& path, bool sqlite, double seconds) {
    Engine db(sqlite);
    if (!db.open(path)) return 3;
    std::vector<double> times;
    const double end = bench::seconds() + seconds;
    for (int i = 0; bench::seconds() < end; ++i) {
        double t = bench::seconds();
        // Keys stay in 1..20,000, the rows prepare wrote; i = 3 gives 1 + 23,757 % 20,000 = 3,758.
        long n = db.query("select v from t where k = " + std::to_string(1 + (i * 7919) % 20000));
        if (n < 0) continue;  // busy: not a lookup
        times.push_back(bench::seconds() - t);
    }
    std::sort(times.begin(), times.end());
    // The median is the element at size/2, the upper middle for an even count; time is in seconds.
    std::printf("%zu %.9f\n", times.size(), times.empty() ? 0.0 : times[times.size() / 2]);
    return 0;
}

// ---- the driver ----

struct Program {
    PROCESS_INFORMATION pi = {};
    HANDLE out = nullptr;
    std::string outPath;
};

// Reruns this same executable with arguments whose first word selects a child mode in main; its
// stdout and stderr go to outPath.
Program launch(const std::string& arguments, const std::string& outPath) {
    Program p;
    p.outPath = outPath;
    DeleteFileA(outPath.c_str());
    // The handle must be inheritable, and CreateProcessA is passed TRUE, for the child to write
    // through it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    p.out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = p.out;
    // The executable path is quoted so a folder name with spaces stays one argument.
    std::string line = "\"" + std::string(self) + "\" " + arguments;
    CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &p.pi);
    return p;
}

// Waits for the program; its two numbers.
std::pair<double, double> collect(Program& p) {
    // Waits with no time-out; handles are closed before reading so the file is complete. Output
    // that is not two numbers gives 0 and 0.
    WaitForSingleObject(p.pi.hProcess, INFINITE);
    CloseHandle(p.pi.hProcess);
    CloseHandle(p.pi.hThread);
    CloseHandle(p.out);
    double a = 0, b = 0;
    if (FILE* f = std::fopen(p.outPath.c_str(), "rb")) {
        if (std::fscanf(f, "%lf %lf", &a, &b) != 2) a = b = 0;
        std::fclose(f);
    }
    DeleteFileA(p.outPath.c_str());
    return {a, b};
}

// A database of 20,000 rows for the lookups.
bool prepare(const std::string& path, bool sqlite) {
    Engine db(sqlite);
    // All 20,000 inserts go in one transaction; the first failure abandons the file.
    if (!db.create(path) || !db.begin()) return false;
    for (int k = 1; k <= 20000; ++k)
        if (!db.run("insert into t (k, v, note) values (" + std::to_string(k) + ", " + std::to_string(k % 97) +
                    ", 'a row to look up')"))
            return false;
    return db.commit();
}

// The child's main compares this word with "sqlite"; any other word means ours.
std::string engineWord(bool sqlite) { return sqlite ? "sqlite" : "ours"; }

// Commits per second of n writers together, and how many commits met a busy lock.
std::pair<double, double> writers(bool sqlite, int n, double seconds) {
    const std::string path = scratch("writers.db");
    if (!prepare(path, sqlite)) return {0, 0};
    std::vector<Program> programs;
    // All n programs are launched before any is collected, so they run at the same time on one
    // file.
    for (int i = 0; i < n; ++i)
        programs.push_back(launch("writer \"" + path + "\" " + engineWord(sqlite) + " " + std::to_string(i) + " " +
                                      std::to_string(seconds),
                                  scratch("writer" + std::to_string(i) + ".out")));
    double commits = 0, busy = 0;
    for (auto& p : programs) {
        auto [c, b] = collect(p);
        commits += c;
        busy += b;
    }
    remove(path);
    // The rate divides by the requested seconds, not measured time: three writers with 3,000,
    // 2,500 and 2,000 commits in 3 s give 2,500 per second.
    return {commits / seconds, busy};
}

// The median keyed lookup of a reader program, alone or beside one writer.
double lookup(bool sqlite, bool withWriter, double seconds) {
    const std::string path = scratch("lookups.db");
    if (!prepare(path, sqlite)) return 0;
    Program writer;
    // The writer is launched first so it is already committing when the reader starts; it uses id
    // 1, keys from 11,000,000.
    if (withWriter)
        writer = launch("writer \"" + path + "\" " + engineWord(sqlite) + " 1 " + std::to_string(seconds),
                        scratch("lookupwriter.out"));
    Program reader = launch("reader \"" + path + "\" " + engineWord(sqlite) + " " + std::to_string(seconds),
                            scratch("reader.out"));
    double median = collect(reader).second;
    // The writer's numbers are unused, but collecting it waits for it and closes its handles
    // before the file is removed.
    if (withWriter) collect(writer);
    remove(path);
    return median;
}

// One program alone: the engine with its locks against the same engine without.
void lockingCost() {
    struct Line {
        const char* what;
        void (*body)(Engine&);
    };
    // Captureless lambdas, so each converts to the plain function pointer in Line.
    const Line lines[] = {
        {"insert 100,000 rows, one transaction",
         [](Engine& db) {
             for (int k = 1; k <= 100000; ++k)
                 db.run("insert into t (k, v, note) values (" + std::to_string(k) + ", 1, 'bulk')");
             db.commit();
         }},
        {"100,000 keyed lookups",
         [](Engine& db) {
             for (int k = 1; k <= 100000; ++k) db.query("select v from t where k = " + std::to_string(1 + (k * 7919) % 20000));
         }},
        {"1,000 commits of 10 rows",
         [](Engine& db) {
             for (int c = 0, k = 100000; c < 1000; ++c) {
                 for (int i = 0; i < 10; ++i, ++k)
                     db.run("insert into t (k, v, note) values (" + std::to_string(k) + ", 2, 'small')");
                 db.commit();
             }
         }},
    };
    std::printf("\nOne program alone: locked against the same engine taking no locks (9 runs each, ABAB;\n"
                "median, and minimum in brackets)\n");
    const std::string path = scratch("alone.db");
    for (const Line& line : lines) {
        std::vector<double> locked, unlocked;
        // 18 runs alternate, even ones with locks, giving 9 of each; alternating spreads any drift
        // in machine speed over both sides.
        for (int run = 0; run < 18; ++run) {
            const bool withLocks = run % 2 == 0;
            // Set before the file is prepared, so setup and timed work run in the same mode.
            rt::db::FileLocks::grantWithoutLocking(!withLocks);
            // Only the lookup line needs the 20,000 prepared rows; the others start from an empty
            // table, and the commits line uses keys from 100,000.
            const bool needsRows = std::string(line.what).find("lookups") != std::string::npos;
            if (needsRows ? !prepare(path, false) : !Engine(false).create(path)) {
                std::printf("  %s: cannot prepare the database\n", line.what);
                return;
            }
            Engine db(false);
            db.open(path);
            (withLocks ? locked : unlocked).push_back(bench::timed([&] { line.body(db); }));
        }
        // Restores locking so nothing after this line runs without locks.
        rt::db::FileLocks::grantWithoutLocking(false);
        std::sort(locked.begin(), locked.end());
        std::sort(unlocked.begin(), unlocked.end());
        // With 9 runs each, index 4 is the true median.
        const double a = locked[locked.size() / 2], b = unlocked[unlocked.size() / 2];
        // A ratio above 1 means the locks cost time; the bracketed ratio compares the two
        // minimums.
        std::printf("  %-38s locked %7.3f s (%.3f)  without locks %7.3f s (%.3f)  ratio %5.2f (%.2f)\n", line.what, a,
                    locked.front(), b, unlocked.front(), b > 0 ? a / b : 0, unlocked.front() > 0 ? locked.front() / unlocked.front() : 0);
        bench::printRatio(std::string("sharing.locked_vs_unlocked.") + line.what, b > 0 ? a / b : 0, "-");
    }
    remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    // A writer child is "writer PATH ENGINE ID SECONDS", a reader "reader PATH ENGINE SECONDS";
    // any other command line is the driver.
    if (argc == 6 && std::string(argv[1]) == "writer")
        return writerProgram(argv[2], std::string(argv[3]) == "sqlite", std::atoi(argv[4]), std::atof(argv[5]));
    if (argc == 5 && std::string(argv[1]) == "reader")
        return readerProgram(argv[2], std::string(argv[3]) == "sqlite", std::atof(argv[4]));
    // Without an argument each multi-program line runs 3 seconds.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
#ifdef HAVE_SQLITE_REFERENCE
    const bool haveSqlite = true;
#else
    const bool haveSqlite = false;
    std::printf("SQLite reference not built: its columns are empty\n");
#endif
    std::printf("Programs sharing one file; SQLite: journal_mode DELETE, synchronous FULL, busy_timeout 5000\n");
    std::printf("%-34s %12s %12s %8s\n", "writing programs", "ours/s", "sqlite/s", "ratio");
    for (int n : {1, 2, 4, 8}) {
        auto [ours, oursBusy] = writers(false, n, seconds);
        // Without SQLite its figures stay 0, and every ratio against it prints as 0.
        auto [lite, liteBusy] = haveSqlite ? writers(true, n, seconds) : std::pair<double, double>{0, 0};
        std::printf("%-34s %12.1f %12.1f %8.2f   (busy commits: ours %.0f, sqlite %.0f)\n",
                    (std::to_string(n) + " writer" + (n > 1 ? "s, commits per second" : ", commits per second")).c_str(),
                    ours, lite, lite > 0 ? ours / lite : 0.0, oursBusy, liteBusy);
        // Commits per second: higher is better for us.
        bench::printRatio("sharing.commits_" + std::to_string(n) + "_writers_vs_sqlite", lite > 0 ? ours / lite : 0.0, "-");
    }
    std::printf("%-34s %12s %12s %8s\n", "median keyed lookup", "ours ms", "sqlite ms", "ratio");
    for (bool withWriter : {false, true}) {
        double ours = lookup(false, withWriter, seconds);
        double lite = haveSqlite ? lookup(true, withWriter, seconds) : 0;
        // Lookup times come back in seconds and are shown in milliseconds.
        std::printf("%-34s %12.4f %12.4f %8.2f\n", withWriter ? "  while a writer commits" : "  alone", ours * 1e3,
                    lite * 1e3, lite > 0 ? ours / lite : 0.0);
        // Here the ratio is of times, ours over SQLite, so lower is better, unlike the commit
        // lines.
        bench::printRatio(withWriter ? "sharing.lookup_beside_writer_vs_sqlite" : "sharing.lookup_alone_vs_sqlite",
                          lite > 0 ? ours / lite : 0.0, "-");
    }
    std::printf("(commits: ratio ours/sqlite, higher is better; lookups: ratio of times, lower is better)\n");
    lockingCost();
    return 0;
}
