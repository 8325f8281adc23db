// recover: every row still readable in a damaged file, into a new sound one.
#include <cstdio>

#include "dbtool/page_walker.h"
#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

namespace dbtool {

using namespace rt::db;

// Opens DAMAGED with the walker before anything else. It refuses an existing OUT, salvages, then
// recreates each user table in OUT and inserts its rows. A single commit at the end keeps OUT; a
// table that cannot be created only turns the exit code to 1.
int commandRecover(Args args) {
    if (args.size() != 2) return kExitUsage;
    PageWalker walker;
    if (!walker.open(args[0])) {
        std::fprintf(stderr, "%s\n", walker.problem().c_str());
        return kExitFailed;
    }
    // OUT is tested by opening it for reading, and the command stops before the walk, so no file
    // is ever overwritten.
    FILE* exists = std::fopen(args[1].c_str(), "rb");
    if (exists) {
        std::fclose(exists);
        std::fprintf(stderr, "dbtool: %s exists; recover writes a new file\n", args[1].c_str());
        return kExitFailed;
    }
    // `walk` fills `userTables()` and the long-value records that `longValue` reads, so it must
    // come before both.
    SalvageReport report = walker.walk();
    for (const auto& p : report.problems) std::printf("damage: %s\n", p.c_str());

    DatabaseEngine out;
    if (!out.create(args[1])) return reportEngineError(out, args[1]);
    int exitCode = kExitOk;
    for (const SalvagedTable& table : walker.userTables()) {
        std::vector<ColumnDefinition> definitions;
        std::vector<ColumnSchema> columns = columnsInOrder(table.schema);
        std::vector<uint8_t> key;
        for (const auto& c : columns) definitions.push_back({c.name, c.type, c.allowNull});
        // `keyColumns` holds column index values, while `createTable` takes positions in
        // `definitions`. Each key is mapped to its position: columns in order with indexes 1, 2, 3
        // and keyColumns {3, 1} give key {2, 0}.
        for (uint8_t k : table.schema.keyColumns)
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].index == k) key.push_back(uint8_t(i));
        // A failed table is reported and its rows are skipped; the other tables still go on.
        if (!out.createTable(table.schema.name, definitions, key)) {
            reportEngineError(out, "table " + table.schema.name);
            exitCode = kExitFailed;
            continue;
        }
        long long recovered = 0, refused = 0, longValuesLost = 0;
        for (const auto& [rowId, fields] : table.rowsById) {
            std::vector<NamedValue> values;
            for (const Field& f : fields) {
                const ColumnSchema* c = table.schema.columnByIndex(f.column);
                if (!c) continue;
                // A long column's record field holds an integer id of a `sys$blob` chain, and the
                // bytes are fetched through `longValue`. An unreadable chain drops only this
                // column; the row is still inserted.
                if (c->type == kTypeLongVarChar || c->type == kTypeLongVarBinary) {
                    std::string bytes;
                    if (!walker.longValue(uint32_t(f.value.integer), bytes)) {
                        ++longValuesLost;
                        continue;
                    }
                    Value value;
                    value.type = c->type;
                    value.text = std::move(bytes);
                    values.emplace_back(c->name, std::move(value));
                } else if (f.value.type == c->type) {
                    values.emplace_back(c->name, f.value);
                }
            }
            // The error is cleared first so that an error left by an earlier row cannot mark this
            // one refused. A row counts as recovered only when the insert succeeds with no error
            // code set.
            out.clearLastError();
            if (out.insertValues(table.schema.name, values) && out.lastErrorCode() == 0) ++recovered;
            else ++refused;
        }
        const TableSalvage* salvage = nullptr;
        // The walker names a user table's storage by its id written as decimal text, which is how
        // its salvage entry is found.
        for (const auto& t : report.tables)
            if (t.storageName == std::to_string(table.schema.id)) salvage = &t;
        std::printf("table %s: %lld rows recovered, %u pages given up", table.schema.name.c_str(), recovered,
                    salvage ? salvage->pagesGivenUp : 0);
        if (salvage && salvage->orphanLeavesTaken) std::printf(", %u loose leaves read", salvage->orphanLeavesTaken);
        if (refused) std::printf(", %lld rows refused", refused);
        if (longValuesLost) std::printf(", %lld long values lost", longValuesLost);
        std::printf("\n");
    }
    // System tables are not recreated, but their lost pages are still reported, since they name
    // tables, columns and long values.
    for (const auto& t : report.tables)
        if (t.storageName.compare(0, 4, "sys$") == 0 && t.pagesGivenUp)
            std::printf("table %s: %u pages given up\n", t.name.c_str(), t.pagesGivenUp);
    // Nothing is written for good until this single commit; a failing commit returns the engine
    // error instead of `exitCode`.
    if (!out.commit()) return reportEngineError(out, "commit");
    std::printf("written %s\n", args[1].c_str());
    return exitCode;
}

}  // namespace dbtool
