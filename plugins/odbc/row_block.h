// Rows fetched many at a time: every column bound to a column-wise array so
// that one SQLFetch brings a block of rows and no value needs a call of its
// own. Values are handed out straight from the arrays; nothing is converted
// until the runtime asks for a field. A text longer than its column's declared
// width (drivers such as SQLite's do not enforce widths) is read whole with
// SQLSetPos and SQLGetData.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "odbc_connection.h"
#include "runtime_interface.h"

namespace odbcsource {

// Reads a text or binary value whole, in pieces; false with the connection's
// error set when the driver refuses.
bool readWholeValue(Connection& connection, SQLHSTMT stmt, SQLUSMALLINT position, SQLSMALLINT cType, std::string& out,
                    bool* isNull);

class RowBlock {
public:
    struct Shape {
        SQLSMALLINT sqlType;
        SQLULEN size;  // declared column size (characters for texts)
    };
    // Binds every column, or null (and the statement left unbound) when one
    // of them cannot be bound or the driver will not fetch blocks.
    static std::unique_ptr<RowBlock> bind(Connection& connection, SQLHSTMT stmt, const std::vector<Shape>& shapes);
    ~RowBlock();

    // 1 on a row, 0 at the end, -1 on an error (the connection's error is set).
    int next();
    void value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const;

private:
    struct Column {
        int32_t type = kNull;     // runtime type code
        SQLSMALLINT cType = 0;
        bool bigint = false;
        SQLLEN width = 0;          // bytes per row in values
        std::vector<char> values;  // rows * width
        std::vector<SQLLEN> indicators;
    };
    RowBlock(Connection& connection, SQLHSTMT stmt) : connection_(connection), stmt_(stmt) {}
    bool fetchBlock();
    bool readOverlongTexts();

    Connection& connection_;
    SQLHSTMT stmt_;
    std::vector<Column> columns_;
    SQLULEN rows_ = 0;
    SQLULEN fetched_ = 0;
    SQLULEN current_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::vector<SQLUSMALLINT> status_;
    std::map<std::pair<SQLULEN, int32_t>, std::string> overlong_;  // (row, column) -> whole text
    mutable std::string scratch_;  // a bigint's value as the runtime takes it
};

}  // namespace odbcsource
