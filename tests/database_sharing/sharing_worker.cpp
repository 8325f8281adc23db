// A program of the sharing test; several run at once on one database file.
//
//   sharing_worker writer DATABASE LOG WORKER SEED MILLISECONDS
//       random transactions on the worker's own rows (pairs inserted, updated
//       and deleted together, long texts, now and then a new table), each
//       noted in LOG before and after its commit; a busy lock makes it roll
//       back and note "A". Started again after a kill, it first settles the
//       transaction the kill interrupted from the progress table.
//   sharing_worker reader DATABASE MILLISECONDS
//       reads table t over and over; exit code 1 (and the rows it saw on
//       standard output) when the pairs do not balance or a text is wrong.
//   sharing_worker holder DATABASE READY_EVENT GO_EVENT
//       opens a write transaction, sets READY, waits for GO, then commits.
// With DATABASE_SHARING_SERVER set, writers and readers reach the database
// server the mapping sends DATABASE to (shared_database.h).
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "database/database_engine.h"
#include "shared_database.h"
#include "sharing_model.h"

namespace {

using rt::db::DatabaseEngine;
using sharing::SharedDatabase;

// For DatabaseEngine a truthy execute result means failure. The last error is cleared first so
// that a code left by an earlier statement is not read as this statement's.
bool run(DatabaseEngine& db, const std::string& sql) {
    db.clearLastError();
    if (db.execute(sql)) return false;
    return db.lastErrorCode() == 0;
}

// Up to 20 attempts, 50 ms apart, so about one second. It works for both SharedDatabase and
// DatabaseEngine.
template <typename Db>
bool openWithRetry(Db& db, const char* path) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (db.open(path)) return true;
        Sleep(50);
    }
    return false;
}

// The last transaction number the worker's progress row holds, -1 when unreadable.
int progressOf(SharedDatabase& db, int worker) {
    sharing::Rows rows;
    // A failed select and a missing row for the worker both give -1.
    if (!db.select("select n from progress where w = " + std::to_string(worker), rows) || rows.empty()) return -1;
    return rows[0][0].integer;
}

// Appends lines to the writer's log.
struct Side {
    HANDLE file;
    // Each line is written and flushed before note returns, so a "P" line is in the file before
    // any statement it announces runs.
    void note(const std::string& line) {
        DWORD written;
        std::string l = line + "\n";
        WriteFile(file, l.data(), DWORD(l.size()), &written, nullptr);
        FlushFileBuffers(file);
    }
};

