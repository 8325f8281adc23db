// What the sharing test's programs agree on: the tables, the rows each writer
// owns, the long text a row carries, and the log in which a writer notes each
// transaction before its commit ("P n ops") and after it ("C n"), or that it
// did not land ("A n").
//
// Every transaction keeps the rows of table t in balanced pairs (values x and
// -x, each row naming its mate), so the sum of v over t is 0 in every
// committed state: a reader that sees another sum saw half a commit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sharing {

constexpr int kMaxWorkers = 8;
inline const char* kCreateRows = "create table t (k integer, v integer, mate integer, body long varchar, primary key (k))";
inline const char* kCreateProgress = "create table progress (w integer, n integer, primary key (w))";

// A row's long text: its length and letters follow from its key and value,
// long enough now and then to take several long-value chunks.
inline std::string body(int k, int v) {
    unsigned seed = unsigned(k) * 2654435761u ^ unsigned(v) * 40503u;
    size_t length = 20 + seed % 400;
    if (seed % 7 == 0) length += 9000 + seed % 4000;
    std::string s(length, 'a');
    for (size_t i = 0; i < length; ++i) s[i] = char('a' + (seed + i * 31) % 26);
    return s;
}

struct Row {
    int v = 0;
    int mate = 0;
};

// One writer's acknowledged state: its rows and the tables it made.
struct Owned {
    std::map<int, Row> rows;
    std::set<std::string> tables;
};

// One change of a transaction, as logged: "+k:v:mate", "-k" or "Tname".
inline void apply(Owned& o, const std::string& op) {
    if (op.empty()) return;
    if (op[0] == '+') {
        int k = 0, v = 0, mate = 0;
        std::sscanf(op.c_str() + 1, "%d:%d:%d", &k, &v, &mate);
        o.rows[k] = Row{v, mate};
    } else if (op[0] == '-') {
        o.rows.erase(std::atoi(op.c_str() + 1));
    } else if (op[0] == 'T') {
        o.tables.insert(op.substr(1));
    }
}

// A writer's log read back.
struct Log {
    Owned acknowledged;              // every transaction marked C, in order
    int inFlight = 0;                // a P with no C or A after it (0: none)
    std::vector<std::string> inFlightOps;
    int lastTransaction = 0;
    int highestKey = 0;              // every key the log names, landed or not
};

inline Log readLog(const std::string& path) {
    Log log;
    std::map<int, std::vector<std::string>> pending;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return log;
    char line[65536];
    while (std::fgets(line, sizeof line, f)) {
        std::istringstream in(line);
        char kind = 0;
        int n = 0;
        if (!(in >> kind >> n)) continue;
        if (n > log.lastTransaction) log.lastTransaction = n;
        if (kind == 'P') {
            std::vector<std::string> ops;
            for (std::string op; in >> op;) {
                ops.push_back(op);
                if (op[0] == '+' || op[0] == '-') {
                    int k = std::atoi(op.c_str() + 1);
                    if (k > log.highestKey) log.highestKey = k;
                }
            }
            pending[n] = ops;
        } else if (kind == 'C') {
            for (const auto& op : pending[n]) apply(log.acknowledged, op);
            pending.erase(n);
        } else if (kind == 'A') {
            pending.erase(n);
        }
    }
    std::fclose(f);
    // A line cut by a kill is not a transaction: only the last P can be open.
    if (!pending.empty()) {
        log.inFlight = pending.rbegin()->first;
        log.inFlightOps = pending.rbegin()->second;
    }
    return log;
}

}  // namespace sharing
