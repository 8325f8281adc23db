// One ODBC connection as the engine handle of a Database: connecting from a
// connection string, running statements, transactions, and the last error
// (the native error code and "[SQLSTATE] message" of the first diagnostic).
#pragma once

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace odbcsource {

class Connection {
public:
    ~Connection();
    // False with the error set when the driver manager or the server refuses.
    bool connect(const std::string& connectionString);
    void close();

    // A statement handle ready to execute, or null with the error set.
    SQLHSTMT newStatement();
    // Runs SQL with no result to read; false with the error set.
    bool execute(const std::string& sql);
    bool endTransaction(bool commit);
    std::string info(SQLUSMALLINT what);
    const std::string& identifierQuote();

    // Takes the first diagnostic of the handle as the last error; false.
    bool fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* what);
    void failWith(int32_t code, std::string message);
    void clearError() { errorCode_ = 0; errorMessage_.clear(); }
    int32_t errorCode() const { return errorCode_; }
    const std::string& errorMessage() const { return errorMessage_; }
    SQLHDBC handle() const { return dbc_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT executeStmt_ = SQL_NULL_HSTMT;  // reused by execute
    bool connected_ = false;
    int32_t errorCode_ = 0;
    std::string errorMessage_;
    std::string quote_;
    bool quoteKnown_ = false;
};

}  // namespace odbcsource