// Exit codes: 3 when the database cannot be opened, 4 when the log cannot be opened, 6 when
// progress stays unreadable, 7 on a failure that is not busy, 8 when a rollback fails, and 0 when
// the time runs out normally.
int writer(const char* path, const char* logPath, int worker, unsigned seed, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    SharedDatabase db;
    if (!openWithRetry(db, path)) return 3;
    Side side{CreateFileA(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
    // The log handle is opened for appending, so this run's notes follow those of earlier runs of
    // the same worker.
    if (side.file == INVALID_HANDLE_VALUE) return 4;
    // The model of this worker's rows and tables is rebuilt from every earlier run's acknowledged
    // transactions.
    sharing::Log log = sharing::readLog(logPath);
    sharing::Owned model = log.acknowledged;
    // A transaction left in flight by a kill is settled before any new work. A progress n equal to
    // its number means it committed. The outcome is noted as C or A, so the log closes it, and its
    // ops enter the model only if it committed.
    if (log.inFlight) {
        int landed = -1;
        // At most 50 reads, 100 ms apart.
        for (int attempt = 0; attempt < 50 && landed < 0; ++attempt) {
            landed = progressOf(db, worker);
            if (landed < 0) Sleep(100);
        }
        if (landed < 0) return 6;
        const bool done = landed == log.inFlight;
        side.note(std::string(done ? "C " : "A ") + std::to_string(log.inFlight));
        if (done)
            for (const auto& op : log.inFlightOps) sharing::apply(model, op);
    }
    // The generator's seed moves on with the log's last transaction, so a restarted writer does
    // not replay its earlier choices. For example, seed 5 after transaction 10 seeds 5 + 79190 =
    // 79195 rather than 5.
    std::mt19937 rng(seed + unsigned(log.lastTransaction) * 7919u);
    const int base = worker * 1000000;
    // New keys continue after the highest key the log records, and the first run starts at base +
    // 1. For worker 2 that is 2000001.
    int nextKey = log.highestKey > base ? log.highestKey + 1 : base + 1;
    int busy = 0, committed = 0;
    // Transaction numbers continue from the log. The clock is checked only between transactions.
    for (int t = log.lastTransaction + 1; GetTickCount() - start < milliseconds; ++t) {
        std::vector<std::string> ops, statements;
        // Each transaction holds one to three operations, built against after, a copy of model.
        // model is replaced only after a commit, so a rollback leaves it as it was.
        const int count = 1 + int(rng() % 3);
        sharing::Owned after = model;
        for (int i = 0; i < count; ++i) {
            // pick 0 to 3 creates a table and inserts into it. Below 60, or whenever fewer than 4
            // rows exist, a pair is inserted. 60 to 84 updates a pair and 85 to 99 deletes one.
            // The forced insert guarantees the modulo below never divides by zero.
            const unsigned pick = rng() % 100;
            if (pick < 4) {
                std::string name = "w" + std::to_string(worker) + "_" + std::to_string(t) + "_" + std::to_string(i);
                statements.push_back("create table " + name + " (a integer)");
                statements.push_back("insert into " + name + " (a) values (" + std::to_string(t) + ")");
                ops.push_back("T" + name);
            } else if (pick < 60 || after.rows.size() < 4) {
                // The two new keys are consecutive and x lies between 1 and 100000.
                const int a = nextKey++, b = nextKey++, x = 1 + int(rng() % 100000);
                // Row a gets x and names b as its mate, and row b gets -x and names a. Every pair
                // therefore sums to zero, which is what the reader checks.
                for (auto [k, v, mate] : {std::tuple{a, x, b}, std::tuple{b, -x, a}}) {
                    statements.push_back("insert into t (k, v, mate, body) values (" + std::to_string(k) + ", " +
                                         std::to_string(v) + ", " + std::to_string(mate) + ", '" +
                                         sharing::body(k, v) + "')");
                    // Op texts: "+k:v:mate" sets a row, "-k" removes one, and "Tname" adds a
                    // table. They form the P line that a restart or the test replays.
                    ops.push_back("+" + std::to_string(k) + ":" + std::to_string(v) + ":" + std::to_string(mate));
                    after.rows[k] = {v, mate};
                }
            } else {
                // A random row and its mate are both updated or both deleted, so pairs stay whole.
                auto it = after.rows.begin();
                std::advance(it, rng() % after.rows.size());
                const int a = it->first, b = it->second.mate;
                // An update keeps both mates and only changes v to y and -y, along with each row's
                // body.
                if (pick < 85) {
                    const int y = 1 + int(rng() % 100000);
                    for (auto [k, v] : {std::pair{a, y}, std::pair{b, -y}}) {
                        statements.push_back("update t set v = " + std::to_string(v) + ", body = '" +
                                             sharing::body(k, v) + "' where k = " + std::to_string(k));
                        // The mate is taken from after, so the "+" op records the whole row.
                        ops.push_back("+" + std::to_string(k) + ":" + std::to_string(v) + ":" +
                                      std::to_string(after.rows[k].mate));
                        after.rows[k].v = v;
                    }
                } else {
                    // Both rows of the pair are deleted together.
                    for (int k : {a, b}) {
                        statements.push_back("delete from t where k = " + std::to_string(k));
                        ops.push_back("-" + std::to_string(k));
                        after.rows.erase(k);
                    }
                }
            }
        }
        // The progress update rides in the same transaction, so its value tells a later reader
        // whether this transaction landed.
        statements.push_back("update progress set n = " + std::to_string(t) + " where w = " + std::to_string(worker));
        std::string line = "P " + std::to_string(t);
        for (const auto& op : ops) line += " " + op;
        // The intent is logged before any statement runs, so a kill after this point leaves a "P"
        // line without a "C" or an "A".
        side.note(line);
        bool ok = true;
        // Execution stops at the first failed statement, and commit is tried only if all of them
        // succeeded.
        for (const auto& s : statements)
            if (!(ok = db.execute(s))) break;
        if (ok) ok = db.commit();
        // A busy failure rolls back, notes "A", pauses 0 to 4 ms and moves on to the next
        // transaction number. Any other error prints, rolls back and ends the writer with 7.
        if (!ok) {
            const int code = db.lastErrorCode();
            if (code != rt::db::kErrBusy) {
                std::printf("worker %d: transaction %d failed: %d %s\n", worker, t, code, db.lastErrorMessage().c_str());
                db.rollback();
                return 7;
            }
            // Counts transactions given up as busy, for the final report.
            ++busy;
            if (!db.rollback()) return 8;
            side.note("A " + std::to_string(t));
            Sleep(rng() % 5);
            continue;
        }
        // A kill between the commit and this note leaves the transaction in flight, and the
        // progress row then shows that it landed.
        side.note("C " + std::to_string(t));
        model = std::move(after);
        ++committed;
    }
    std::printf("worker %d: %d committed, %d busy\n", worker, committed, busy);
    return 0;
}

// Exit codes: 3 when the database cannot be opened, 2 when a select fails for a reason other than
// busy, 1 when an inconsistent read is seen, and 0 when the time runs out.
int reader(const char* path, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    SharedDatabase db;
    if (!openWithRetry(db, path)) return 3;
    int reads = 0, busy = 0;
    std::mt19937 rng(GetCurrentProcessId());
    while (GetTickCount() - start < milliseconds) {
        // One read in four also fetches the bodies and checks each one against its key and v.
        const bool withBodies = rng() % 4 == 0;
        sharing::Rows read;
        const bool ok = db.select(withBodies ? "select k, v, mate, body from t" : "select k, v, mate from t", read);
        std::map<int, sharing::Row> rows;
        std::string wrongText;
        // The map is built before ok is checked. A failed read is then dropped by the continue
        // below, so only successful reads are judged.
        for (const auto& r : read) {
            rows[r[0].integer] = {r[1].integer, r[2].integer};
            if (withBodies && r[3].text != sharing::body(r[0].integer, r[1].integer)) wrongText = std::to_string(r[0].integer);
        }
        // A busy select is counted and retried.
        if (!ok) {
            if (db.lastErrorCode() != rt::db::kErrBusy) {
                std::printf("reader: select failed: %d %s\n", db.lastErrorCode(), db.lastErrorMessage().c_str());
                return 2;
            }
            ++busy;
            continue;
        }
        // Each row's mate must exist, hold the opposite v and name this row back. For example, row
        // 5 with v 7 and mate 6 needs row 6 with v -7 and mate 5.
        for (const auto& [k, row] : rows) {
            auto mate = rows.find(row.mate);
            if (mate == rows.end() || mate->second.v != -row.v || mate->second.mate != k) {
                std::printf("reader: row %d (v %d) has no balancing mate %d after %d reads\n", k, row.v, row.mate, reads);
                return 1;
            }
        }
        if (!wrongText.empty()) {
            std::printf("reader: row %s has a text that is not its own\n", wrongText.c_str());
            return 1;
        }
        ++reads;
    }
    std::printf("reader: %d consistent reads, %d busy\n", reads, busy);
    return 0;
}

// Inserts row 7500000 without committing, which holds the write lock, then signals ready. It waits
// up to 60 s for go and commits. Exit codes: 3 open, 4 insert, 5 events, 6 commit, and 0 on
// success.
int holder(const char* path, const char* readyName, const char* goName) {
    DatabaseEngine db;
    if (!openWithRetry(db, path)) return 3;
    if (!run(db, "insert into t (k, v, mate) values (7500000, 0, 7500000)")) return 4;
    // Each event is opened with only the right it is used for: ready is set, and go is waited on.
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, goName);
    if (!ready || !go) return 5;
    SetEvent(ready);
    WaitForSingleObject(go, 60000);
    return db.commit() ? 0 : 6;
}

}  // namespace

// Chooses the mode by its name and its exact argument count. Anything else prints the usage line
// and exits 2.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "writer" && argc == 7)
        return writer(argv[2], argv[3], std::atoi(argv[4]), unsigned(std::strtoul(argv[5], nullptr, 10)),
                      DWORD(std::strtoul(argv[6], nullptr, 10)));
    if (mode == "reader" && argc == 4) return reader(argv[2], DWORD(std::strtoul(argv[3], nullptr, 10)));
    if (mode == "holder" && argc == 5) return holder(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: sharing_worker writer|reader|holder ...\n");
    return 2;
}
