/*
 * Talks to a database server through the ODBC driver manager, whose routines are looked up from
 * odbc32.dll at run time. ServerConnection opens an environment and a connection with autocommit
 * off, so statements join one transaction until endTransaction, and runs SQL with its parameters
 * written into the text as literals. Statement handles are set up for block reads of 256 rows and
 * reused, up to 8 idle ones. ServerRows binds each result column to a 256-row buffer, fetches
 * block by block, reads over-long texts and binaries whole, and hands its statement back to the
 * connection when destroyed, so it must not outlive that connection.
 */
#include "database/server_connection.h"

#include <cstring>

namespace rt::db {
namespace {

// The routines of odbc32 the engine uses, found once.
struct Odbc {
    decltype(&::SQLAllocHandle) allocHandle;
    decltype(&::SQLFreeHandle) freeHandle;
    decltype(&::SQLSetEnvAttr) setEnvAttr;
    decltype(&::SQLSetConnectAttr) setConnectAttr;
    decltype(&::SQLDriverConnect) driverConnect;
    decltype(&::SQLDisconnect) disconnect;
    decltype(&::SQLExecDirect) execDirect;
    decltype(&::SQLBindCol) bindCol;
    decltype(&::SQLSetStmtAttr) setStmtAttr;
    decltype(&::SQLFetch) fetch;
    decltype(&::SQLSetPos) setPos;
    decltype(&::SQLGetData) getData;
    decltype(&::SQLRowCount) rowCount;
    decltype(&::SQLFreeStmt) freeStmt;
    decltype(&::SQLEndTran) endTran;
    decltype(&::SQLGetDiagRec) getDiagRec;
    // True only when the library loaded and every one of the sixteen routines was found.
    bool loaded = false;
};

const Odbc& odbc() {
    // Built once, on the first call, as a function-local static; a missing routine leaves loaded
    // false instead of failing, and the routines that were found stay filled in.
    static const Odbc api = [] {
        Odbc a{};
        HMODULE m = LoadLibraryA("odbc32.dll");
        if (!m) return a;
        bool ok = true;
        auto find = [&](auto& slot, const char* name) {
            // GetProcAddress gives a generic function pointer; going through void* casts it to the
            // slot's own pointer type.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
                reinterpret_cast<void*>(GetProcAddress(m, name)));
            ok = ok && slot;
        };
        find(a.allocHandle, "SQLAllocHandle");
        find(a.freeHandle, "SQLFreeHandle");
        find(a.setEnvAttr, "SQLSetEnvAttr");
        find(a.setConnectAttr, "SQLSetConnectAttr");
        find(a.driverConnect, "SQLDriverConnect");
        find(a.disconnect, "SQLDisconnect");
        find(a.execDirect, "SQLExecDirect");
        find(a.bindCol, "SQLBindCol");
        find(a.setStmtAttr, "SQLSetStmtAttr");
        find(a.fetch, "SQLFetch");
        find(a.setPos, "SQLSetPos");
        find(a.getData, "SQLGetData");
        find(a.rowCount, "SQLRowCount");
        find(a.freeStmt, "SQLFreeStmt");
        find(a.endTran, "SQLEndTran");
        find(a.getDiagRec, "SQLGetDiagRec");
        a.loaded = ok;
        return a;
    }();
    return api;
}

// A value as an escape-string literal: the same text whatever the server's
// standard_conforming_strings; binary values in bytea's hex form.
std::string literal(const ServerParameter& p) {
    // A null parameter becomes the bare keyword. Text doubles each quote and backslash, so O'Brien
    // becomes E'O''Brien'. Binary writes two backslashes, which the E'' string reads as one, then
    // two hex digits per byte: bytes 0x01 0xAB give E'\\x01ab', which the server reads as \x01ab.
    if (p.null) return "NULL";
    std::string out = "E'";
    if (p.binary) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\\\x";
        for (unsigned char c : p.bytes) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    } else {
        for (char c : p.bytes) {
            if (c == '\'' || c == '\\') out += c;
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

// Replaces each ? outside quoted text by the next parameter's literal, in order; a ? past the last
// parameter stays as it is, and parameters past the last ? are dropped. For "a = ? AND b = '?'"
// with one text parameter 5 the result is "a = E'5' AND b = '?'". A doubled quote inside a literal
// closes and reopens it, which leaves the state right.
std::string withLiterals(const std::string& sql, const std::vector<ServerParameter>& parameters) {
    std::string out;
    size_t next = 0;
    char quote = 0;  // inside '...' or "..."
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && next < parameters.size()) {
            out += literal(parameters[next++]);
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

// Rows read by each fetch; also the length of every statement's row-status array and the row count
// of every column buffer.
constexpr SQLULEN kBlockRows = 256;
// Text columns get this many bytes plus one for the terminator; binary columns get exactly this
// many.
constexpr SQLLEN kTextWidth = 256;  // longer texts are read whole on their own

}  // namespace

// ---- ServerConnection ----

ServerConnection::~ServerConnection() {
    // Without the library, connect fails before allocating anything. Idle statements are freed
    // first, the open transaction is committed before disconnecting, and then the connection and
    // environment handles are freed, children before parents.
    if (!odbc().loaded) return;
    for (auto& statement : idle_) odbc().freeHandle(SQL_HANDLE_STMT, statement->handle);
    if (connected_) {
        odbc().endTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
        odbc().disconnect(dbc_);
    }
    if (dbc_) odbc().freeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) odbc().freeHandle(SQL_HANDLE_ENV, env_);
}

// Records an error of the engine's own, with the native code written as -1.
void ServerConnection::failWith(std::string state, std::string text) {
    error_ = ServerError{std::move(state), -1, std::move(text)};
}

// Takes the first diagnostic record of handle; a native code of 0 is stored as -1, and without any
// record the state is HY000 and the text names what failed. It always returns false, so callers
// can write return fail(...).
bool ServerConnection::fail(SQLSMALLINT handleType, SQLHANDLE handle, const char* what) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(odbc().getDiagRec(handleType, handle, 1, state, &native, text, sizeof text, &length)))
        error_ = ServerError{reinterpret_cast<char*>(state), native ? native : -1, reinterpret_cast<char*>(text)};
    else
        failWith("HY000", std::string(what) + " failed");
    return false;
}

