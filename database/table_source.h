// What the executor needs from an engine: table cursors and the column names of
// a table. The built-in engine answers from its schema cache and B-trees; an
// engine reached through an operation table answers through its own
// open-table-cursor and field-schema operations (engine_table_source.h). So
// joins, sorting, grouping, UPDATE and DELETE run the same for every engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/row_cursor.h"
#include "database/sql_ast.h"

namespace rt::db {

class TableSource {
public:
    virtual ~TableSource() = default;
    // A cursor over the table's rows for which the condition holds, with the
    // requested columns ("*" for all); null when the table or a column is unknown.
    virtual std::unique_ptr<RowCursor> openTable(const std::string& table, const std::vector<std::string>& columns,
                                                 const Condition* condition) = 0;
    // The table's columns in the order "*" lists them; false for an unknown table.
    virtual bool tableColumns(const std::string& table, std::vector<std::string>& names) = 0;
    // A query's temporary file (a sort's runs) could not be read back, so
    // its rows ended early: the engine reports it as its error.
    virtual void temporaryFileFailed() {}
};

}  // namespace rt::db
