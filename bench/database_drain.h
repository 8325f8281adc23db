// A query of our engine read as an application reads it: every row to the
// end, every column fetched. Gives the number of rows.
#pragma once

#include <string>

#include "database/database_engine.h"

namespace bench {

inline size_t drain(rt::db::DatabaseEngine& db, const std::string& sql) {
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

}  // namespace bench