// The ODBC version attribute is set on the environment before the connection handle is allocated
// from it. connected_ is set before autocommit is turned off, so a failure there still leaves the
// destructor to commit and disconnect.
bool ServerConnection::connect(const std::string& connectionString) {
    const Odbc& api = odbc();
    if (!api.loaded) {
        failWith("IM001", "No ODBC driver manager (odbc32.dll)");
        return false;
    }
    if (!SQL_SUCCEEDED(api.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        failWith("HY001", "Allocating an ODBC environment failed");
        return false;
    }
    api.setEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(api.allocHandle(SQL_HANDLE_DBC, env_, &dbc_))) return fail(SQL_HANDLE_ENV, env_, "Allocating a connection");
    // A server that does not answer fails the opening instead of hanging the application.
    api.setConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT makes a connection string that lacks something fail instead of showing a
    // dialog.
    SQLRETURN r = api.driverConnect(dbc_, nullptr, (SQLCHAR*)connectionString.c_str(), SQL_NTS, out, sizeof out,
                                    &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) return fail(SQL_HANDLE_DBC, dbc_, "Connecting");
    connected_ = true;
    if (!SQL_SUCCEEDED(api.setConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        return fail(SQL_HANDLE_DBC, dbc_, "Turning autocommit off");
    return true;
}

// A reused statement keeps the block-read attributes it got when made; they point into the
// ServerStatement itself, which stays at one address because it lives on the heap behind the
// unique_ptr.
std::unique_ptr<ServerStatement> ServerConnection::run(const std::string& sql,
                                                       const std::vector<ServerParameter>& parameters) {
    const Odbc& api = odbc();
    std::unique_ptr<ServerStatement> statement;
    if (!idle_.empty()) {
        statement = std::move(idle_.back());
        idle_.pop_back();
    } else {
        statement = std::make_unique<ServerStatement>();
        if (!SQL_SUCCEEDED(api.allocHandle(SQL_HANDLE_STMT, dbc_, &statement->handle))) {
            fail(SQL_HANDLE_DBC, dbc_, "Allocating a statement");
            return nullptr;
        }
        // status is sized before its address is handed to the driver and must not be resized
        // afterwards.
        statement->status.resize(kBlockRows);
        SQLHSTMT h = statement->handle;
        bool ok = SQL_SUCCEEDED(api.setStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0)) &&
                  SQL_SUCCEEDED(api.setStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &statement->fetched, 0)) &&
                  SQL_SUCCEEDED(api.setStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, statement->status.data(), 0));
        // A statement whose attributes could not all be set is freed and dropped, not pooled.
        if (!ok) {
            fail(SQL_HANDLE_STMT, h, "Setting up block reads");
            api.freeHandle(SQL_HANDLE_STMT, h);
            return nullptr;
        }
    }
    // The values go into the text as literals: psqlODBC sends a statement with
    // bound parameters as two round trips (its savepoint, then the statement),
    // one without as one.
    const std::string text = withLiterals(sql, parameters);
    SQLRETURN r = api.execDirect(statement->handle, (SQLCHAR*)text.c_str(), SQLINTEGER(text.size()));
    // SQL_NO_DATA counts as success: ODBC 3 returns it for a searched UPDATE or DELETE that
    // touched no row.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        fail(SQL_HANDLE_STMT, statement->handle, "Executing");
        // fail runs before giveBack because closing the statement would clear its diagnostic
        // records.
        giveBack(std::move(statement));
        return nullptr;
    }
    return statement;
}

