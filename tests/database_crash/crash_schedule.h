// The seeded work of the crash test, shared by the worker that does it and the
// driver that checks it: transaction t's statements and its ending depend only
// on (seed, t), and the model replays their effect on a map.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace crash {

struct Row {
    std::string payload;
    std::string big;  // long varchar, empty when NULL
    bool operator==(const Row&) const = default;
};
using Model = std::map<int, Row>;

struct Operation {
    enum Kind { Insert, Update, Delete } kind;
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
    default: return "delete from t where id = " + id;
    }
}

inline void apply(const Transaction& x, Model& model) {
    if (x.rollback) return;
    for (const auto& op : x.operations) {
        auto it = model.find(op.id);
        switch (op.kind) {
        case Operation::Insert:
            if (it == model.end()) model[op.id] = Row{op.payload, op.big};  // a duplicate key is refused
            break;
        case Operation::Update:
            if (it != model.end()) it->second.payload = op.payload;
            break;
        case Operation::Delete:
            if (it != model.end()) model.erase(it);
            break;
        }
    }
}

}  // namespace crash
