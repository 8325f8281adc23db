// copy: the tables and rows of a file into another database.
//
// "sqlite:PATH" is built in when the SQLite sources were found at build time;
// "odbc:CONNECTION STRING" goes through odbc32 to whatever driver the string
// names. Rows go in batches, each batch one transaction, and the row counts of
// both sides are compared at the end. A table that already exists on the
// target stops the copy before anything is written: it is never dropped or
// emptied.
#include <windows.h>
#include <io.h>
#include <sql.h>
#include <sqlext.h>

#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

#if DBTOOL_WITH_SQLITE
#include "sqlite3.h"
#endif

namespace dbtool {

using namespace rt::db;

namespace {

// Rows per target transaction. This is also the row count a table must exceed before a progress
// bar is shown.
constexpr long long kBatchRows = 20000;

// The target's CREATE TABLE (mapped types, NOT NULL, the primary key) and a
// parameterised INSERT of every column, the same for every kind of target.
std::pair<std::string, std::string> targetStatements(const TableSchema& t, const std::vector<ColumnSchema>& columns) {
    // For example, table T with a non-null key column a and a nullable column b gives "CREATE
    // TABLE T (a <type> NOT NULL, b <type>, PRIMARY KEY (a))" and "INSERT INTO T (a, b) VALUES (?,
    // ?)", with names passed through sqlName.
    std::string create = "CREATE TABLE " + sqlName(t.name) + " (", insert = "INSERT INTO " + sqlName(t.name) + " (",
                marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        create += (i ? ", " : "") + sqlName(columns[i].name) + " " + portableTypeName(columns[i].type);
        if (!columns[i].allowNull) create += " NOT NULL";
        insert += (i ? ", " : "") + sqlName(columns[i].name);
        marks += i ? ", ?" : "?";
    }
    if (!t.keyColumns.empty()) {
        create += ", PRIMARY KEY (";
        for (size_t k = 0; k < t.keyColumns.size(); ++k)
            create += (k ? ", " : "") + sqlName(t.columnByIndex(t.keyColumns[k])->name);
        create += ")";
    }
    return {create + ")", insert + ") VALUES (" + marks + ")"};
}

// A progress bar on a terminal; nothing when standard error is a file or pipe.
class Progress {
public:
    // The bar is shown only when more than kBatchRows rows exist, which also keeps total_ above
    // zero for the division in at.
    explicit Progress(long long total) : total_(total), shown_(_isatty(_fileno(stderr)) && total > kBatchRows) {}
    void at(long long done) {
        if (!shown_) return;
        // For example, 30000 of 60000 rows gives 50, which draws 20 of the 40 '#'.
        int percent = int(done * 100 / total_);
        // The bar is redrawn only when the whole percentage changes, not for every batch.
        if (percent == last_) return;
        last_ = percent;
        // The '\r' returns to the start of the line, so each draw overwrites the previous one.
        std::fprintf(stderr, "\r[%-40s] %3d%%", std::string(size_t(percent * 40 / 100), '#').c_str(), percent);
    }
    ~Progress() {
        // Ends the bar's line so that later output starts on a fresh line.
        if (shown_) std::fprintf(stderr, "\n");
    }

private:
    long long total_;
    bool shown_;
    int last_ = -1;
};

#if DBTOOL_WITH_SQLITE
// Creates each table in a new SQLite file, inserts its rows through one prepared statement in
// batches of kBatchRows, each batch its own transaction, and then compares SQLite's row count with
// the number inserted.
int copyToSqlite(DatabaseEngine& engine, const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // On failure sqlite3_open_v2 may still return a handle, whose message is printed.
        // sqlite3_close accepts a null handle.
        std::fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return kExitFailed;
    }
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        std::fprintf(stderr, "sqlite: %s\n  in: %.200s\n", sqlite3_errmsg(db), sql.c_str());
        return false;
    };
    int result = kExitOk;
    const std::vector<const TableSchema*> tables = tablesInCreationOrder(engine);
    for (const TableSchema* t : tables) {
        auto columns = columnsInOrder(*t);
        const auto [create, insert] = targetStatements(*t, columns);
        // A failing CREATE stops the whole copy. Tables already copied stay in the file.
        if (!exec(create)) { result = kExitFailed; break; }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            result = kExitFailed;
            break;
        }
        long long total = 0;
        {
            // Counts the rows through a cursor over the first column, only to size the progress
            // bar. The table must have at least one column.
            auto counter = engine.openTableCursor(t->name, {columns.front().name}, nullptr);
            while (counter && counter->next()) ++total;
        }
        Progress progress(total);
        long long copied = 0;
        bool ok = exec("BEGIN");
        // The lambda returns false and sets ok on a SQLite failure. Afterwards, read false with ok
        // still true means the engine side failed.
        bool read = ok && forEachRow(engine, *t, columns, [&](const std::vector<Value>& row) {
            for (size_t i = 0; i < row.size(); ++i) {
                const Value& v = row[i];
                // SQLite parameter numbers start at 1.
                int c = int(i) + 1;
                switch (v.type) {
                case kTypeNull: sqlite3_bind_null(statement, c); break;
                case kTypeSmallInt: case kTypeInteger: case kTypeBoolean: sqlite3_bind_int(statement, c, v.integer); break;
                case kTypeFloat: case kTypeDouble: sqlite3_bind_double(statement, c, v.real); break;
                case kTypeLongVarBinary:
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary texts below
                    // may go out of scope right after binding.
                    sqlite3_bind_blob(statement, c, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT);
                    break;
                case kTypeDate: case kTypeTime: {
                    std::string text = plainText(v);
                    sqlite3_bind_text(statement, c, text.data(), int(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    // Other values, texts among them, are bound as UTF-8 converted from the file's
                    // text.
                    std::string text = fileTextToUtf8(v.text);
                    sqlite3_bind_text(statement, c, text.data(), int(text.size()), SQLITE_TRANSIENT);
                }
                }
            }
            if (sqlite3_step(statement) != SQLITE_DONE) {
                std::fprintf(stderr, "sqlite: table %s: %s\n", t->name.c_str(), sqlite3_errmsg(db));
                return ok = false;
            }
            // A reset lets the statement run again for the next row. The bindings are replaced per
            // column by the next row's values.
            sqlite3_reset(statement);
            // For example, row 40000 commits the second batch and opens the third transaction.
            if (++copied % kBatchRows == 0) {
                if (!exec("COMMIT") || !exec("BEGIN")) return ok = false;
                progress.at(copied);
            }
            return true;
        });
        sqlite3_finalize(statement);
        if (!read || !ok) {
            if (!read && ok) reportEngineError(engine, "table " + t->name);
            // The rollback discards only the batch under way. Batches committed before it stay.
            exec("ROLLBACK");
            result = kExitFailed;
            break;
        }
        if (!exec("COMMIT")) { result = kExitFailed; break; }
        progress.at(copied);
        // The rows as SQLite counts them.
        sqlite3_stmt* count = nullptr;
        // The count stays -1 if counting fails, which never equals copied, so the table is
        // reported as a failure.
        long long there = -1;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + sqlName(t->name)).c_str(), -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            there = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        std::printf("table %s: %lld rows copied%s\n", t->name.c_str(), copied,
                    there == copied ? "" : (", but the target holds " + std::to_string(there)).c_str());
        if (there != copied) result = kExitFailed;
    }
    sqlite3_close(db);
    return result;
}
#endif

