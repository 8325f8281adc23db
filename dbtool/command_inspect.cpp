// info and check: what a file holds and whether it is sound.
#include "database/integrity_check.h"
#include "dbtool/page_walker.h"
#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

namespace dbtool {

using namespace rt::db;

namespace {

// Rows of a table, counted without reading their values; -1 when unreadable.
long long countRows(DatabaseEngine& engine, const TableSchema& table) {
    if (table.columns.empty()) return 0;
    engine.clearLastError();
    auto cursor = engine.openTableCursor(table.name, {table.columns.front().name}, nullptr);
    if (!cursor) return -1;
    long long rows = 0;
    while (cursor->next()) ++rows;
    return engine.lastErrorCode() ? -1 : rows;
}

}  // namespace

int commandInfo(Args args) {
    if (args.size() != 1) return kExitUsage;
    DatabaseEngine engine;
    if (!openExisting(engine, args[0])) return kExitFailed;
    PageStore& store = engine.store();
    std::vector<const TableSchema*> tables;
    for (const auto& t : engine.currentTables().all()) tables.push_back(&t);
    std::printf("file: %s\npage size: %u\npage count: %u\nfree pages: 0 (pages are never freed)\n", args[0].c_str(),
                kPageSize, store.pageCount());
    std::printf("transaction: %u\nnext row id: %u\ntables: %zu\n", store.transaction(), store.nextRowId(),
                tables.size());
    // The schema cache keeps the newest table first; list them as they were made.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        const TableSchema& t = **it;
        long long rows = countRows(engine, t);
        std::printf("\ntable %s (id %u): ", t.name.c_str(), t.id);
        if (rows < 0) std::printf("rows unreadable (error %d: %s)\n", engine.lastErrorCode(), engine.lastErrorMessage().c_str());
        else std::printf("%lld rows\n", rows);
        for (const auto& c : columnsInOrder(t)) {
            int keyPosition = 0;
            for (size_t k = 0; k < t.keyColumns.size(); ++k)
                if (t.keyColumns[k] == c.index) keyPosition = int(k) + 1;
            std::printf("  %-20s %s%s", c.name.c_str(), engineTypeName(c.type), c.allowNull ? "" : " not null");
            if (keyPosition) std::printf(" (key %d)", keyPosition);
            std::printf("\n");
        }
        if (t.keyColumns.empty()) std::printf("  key: row id\n");
    }
    return kExitOk;
}

int commandCheck(Args args) {
    if (args.size() != 1) return kExitUsage;
    // The pages first, straight from the file: every problem, not only the first.
    PageWalker walker;
    if (!walker.open(args[0])) {
        std::printf("%s\n", walker.problem().c_str());
        std::printf("damaged: the file cannot be read as a database\n");
        return kExitFailed;
    }
    SalvageReport report = walker.walk();
    int problems = 0;
    for (const auto& p : report.problems) {
        std::printf("problem: %s\n", p.c_str());
        ++problems;
    }
    for (const auto& t : report.tables)
        std::printf("table %s: %u pages, %u rows%s\n", t.name.c_str(), t.pagesReached, t.rows,
                    t.pagesGivenUp ? (", " + std::to_string(t.pagesGivenUp) + " pages damaged").c_str() : "");

    // Then the engine's own view: what applications would meet. Each table is
    // read by an engine of its own, so that damage met in one is not taken
    // for damage of the next.
    std::vector<std::string> names;
    {
        DatabaseEngine engine;
        if (!engine.open(args[0])) {
            std::printf("problem: the engine cannot open the file (error %d: %s)\n", engine.lastErrorCode(),
                        engine.lastErrorMessage().c_str());
            ++problems;
        } else {
            std::string problem;
            if (!checkIntegrity(engine, &problem)) {
                std::printf("problem: %s\n", problem.c_str());
                ++problems;
            }
            for (const auto& t : engine.currentTables().all()) names.push_back(t.name);
        }
    }
    for (const auto& name : names) {
        DatabaseEngine engine;
        if (!engine.open(args[0])) continue;
        const TableSchema* t = engine.currentTables().find(name);
        if (!t) continue;
        // Every record and long-value chain, read as a query would read it.
        long long rows = 0;
        if (!forEachRow(engine, *t, columnsInOrder(*t), [&](const std::vector<Value>&) { return ++rows, true; })) {
            std::printf("problem: table %s: reading row %lld: error %d: %s\n", name.c_str(), rows + 1,
                        engine.lastErrorCode(), engine.lastErrorMessage().c_str());
            ++problems;
        }
    }
    if (problems == 0) {
        std::printf("ok\n");
        return kExitOk;
    }
    std::printf("damaged: %d problem%s\n", problems, problems == 1 ? "" : "s");
    return kExitFailed;
}

}  // namespace dbtool
