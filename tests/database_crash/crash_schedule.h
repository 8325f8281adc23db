// The seeded work of the crash test, shared by the worker that does it and the
// driver that checks it: transaction t's statements and its ending depend only
// on (seed, t), and the model replays their effect on a map.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace crash {

struct Row {
    std::string payload;
    std::string big;  // long varchar, empty when NULL
    bool operator==(const Row&) const = default;
};
// The committed state: the rows of t and the columns added to it.
struct Model {
    std::map<int, Row> rows;
    std::set<std::string> added;
    bool operator==(const Model&) const = default;
};
// ALTER TABLE stops adding where a table reaches its 256 columns.
constexpr size_t kMaxAdded = 256 - 3;

struct Operation {
    // Sort reads the table ordered by payload: the sort's temporary runs.
    enum Kind { Insert, Update, Delete, Alter, Sort } kind;
    int id;
    std::string payload, big;
};

struct Transaction {
    std::vector<Operation> operations;
    bool rollback;
};

inline const char* kCreateTable =
    "create table t (id integer, payload varchar, big long varchar, primary key (id))";

inline std::string text(std::mt19937& rng, size_t length) {
    std::string s(length, 'a');
    for (auto& c : s) c = char('a' + rng() % 26);
    return s;
}

inline Transaction transaction(uint32_t seed, uint32_t t) {
    std::mt19937 rng(seed * 2654435761u + t);
    Transaction x;
    int n = 1 + int(rng() % 12);
    for (int i = 0; i < n; ++i) {
        Operation op;
        uint32_t k = rng() % 10;
        op.kind = k < 5 ? Operation::Insert : k < 8 ? Operation::Update : Operation::Delete;
        op.id = int(rng() % 300);
        op.payload = text(rng, 1 + rng() % 1500);
        if (rng() % 10 == 0) op.big = text(rng, 4000 + rng() % 9000);
        x.operations.push_back(std::move(op));
    }
    if (rng() % 12 == 0) x.operations.push_back(Operation{Operation::Alter, int(t), {}, {}});
    if (rng() % 10 == 0) x.operations.push_back(Operation{Operation::Sort, 0, {}, {}});
    x.rollback = rng() % 7 == 0;
    return x;
}

inline std::string sql(const Operation& op) {
    std::string id = std::to_string(op.id);
    switch (op.kind) {
    case Operation::Insert:
        return op.big.empty() ? "insert into t (id, payload) values (" + id + ", '" + op.payload + "')"
                              : "insert into t (id, payload, big) values (" + id + ", '" + op.payload + "', '" + op.big + "')";
    case Operation::Update: return "update t set payload = '" + op.payload + "' where id = " + id;
    case Operation::Alter: return "alter table t add c" + id + " integer";
    case Operation::Sort: return "select id, payload from t order by payload";
    default: return "delete from t where id = " + id;
    }
}

inline void apply(const Transaction& x, Model& model) {
    if (x.rollback) return;
    auto& rows = model.rows;
    for (const auto& op : x.operations) {
        auto it = rows.find(op.id);
        switch (op.kind) {
        case Operation::Insert:
            if (it == rows.end()) rows[op.id] = Row{op.payload, op.big};  // a duplicate key is refused
            break;
        case Operation::Update:
            if (it != rows.end()) it->second.payload = op.payload;
            break;
        case Operation::Delete:
            if (it != rows.end()) rows.erase(it);
            break;
        case Operation::Alter:
            if (model.added.size() < kMaxAdded) model.added.insert("c" + std::to_string(op.id));
            break;
        case Operation::Sort: break;
        }
    }
}

}  // namespace crash
