// What every command of the tool shares: its arguments, how it opens a
// database and how it reports the engine's errors.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/text_values.h"

namespace dbtool {

using Args = std::vector<std::string>;

// Exit codes: 0 done (a sound file for check), 1 failed or damaged, 2 bad usage.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Opens an existing database file; prints why not and returns false.
bool openExisting(rt::db::DatabaseEngine& engine, const std::string& path);
// Prints "error CODE: MESSAGE" for the engine's last error (or the given one).
int reportEngineError(rt::db::DatabaseEngine& engine, const std::string& context = {});
// Takes "--name" out of args; true when it was there.
bool takeFlag(Args& args, const char* name);
// Takes "--name VALUE" or "--name=VALUE" out of args.
bool takeOption(Args& args, const char* name, std::string& value);
// Reads every row of a table through the engine in declaration order; false
// (with the engine's error set) when the table cannot be read to its end.
template <typename RowFn>
bool forEachRow(rt::db::DatabaseEngine& engine, const rt::db::TableSchema& table,
                const std::vector<rt::db::ColumnSchema>& columns, RowFn&& fn);

int commandInfo(Args args);
int commandCheck(Args args);
int commandSql(Args args);
int commandDump(Args args);
int commandLoad(Args args);
int commandExport(Args args);
int commandImport(Args args);
int commandBackup(Args args);
int commandRecover(Args args);
int commandCopy(Args args);

template <typename RowFn>
bool forEachRow(rt::db::DatabaseEngine& engine, const rt::db::TableSchema& table,
                const std::vector<rt::db::ColumnSchema>& columns, RowFn&& fn) {
    std::vector<std::string> names;
    for (const auto& c : columns) names.push_back(c.name);
    engine.clearLastError();
    auto cursor = engine.openTableCursor(table.name, names, nullptr);
    if (!cursor) return false;
    std::vector<rt::db::Value> row(columns.size());
    while (cursor->next()) {
        for (size_t i = 0; i < columns.size(); ++i) cursor->columnValue(int(i), row[i]);
        if (!fn(row)) return false;
    }
    return engine.lastErrorCode() == 0;
}

}  // namespace dbtool