// Closing the cursor and unbinding the columns leaves a pooled statement ready for any next query;
// past 8 idle statements the handle is freed instead.
void ServerConnection::giveBack(std::unique_ptr<ServerStatement> statement) {
    const Odbc& api = odbc();
    api.freeStmt(statement->handle, SQL_CLOSE);
    api.freeStmt(statement->handle, SQL_UNBIND);
    if (idle_.size() < 8) idle_.push_back(std::move(statement));
    else api.freeHandle(SQL_HANDLE_STMT, statement->handle);
}

bool ServerConnection::execute(const std::string& sql, const std::vector<ServerParameter>& parameters,
                               long long* rowCount) {
    auto statement = run(sql, parameters);
    if (!statement) return false;
    // rowCount is optional; if SQLRowCount fails, the count reported is 0.
    if (rowCount) {
        SQLLEN n = 0;
        odbc().rowCount(statement->handle, &n);
        *rowCount = n;
    }
    giveBack(std::move(statement));
    return true;
}

std::unique_ptr<ServerRows> ServerConnection::query(const std::string& sql, const std::vector<ServerParameter>& parameters,
                                                    const std::vector<uint8_t>& types) {
    auto statement = run(sql, parameters);
    if (!statement) return nullptr;
    std::unique_ptr<ServerRows> rows(new ServerRows(*this, std::move(statement)));
    // When binding fails, rows is destroyed here and its destructor gives the statement back.
    if (!rows->bind(types)) return nullptr;
    return rows;
}

bool ServerConnection::endTransaction(bool commit) {
    // Without a connection there is no transaction to end and no handle to read diagnostics from.
    if (!connected_) return false;
    if (SQL_SUCCEEDED(odbc().endTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK))) return true;
    return fail(SQL_HANDLE_DBC, dbc_, commit ? "Commit" : "Rollback");
}

// ---- ServerRows ----

ServerRows::~ServerRows() { connection_.giveBack(std::move(statement_)); }

// types holds one engine type per result column, bound to columns 1, 2, ... in order. Each column
// gets a buffer of width bytes for each of the 256 rows, row r starting at r × width, plus one
// indicator per row; types not listed are read as text.
bool ServerRows::bind(const std::vector<uint8_t>& types) {
    const Odbc& api = odbc();
    columns_.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        Column& c = columns_[i];
        c.type = types[i];
        switch (c.type) {
        case kTypeSmallInt: c.cType = SQL_C_SSHORT; c.width = 2; break;
        // Booleans come in as 32-bit integers; value reduces them to 0 or 1.
        case kTypeInteger: case kTypeBoolean: c.cType = SQL_C_SLONG; c.width = 4; break;
        case kTypeFloat: c.cType = SQL_C_FLOAT; c.width = 4; break;
        case kTypeDouble: c.cType = SQL_C_DOUBLE; c.width = 8; break;
        case kTypeDate: c.cType = SQL_C_TYPE_DATE; c.width = sizeof(SQL_DATE_STRUCT); break;
        case kTypeTime: c.cType = SQL_C_TYPE_TIME; c.width = sizeof(SQL_TIME_STRUCT); break;
        case kTypeLongVarBinary: c.cType = SQL_C_BINARY; c.width = kTextWidth; break;
        default: c.cType = SQL_C_CHAR; c.width = kTextWidth + 1; break;
        }
        c.values.reset(new char[size_t(c.width) * kBlockRows]);  // the driver fills what is read
        c.indicators.assign(kBlockRows, 0);
        if (!SQL_SUCCEEDED(api.bindCol(stmt_, SQLUSMALLINT(i + 1), c.cType, c.values.get(), c.width, c.indicators.data())))
            return connection_.fail(SQL_HANDLE_STMT, stmt_, "Binding a column");
    }
    return true;
}

