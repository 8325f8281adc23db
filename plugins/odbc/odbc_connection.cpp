/*
 * Wraps one ODBC environment and connection handle pair, plus one reusable statement handle for
 * SQL whose results are not read. connect allocates the environment, asks for ODBC 3 behaviour,
 * allocates the connection, applies the timeouts and connects without prompting, then turns
 * autocommit off. close undoes this in reverse, committing first. A failing step records the last
 * error through fail or failWith; callers reset it with clearError before each operation and read
 * it with errorCode and errorMessage.
 */
#include "odbc_connection.h"

namespace odbcsource {
namespace {
// Seconds before a connection attempt or a silent server gives up, so that a
// server that went away is an error and not a hang.
constexpr SQLULEN kLoginTimeout = 10;
constexpr SQLULEN kConnectionTimeout = 30;
}  // namespace

Connection::~Connection() { close(); }

// Only the first diagnostic record is read. A null handle, or no record, gives code -1 and "<what>
// failed". The result is always false, so callers can return it directly.
bool Connection::fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* what) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN r = handle ? SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length)
                         : SQL_ERROR;
    if (!SQL_SUCCEEDED(r)) {
        failWith(-1, std::string(what) + " failed");
        return false;
    }
    // Example: state 42S02 and message "Invalid object name 'x'.\r\n" become "[42S02] Invalid
    // object name 'x'.", since the line breaks turn into spaces and trailing spaces are dropped.
    std::string text(reinterpret_cast<char*>(message));
    // One line: servers write details on lines of their own.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Drivers that give no native code still fail: -1 then.
    failWith(native ? native : -1, "[" + std::string(reinterpret_cast<char*>(state)) + "] " + text);
    return false;
}

void Connection::failWith(int32_t code, std::string message) {
    errorCode_ = code;
    errorMessage_ = std::move(message);
}

bool Connection::connect(const std::string& connectionString) {
    clearError();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        // Reset to null so close does not free a handle that was never allocated.
        env_ = SQL_NULL_HENV;
        failWith(-1, "No ODBC driver manager");
        return false;
    }
    // The version must be set on the environment before a connection handle can be allocated from
    // it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
        dbc_ = SQL_NULL_HDBC;
        return fail(SQL_HANDLE_ENV, env_, "Allocating a connection");
    }
    // The login timeout has to be set before SQLDriverConnect for it to apply to this attempt.
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeout), 0);
    SQLSetConnectAttr(dbc_, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(kConnectionTimeout), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN r = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connectionString.c_str(), SQL_NTS, out, sizeof out,
                                   &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        fail(SQL_HANDLE_DBC, dbc_, "Connecting");
        // connected_ is still false here, so close frees the handles without committing or
        // disconnecting.
        close();
        return false;
    }
    connected_ = true;
    // Changes stay in a transaction until Commit or Rollback, as in the built-in engine.
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    return true;
}

void Connection::close() {
    // Children are freed before their parents: statement, then the transaction end and disconnect,
    // then the connection and environment. Every handle is reset afterwards, so calling close
    // again does nothing.
    if (executeStmt_) SQLFreeHandle(SQL_HANDLE_STMT, executeStmt_);
    executeStmt_ = SQL_NULL_HSTMT;
    if (connected_) {
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);  // closing commits, as the built-in engine does
        SQLDisconnect(dbc_);
        connected_ = false;
    }
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
}

SQLHSTMT Connection::newStatement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!connected_) {
        failWith(-1, "Not connected");
        return SQL_NULL_HSTMT;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
        fail(SQL_HANDLE_DBC, dbc_, "Allocating a statement");
        return SQL_NULL_HSTMT;
    }
    return stmt;
}

bool Connection::execute(const std::string& sql) {
    if (!executeStmt_) executeStmt_ = newStatement();
    if (!executeStmt_) return false;
    SQLRETURN r = SQLExecDirect(executeStmt_, (SQLCHAR*)sql.c_str(), SQLINTEGER(sql.size()));
    // SQL_NO_DATA: an UPDATE or DELETE that met no row.
    bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    if (!ok) fail(SQL_HANDLE_STMT, executeStmt_, "Executing");
    // SQL_CLOSE closes any open cursor but keeps the handle for the next execute.
    SQLFreeStmt(executeStmt_, SQL_CLOSE);
    return ok;
}

bool Connection::endTransaction(bool commit) {
    if (!connected_) return false;
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK))) return true;
    return fail(SQL_HANDLE_DBC, dbc_, commit ? "Commit" : "Rollback");
}

std::string Connection::info(SQLUSMALLINT what) {
    char buffer[512] = {0};
    SQLSMALLINT length = 0;
    // When not connected, or when the driver refuses, the value reads as empty.
    if (!connected_ || !SQL_SUCCEEDED(SQLGetInfo(dbc_, what, buffer, sizeof buffer, &length))) return {};
    return std::string(buffer);
}

const std::string& Connection::identifierQuote() {
    if (!quoteKnown_) {
        quote_ = info(SQL_IDENTIFIER_QUOTE_CHAR);
        // A single space is ODBC's answer when quoted identifiers are unsupported, so it becomes
        // empty. The result is cached after the first call, an empty one included.
        if (quote_ == " ") quote_.clear();
        quoteKnown_ = true;
    }
    return quote_;
}

}  // namespace odbcsource