// ---- ODBC ------------------------------------------------------------------

// Every diagnostic record of a handle as "[SQLSTATE] message; ...".
std::string odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string out;
    // Reads records 1, 2, ... until SQLGetDiagRec stops succeeding. A null handle yields no
    // records.
    for (SQLSMALLINT n = 1; handle; ++n) {
        SQLCHAR state[6] = {}, message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, n, state, &native, message, sizeof message, &length))) break;
        std::string text(reinterpret_cast<char*>(message));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        out += (out.empty() ? "[" : "; [") + std::string(reinterpret_cast<char*>(state)) + "] " + text;
    }
    return out.empty() ? "no diagnostics from the driver" : out;
}

// One connection through the driver manager; each failure is printed with the
// driver's SQLSTATE and message and what was being done.
class OdbcTarget {
public:
    // Handles are freed connection first, then environment. A connection is disconnected only if
    // connect succeeded.
    ~OdbcTarget() {
        if (dbc_) {
            if (connected_) SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    bool connect(const std::string& connection) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
            std::fprintf(stderr, "odbc: no ODBC environment (is odbc32 and a driver manager installed?)\n");
            return false;
        }
        // ODBC requires the version attribute on the environment before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) return fail(SQL_HANDLE_ENV, env_, "connect");
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // SQL_DRIVER_NOPROMPT means no dialog is shown: an incomplete connection string fails
        // instead.
        SQLRETURN r = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, out, sizeof out, &outLength,
                                       SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r)) return fail(SQL_HANDLE_DBC, dbc_, "connect");
        connected_ = true;
        // PostgreSQL's ANSI driver takes no UTF-16 parameters: texts go to it
        // as UTF-8 on a connection told so. Other drivers get UTF-16.
        char dbms[64] = {};
        SQLSMALLINT length = 0;
        // UTF-8 is used only when the DBMS name is exactly "PostgreSQL" and the SET succeeds.
        // Otherwise utf8Text_ stays false and texts go as UTF-16.
        if (SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, dbms, sizeof dbms, &length)) &&
            std::strcmp(dbms, "PostgreSQL") == 0)
            utf8Text_ = exec("SET client_encoding TO 'UTF8'", "set the client encoding");
        return true;
    }

    // Whether texts go as UTF-8 bytes rather than UTF-16.
    bool utf8Text() const { return utf8Text_; }

    bool setAutocommit(bool on) {
        SQLRETURN r = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                        SQL_IS_UINTEGER);
        // fail prints the diagnostics and returns false, so this yields false after printing.
        return SQL_SUCCEEDED(r) || fail(SQL_HANDLE_DBC, dbc_, "turn autocommit off");
    }

    bool endTransaction(bool commit, const std::string& context) {
        if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK))) return true;
        // A failed rollback returns false without printing. Only a failed commit is reported.
        return commit ? fail(SQL_HANDLE_DBC, dbc_, context + ": commit") : false;
    }

    SQLHSTMT newStatement() {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
            fail(SQL_HANDLE_DBC, dbc_, "statement handle");
            return SQL_NULL_HSTMT;
        }
        return stmt;
    }

    // Runs a statement; on failure prints why unless quiet.
    bool exec(const std::string& sql, const std::string& context, bool quiet = false) {
        // Each call uses a fresh statement handle, freed before returning.
        SQLHSTMT stmt = newStatement();
        if (!stmt) return false;
        SQLRETURN r = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
        // SQL_NO_DATA, as a statement that touches no rows returns, counts as success.
        bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
        if (!ok && !quiet) fail(SQL_HANDLE_STMT, stmt, context, sql);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return ok;
    }

    // The rows of a table as the target counts them; -1 when it cannot.
    long long count(const std::string& table) {
        SQLHSTMT stmt = newStatement();
        if (!stmt) return -1;
        std::string sql = "SELECT COUNT(*) FROM " + sqlName(table);
        long long rows = -1;
        SQLBIGINT n = 0;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
            SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &n, sizeof n, &indicator)) && indicator != SQL_NULL_DATA)
            rows = n;
        else
            fail(SQL_HANDLE_STMT, stmt, "table " + table + ": count", sql);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }

    // Always returns false, so callers can return its result directly.
    bool fail(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& context, const std::string& sql = {}) {
        std::fprintf(stderr, "odbc: %s: %s\n", context.c_str(), odbcDiagnostics(handleType, handle).c_str());
        if (!sql.empty()) std::fprintf(stderr, "  in: %.200s\n", sql.c_str());
        return false;
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool utf8Text_ = false;
};

