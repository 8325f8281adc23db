// The executor's TableSource over an engine reached through its operation
// table: tables are opened with the engine's open-table-cursor operation and
// read through the cursor operations; column lists come from the engine's
// field schema (or, without one, from a cursor over the table).
//
// The condition handed to the engine is a hint: the adapter evaluates it again
// on every row with the runtime's own comparison rules, so an engine that
// filters loosely, or not at all, still gives exactly the built-in results.
#pragma once

#include "database/database_objects.h"
#include "database/table_source.h"

namespace rt::db {

class EngineTableSource : public TableSource {
public:
    // The Database must have its engine open; the source keeps a reference.
    explicit EngineTableSource(ObjectInstance* database);
    ~EngineTableSource() override;

    std::unique_ptr<RowCursor> openTable(const std::string& table, const std::vector<std::string>& columns,
                                         const Condition* condition) override;
    bool tableColumns(const std::string& table, std::vector<std::string>& names) override;
    void temporaryFileFailed() override;

private:
    ObjectInstance* database_;
};

// A native value of the cursor operations (type code, bytes) as a Value.
Value valueFromNative(int32_t type, const void* bytes, int32_t length);

// SELECT, UPDATE and DELETE of runtime-parsed SQL on such an engine. The
// returned cursor keeps its table source alive.
std::unique_ptr<RowCursor> engineSelect(ObjectInstance* database, SelectQuery& query, SqlError* error);
SqlError engineChangeRows(ObjectInstance* database, const Statement& s);

}  // namespace rt::db
