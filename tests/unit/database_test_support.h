// Shared fixture of the database tests: real files in a fresh temp folder.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/text_values.h"
#include "runtime/file_object.h"

namespace dbtest {

// Builds "<temp folder>dbtest_<process id>_<name>" and deletes any file left there, together with
// its "-journal" companion, so that each test opens a database that does not exist yet.
inline std::string freshPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "dbtest_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
    return path;
}

inline std::vector<uint8_t> readAll(const std::string& path) {
    rt::FileObject f;
    std::vector<uint8_t> bytes;
    // A file that cannot be opened gives an empty vector rather than a failure. Otherwise the
    // vector is sized to the file's length and filled by a single read.
    if (!f.openReadOnly(path)) return bytes;
    bytes.resize(size_t(f.length()));
    uint32_t got = 0;
    f.read(bytes.data(), uint32_t(bytes.size()), &got);
    return bytes;
}

inline void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    rt::FileObject f;
    // ASSERT_TRUE in a void helper returns from this helper only, so the calling test goes on
    // after a failed create or write.
    ASSERT_TRUE(f.create(path));
    ASSERT_TRUE(f.write(bytes.data(), uint32_t(bytes.size())));
}

// Every row of a query as "v1|v2|..." lines.
inline std::vector<std::string> rows(rt::db::DatabaseEngine& db, const std::string& sql) {
    rt::db::SqlError e;
    auto c = db.select(sql, &e);
    std::vector<std::string> out;
    // A failed select becomes the single line "error <code> <message>", so an expected text can
    // name an error as well as rows.
    if (!c) {
        out.push_back("error " + std::to_string(e.code) + " " + e.message);
        return out;
    }
    while (c->next()) {
        std::string line;
        for (int i = 0; i < c->columnCount(); ++i) {
            rt::db::Value v;
            c->columnValue(i, v);
            // No separator goes before the first column: values 1 and "a" give "1|a".
            line += (i ? "|" : "") + rt::db::valueText(v);
        }
        out.push_back(line);
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    // Lines are joined with ";": {"1|a", "2|b"} gives "1|a;2|b", and no rows give "".
    for (const auto& l : lines) s += (s.empty() ? "" : ";") + l;
    return s;
}

// Each query's rows, joined, against the expected text.
struct QueryCase {
    const char* sql;
    const char* expected;
};
inline void expectQueries(rt::db::DatabaseEngine& db, std::initializer_list<QueryCase> cases) {
    // The SQL is streamed into the failure message so that a mismatch names its query.
    for (const QueryCase& c : cases) EXPECT_EQ(joined(rows(db, c.sql)), c.expected) << c.sql;
}

}  // namespace dbtest