// How one column travels as a parameter: its C type, its SQL type and the
// buffer a fixed-size value is converted into for each row.
struct OdbcParameter {
    // These defaults (character text) apply to any type parameterFor does not list.
    SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLLEN indicator = 0;
    // The driver keeps the addresses bound here and reads them at SQLExecute. Each parameter must
    // therefore stay at the same address from binding until execution.
    union {
        SQLSMALLINT smallInt;
        SQLINTEGER integer;
        SQLREAL real;
        SQLDOUBLE dbl;
        SQLCHAR bit;
        SQL_DATE_STRUCT date;
        SQL_TIME_STRUCT time;
    } fixed{};
};

// columnSize holds the precision of fixed types. Text and byte types leave it 0, and bindValue
// sets it from each value's length.
OdbcParameter parameterFor(uint8_t type, bool utf8Text) {
    OdbcParameter p;
    switch (type) {
    case kTypeSmallInt: p.cType = SQL_C_SSHORT, p.sqlType = SQL_SMALLINT, p.columnSize = 5; break;
    case kTypeInteger: p.cType = SQL_C_SLONG, p.sqlType = SQL_INTEGER, p.columnSize = 10; break;
    case kTypeFloat: p.cType = SQL_C_FLOAT, p.sqlType = SQL_REAL, p.columnSize = 7; break;
    case kTypeDouble: p.cType = SQL_C_DOUBLE, p.sqlType = SQL_DOUBLE, p.columnSize = 15; break;
    case kTypeDate: p.cType = SQL_C_TYPE_DATE, p.sqlType = SQL_TYPE_DATE, p.columnSize = 10; break;
    case kTypeTime: p.cType = SQL_C_TYPE_TIME, p.sqlType = SQL_TYPE_TIME, p.columnSize = 8; break;
    case kTypeBoolean: p.cType = SQL_C_BIT, p.sqlType = SQL_BIT, p.columnSize = 1; break;
    // Texts as UTF-16 for the driver to convert to the server's encoding, or as UTF-8.
    case kTypeVarChar:
        if (utf8Text) p.cType = SQL_C_CHAR, p.sqlType = SQL_VARCHAR;
        else p.cType = SQL_C_WCHAR, p.sqlType = SQL_WVARCHAR;
        break;
    case kTypeLongVarChar:
        if (utf8Text) p.cType = SQL_C_CHAR, p.sqlType = SQL_LONGVARCHAR;
        else p.cType = SQL_C_WCHAR, p.sqlType = SQL_WLONGVARCHAR;
        break;
    // Bytes go as varbinary: some drivers take a long varbinary parameter for
    // a large object of their own rather than a value of the column.
    case kTypeLongVarBinary: p.cType = SQL_C_BINARY, p.sqlType = SQL_VARBINARY; break;
    default: p.cType = SQL_C_CHAR, p.sqlType = SQL_VARCHAR; break;
    }
    return p;
}

