// The rows of one executed statement as a cursor of the runtime: column names
// and values (ODBC types mapped to the runtime's type codes, NULL as type 0),
// and, where the result comes from one table whose primary key it holds,
// row edits: delete row and update row by that key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "odbc_connection.h"
#include "row_block.h"
#include "runtime_interface.h"

namespace odbcsource {

// The runtime's type code for an ODBC SQL type.
int32_t runtimeType(SQLSMALLINT sqlType);

class ResultCursor {
public:
    ResultCursor(Connection& connection, SQLHSTMT statement, std::string sql);
    ~ResultCursor();

    int32_t columnCount() const { return int32_t(columns_.size()); }
    const std::string& columnName(int32_t column) const;
    // Reads the next row; false at the end or on an error (the connection's error is set).
    bool next();
    void value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const;
    bool deleteRow();
    bool updateRow(const ColumnChange* changes);
    // "table!column" and the key condition of the current row; false when the
    // row cannot be identified.
    bool identity(int32_t column, std::string& name, std::string& identity);

private:
    struct Column {
        std::string name;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        std::string baseColumn;
        // Fixed-size values are bound: SQLFetch stores them here.
        bool bound = false;
        alignas(8) unsigned char buffer[16] = {};
        SQLLEN indicator = 0;
    };
    struct Cell {
        int32_t type = kNull;
        std::string bytes;
    };

    void bindFixedColumns();
    bool readCell(int32_t column, Cell& cell);
    void boundCell(const Column& c, Cell& cell) const;
    // Finds the table and its key columns in the result, once.
    bool editable();
    std::string quoted(const std::string& name);
    std::string keyCondition();
    // Runs SQL whose parameters are the texts of the given result columns' values.
    bool runWithParameters(const std::string& sql, const std::vector<std::pair<int32_t, std::string>>& values);
    // The current row's value of a column as text (for key parameters).
    std::string valueText(int32_t column) const;

    Connection& connection_;
    SQLHSTMT stmt_;
    std::string sql_;
    std::vector<Column> columns_;
    std::vector<Cell> row_;
    std::unique_ptr<RowBlock> block_;  // when every column could be bound: rows a block at a time
    bool onRow_ = false;
    int editState_ = 0;  // 0 unknown, 1 editable, -1 not
    std::string table_;
    std::vector<int32_t> keys_;  // result positions of the key columns
};

}  // namespace odbcsource