// Positions the rowset on row (0-based here, 1-based for SQLSetPos) and reads the column with
// SQLGetData in 4096-byte pieces. SQL_SUCCESS_WITH_INFO means more follows; for text the driver
// keeps one byte for the terminator, so each full piece is 4095 bytes, and a 10000-byte text comes
// as 4095, 4095 and a last 1810. A null value leaves out empty.
bool ServerRows::readWhole(size_t row, size_t column, std::string& out) {
    const Odbc& api = odbc();
    if (!SQL_SUCCEEDED(api.setPos(stmt_, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
        return connection_.fail(SQL_HANDLE_STMT, stmt_, "Positioning on a row");
    Column& c = columns_[column];
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN r = api.getData(stmt_, SQLUSMALLINT(column + 1), c.cType, buffer, sizeof buffer, &indicator);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Reading a long value");
        if (indicator == SQL_NULL_DATA) break;
        size_t room = c.cType == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
        // indicator is the length still to come, or SQL_NO_TOTAL; only the last piece fits in less
        // than a full buffer.
        size_t got = (indicator == SQL_NO_TOTAL || size_t(indicator) > room) ? room : size_t(indicator);
        out.append(buffer, got);
        if (r == SQL_SUCCESS) break;
    }
    return true;
}

// Returns 1 with a block of rows, 0 at the end and -1 on failure. fetched is cleared first so a
// failed fetch counts no rows. overlong_ gets one entry per fetched row, but only rows holding an
// over-long cell have their cells sized.
int ServerRows::fetch() {
    const Odbc& api = odbc();
    statement_->fetched = 0;
    SQLRETURN r = api.fetch(stmt_);
    if (r == SQL_NO_DATA) return 0;
    if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Reading rows") ? 0 : -1;
    // Texts longer than their column's room are read whole now, before the next block.
    overlong_.assign(statement_->fetched, {});
    for (size_t column = 0; column < columns_.size(); ++column) {
        Column& c = columns_[column];
        if (c.cType != SQL_C_CHAR && c.cType != SQL_C_BINARY) continue;
        SQLLEN room = c.cType == SQL_C_CHAR ? c.width - 1 : c.width;
        for (SQLULEN row = 0; row < statement_->fetched; ++row) {
            SQLLEN n = c.indicators[row];
            // A length above the room, or SQL_NO_TOTAL, means the driver truncated the value.
            if (n == SQL_NULL_DATA || (n != SQL_NO_TOTAL && n <= room)) continue;
            auto& cells = overlong_[row];
            cells.resize(columns_.size());
            if (!readWhole(row, column, cells[column])) return -1;
            // The indicator is replaced by the whole length so value sees the real size.
            c.indicators[row] = SQLLEN(cells[column].size());
        }
    }
    return statement_->fetched ? 1 : 0;
}

// The first call fetches a block; later calls step through it and fetch the next block once it is
// used up. Once a fetch gives 0 or -1, ended_ makes every later call return 0, so an error is
// reported once.
int ServerRows::next() {
    if (ended_) return 0;
    if (started_ && current_ + 1 < statement_->fetched) {
        ++current_;
    } else {
        started_ = true;
        current_ = 0;
        int got = fetch();
        if (got <= 0) {
            ended_ = true;
            return got;
        }
    }
    return 1;
}

// Reads the current row's cell from its bound buffer slot; an unknown column, no current row or a
// null gives a default Value. Fixed-size types are copied out with memcpy rather than cast from
// the char buffer.
Value ServerRows::value(size_t column) const {
    if (column >= columns_.size() || current_ >= statement_->fetched) return Value();
    const Column& c = columns_[column];
    SQLLEN n = c.indicators[current_];
    if (n == SQL_NULL_DATA) return Value();
    const char* p = c.values.get() + size_t(c.width) * current_;
    switch (c.type) {
    case kTypeSmallInt: { int16_t x; std::memcpy(&x, p, 2); return Value::ofInteger(x, kTypeSmallInt); }
    case kTypeInteger: { int32_t x; std::memcpy(&x, p, 4); return Value::ofInteger(x); }
    case kTypeBoolean: { int32_t x; std::memcpy(&x, p, 4); return Value::ofInteger(x != 0, kTypeBoolean); }
    case kTypeFloat: { float x; std::memcpy(&x, p, 4); return Value::ofReal(x, kTypeFloat); }
    case kTypeDouble: { double x; std::memcpy(&x, p, 8); return Value::ofReal(x); }
    case kTypeDate: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        return Value::ofParts(kTypeDate, d.year, d.month, d.day);
    }
    case kTypeTime: {
        SQL_TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        return Value::ofParts(kTypeTime, t.hour, t.minute, t.second);
    }
    default: break;
    }
    // A text read whole by fetch takes the place of the truncated buffer; otherwise the buffer
    // holds n bytes, the terminator not counted.
    if (current_ < overlong_.size() && column < overlong_[current_].size() && !overlong_[current_][column].empty())
        return Value::ofText(overlong_[current_][column], c.type);
    return Value::ofText(Bytes(p, size_t(n)), c.type);
}

}  // namespace rt::db