// Binds one value of a row; texts and bytes are read where the row holds them.
bool bindValue(SQLHSTMT stmt, SQLUSMALLINT number, OdbcParameter& p, const Value& v, std::string& scratch) {
    // Binding is redone for every row because a text's buffer and length change from row to row.
    SQLPOINTER data = &p.fixed;
    SQLLEN bufferLength = 0;
    SQLULEN columnSize = p.columnSize;
    p.indicator = 0;
    if (v.isNull()) {
        p.indicator = SQL_NULL_DATA;
        // A NULL of a text type, whose column size is 0, is bound with size 1.
        if (!columnSize) columnSize = 1;
    } else {
        switch (p.cType) {
        case SQL_C_SSHORT: p.fixed.smallInt = SQLSMALLINT(v.integer); break;
        case SQL_C_SLONG: p.fixed.integer = v.integer; break;
        case SQL_C_FLOAT: p.fixed.real = float(v.real); break;
        case SQL_C_DOUBLE: p.fixed.dbl = v.real; break;
        case SQL_C_BIT: p.fixed.bit = v.integer ? 1 : 0; break;
        case SQL_C_TYPE_DATE:
            p.fixed.date = {SQLSMALLINT(v.parts[0]), SQLUSMALLINT(v.parts[1]), SQLUSMALLINT(v.parts[2])};
            break;
        case SQL_C_TYPE_TIME:
            p.fixed.time = {SQLUSMALLINT(v.parts[0]), SQLUSMALLINT(v.parts[1]), SQLUSMALLINT(v.parts[2])};
            break;
        case SQL_C_WCHAR: {
            std::wstring wide = fileTextToWide(v.text);
            // The wide characters are copied as bytes into this column's scratch, which keeps them
            // alive until SQLExecute. For example, 5 characters take 10 bytes with the 2-byte
            // wchar_t of Windows, while the column size stays 5 characters.
            scratch.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
            data = scratch.data();
            p.indicator = bufferLength = SQLLEN(scratch.size());
            columnSize = wide.empty() ? 1 : wide.size();
            break;
        }
        default: {
            // Bytes as they are, texts in UTF-8; a value of another type
            // (which a column does not hold) goes as its text.
            const std::string& bytes = v.type == kTypeLongVarBinary ? v.text : (scratch = unicodeText(v));
            data = const_cast<char*>(bytes.data());
            p.indicator = SQLLEN(bytes.size());
            bufferLength = SQLLEN(bytes.size());
            columnSize = bytes.empty() ? 1 : bytes.size();
        }
        }
    }
    // The decimal digits are 0 for every type. The indicator carries either the byte length or
    // SQL_NULL_DATA.
    return SQL_SUCCEEDED(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, p.cType, p.sqlType, columnSize, 0, data,
                                          bufferLength, &p.indicator));
}

