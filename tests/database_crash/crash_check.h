// Running the crash schedule on an engine and reading back what a database
// holds, for the crash and fault tests.
#pragma once

#include <string>

#include "crash_schedule.h"
#include "database/database_engine.h"
#include "database/text_values.h"

namespace crash {

// Runs one operation; false when it failed.
inline bool perform(rt::db::DatabaseEngine& db, const Operation& op) {
    // A nonzero result from execute counts as failure.
    if (op.kind != Operation::Sort) return !db.execute(sql(op));
    rt::db::SqlError e;
    auto c = db.select(sql(op), &e);
    if (!c) return false;
    // The cursor is drained so the sort's temporary runs are fully built and read.
    while (c->next()) {
    }
    return true;
}

// The table's rows and added columns, or false with an explanation.
inline bool readState(rt::db::DatabaseEngine& db, Model& out, std::string& why) {
    rt::db::SqlError e;
    // Cleared first so the error code checked after the loop reflects only failures while reading.
    db.clearLastError();
    auto c = db.select("select id, payload, big from t", &e);
    if (!c) {
        why = "select failed: " + e.message;
        return false;
    }
    int previous = -1;
    while (c->next()) {
        rt::db::Value id, payload, big;
        c->columnValue(0, id);
        c->columnValue(1, payload);
        c->columnValue(2, big);
        // Ids must rise strictly, which also rules out duplicate rows.
        if (id.integer <= previous) {
            why = "ids out of order";
            return false;
        }
        previous = id.integer;
        // A NULL big column reads as empty text, matching the model's empty string.
        out.rows[id.integer] = Row{payload.text, big.text};
    }
    // next() returning false may mean an error rather than the end, so the code is checked.
    if (db.lastErrorCode() != 0) {
        why = "reading failed: " + db.lastErrorMessage();
        return false;
    }
    const rt::db::TableSchema* t = db.tables().find("t");
    if (!t) {
        why = "table t is gone";
        return false;
    }
    // Any column beyond the three created ones is one an ALTER added.
    for (const auto& column : t->columns)
        if (column.name != "id" && column.name != "payload" && column.name != "big") out.added.insert(column.name);
    return true;
}

// The first model is the expected state and the second the one found; only the first difference is
// named.
inline std::string describe(const Model& a, const Model& b) {
    for (const auto& [id, row] : a.rows)
        if (!b.rows.count(id) || !(b.rows.at(id) == row)) return "row " + std::to_string(id) + " differs";
    for (const auto& [id, row] : b.rows)
        if (!a.rows.count(id)) return "row " + std::to_string(id) + " unexpected";
    if (a.added != b.added)
        return std::to_string(a.added.size()) + " added columns expected, " + std::to_string(b.added.size()) + " found";
    return "equal";
}

}  // namespace crash
