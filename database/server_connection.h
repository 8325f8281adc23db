// One ODBC connection to a database server, for the server-backed engine.
// odbc32 is loaded on first use, so programs that never map a database do not
// load it. Statements run with bound text parameters; results are read a
// block of rows at a time. The connection runs without autocommit: every
// change waits for commit or rollback, as in the built-in engine.
#pragma once

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "database/record_codec.h"

namespace rt::db {

// A server diagnostic: SQLSTATE, the native code and the text.
struct ServerError {
    std::string state;
    int32_t native = 0;
    std::string text;
};

// A statement parameter: text (NULL when null), or bytes for a binary column.
struct ServerParameter {
    bool null = false;
    bool binary = false;
    std::string bytes;
};

class ServerConnection;

// A statement handle set up for block reads, kept by the connection between uses.
struct ServerStatement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
};

// The statement text with each "?" outside quotes replaced by its parameter
// as a literal.
std::string withLiterals(const std::string& sql, const std::vector<ServerParameter>& parameters);

// Rows of one executed query, read a block at a time. Columns are read as the
// runtime type codes given at execution.
class ServerRows {
public:
    ~ServerRows();
    // 1 on a row, 0 at the end, -1 on an error (the connection's error is set).
    int next();
    // The current row's value of a column.
    Value value(size_t column) const;

private:
    friend class ServerConnection;

    struct Column {
        uint8_t type = 0;
        SQLSMALLINT cType = 0;
        SQLLEN width = 0;
        std::unique_ptr<char[]> values;
        std::vector<SQLLEN> indicators;
    };
    ServerRows(ServerConnection& connection, std::unique_ptr<ServerStatement> statement)
        : connection_(connection), statement_(std::move(statement)), stmt_(statement_->handle) {}
    bool bind(const std::vector<uint8_t>& types);
    int fetch();  // 1: a block, 0: the end, -1: an error
    bool readWhole(size_t row, size_t column, std::string& out);

    ServerConnection& connection_;
    std::unique_ptr<ServerStatement> statement_;
    SQLHSTMT stmt_;
    std::vector<Column> columns_;
    SQLULEN current_ = 0;
    bool started_ = false, ended_ = false;
    std::vector<std::vector<std::string>> overlong_;  // per row in the block: whole texts, by column
};

class ServerConnection {
public:
    ~ServerConnection();
    // False with the error set when odbc32, the driver or the server refuses.
    bool connect(const std::string& connectionString);
    // Runs a statement; false with the error set. *rowCount gets the rows it changed.
    bool execute(const std::string& sql, const std::vector<ServerParameter>& parameters = {}, long long* rowCount = nullptr);
    // Runs a query whose columns are read as the given runtime types; null with the error set.
    std::unique_ptr<ServerRows> query(const std::string& sql, const std::vector<ServerParameter>& parameters,
                                      const std::vector<uint8_t>& types);
    bool endTransaction(bool commit);

    const ServerError& error() const { return error_; }
    void failWith(std::string state, std::string text);
    bool fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* what);

private:
    friend class ServerRows;
    // A statement executed with its parameters, or null with the error set.
    std::unique_ptr<ServerStatement> run(const std::string& sql, const std::vector<ServerParameter>& parameters);
    // Closes a statement's result and keeps it for the next statement.
    void giveBack(std::unique_ptr<ServerStatement> statement);

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    ServerError error_;
    std::vector<std::unique_ptr<ServerStatement>> idle_;
};

}  // namespace rt::db