int copyToOdbc(DatabaseEngine& engine, const std::string& connection) {
    OdbcTarget target;
    if (!target.connect(connection)) return kExitFailed;
    // Rows go through a parameterised statement prepared per table, in batches of kBatchRows
    // committed explicitly, after which the target's count is compared with the number sent.
    const std::vector<const TableSchema*> tables = tablesInCreationOrder(engine);
    // Every table is looked for before the first is made, so that a copy onto
    // a target that already holds one of them writes nothing at all.
    for (const TableSchema* t : tables)
        if (target.exec("SELECT 1 FROM " + sqlName(t->name) + " WHERE 1 = 0", {}, true)) {
            std::fprintf(stderr, "dbtool: table %s already exists on the target; nothing was copied "
                                 "(copy never changes an existing table)\n", t->name.c_str());
            return kExitFailed;
        }
    // With autocommit off, nothing is committed except by endTransaction, which makes each batch
    // one transaction.
    if (!target.setAutocommit(false)) return kExitFailed;
    for (const TableSchema* t : tables) {
        auto columns = columnsInOrder(*t);
        const auto [create, insert] = targetStatements(*t, columns);
        std::string context = "table " + t->name;
        // The CREATE is committed on its own, before any row is inserted, so a later failure
        // leaves the table in place.
        if (!target.exec(create, context + ": create") || !target.endTransaction(true, context + ": create")) {
            target.endTransaction(false, context);
            return kExitFailed;
        }
        SQLHSTMT statement = target.newStatement();
        if (!statement) return kExitFailed;
        if (!SQL_SUCCEEDED(SQLPrepare(statement, (SQLCHAR*)insert.c_str(), SQL_NTS))) {
            target.fail(SQL_HANDLE_STMT, statement, context + ": prepare", insert);
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return kExitFailed;
        }
        std::vector<OdbcParameter> parameters;
        // parameters is filled once, before any binding, and never resized. The addresses bound
        // into it therefore stay valid through every SQLExecute.
        for (const auto& c : columns) parameters.push_back(parameterFor(c.type, target.utf8Text()));
        long long total = 0;
        {
            auto counter = engine.openTableCursor(t->name, {columns.front().name}, nullptr);
            while (counter && counter->next()) ++total;
        }
        Progress progress(total);
        long long copied = 0;
        bool ok = true;
        // One scratch string per column keeps every bound text buffer alive until the row's
        // SQLExecute.
        std::vector<std::string> scratch(columns.size());
        bool read = forEachRow(engine, *t, columns, [&](const std::vector<Value>& row) {
            for (size_t i = 0; i < row.size(); ++i)
                if (!bindValue(statement, SQLUSMALLINT(i + 1), parameters[i], row[i], scratch[i])) {
                    target.fail(SQL_HANDLE_STMT, statement, context + ": column " + columns[i].name);
                    return ok = false;
                }
            SQLRETURN r = SQLExecute(statement);
            if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
                target.fail(SQL_HANDLE_STMT, statement,
                            context + ": row " + std::to_string(copied + 1) + " (key " + plainText(row.front()) + ")");
                return ok = false;
            }
            if (++copied % kBatchRows == 0) {
                if (!target.endTransaction(true, context)) return ok = false;
                progress.at(copied);
            }
            return true;
        });
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        if (!read || !ok) {
            if (!read && ok) reportEngineError(engine, context);
            target.endTransaction(false, context);
            std::fprintf(stderr, "dbtool: table %s: the batch under way was rolled back; %lld rows were committed\n",
                         t->name.c_str(), copied - copied % kBatchRows);
            return kExitFailed;
        }
        if (!target.endTransaction(true, context)) return kExitFailed;
        progress.at(copied);
        long long there = target.count(t->name);
        // Ends the transaction the count opened, since autocommit is off.
        target.endTransaction(false, context);
        std::printf("table %s: %lld rows copied%s\n", t->name.c_str(), copied,
                    there == copied ? "" : (", but the target holds " + std::to_string(there)).c_str());
        // The first mismatch stops the copy. Earlier tables stay on the target.
        if (there != copied) return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

int commandCopy(Args args) {
    std::string to;
    // --to is required, and exactly one argument must remain: the source file.
    if (!takeOption(args, "--to", to) || args.size() != 1) return kExitUsage;
    if (to.compare(0, 7, "sqlite:") == 0) {
#if DBTOOL_WITH_SQLITE
        DatabaseEngine engine;
        if (!openExisting(engine, args[0])) return kExitFailed;
        // The path follows the "sqlite:" prefix. An existing file is refused, so no CREATE ever
        // meets tables already there.
        FILE* exists = std::fopen(to.c_str() + 7, "rb");
        if (exists) {
            std::fclose(exists);
            std::fprintf(stderr, "dbtool: %s exists; copy makes a new SQLite file\n", to.c_str() + 7);
            return kExitFailed;
        }
        return copyToSqlite(engine, to.substr(7));
#else
        std::fprintf(stderr, "dbtool: copying to SQLite is not built in (the SQLite sources were not found at build time)\n");
        return kExitFailed;
#endif
    }
    if (to.compare(0, 5, "odbc:") == 0) {
        DatabaseEngine engine;
        if (!openExisting(engine, args[0])) return kExitFailed;
        // Everything after "odbc:" goes to the driver manager unchanged as the connection string.
        return copyToOdbc(engine, to.substr(5));
    }
    std::fprintf(stderr, "dbtool: --to takes sqlite:PATH or \"odbc:CONNECTION STRING\"\n");
    return kExitUsage;
}

}  // namespace dbtool
