// The "ODBC" data source: a plug-in that registers a database engine whose
// descriptor is an ODBC connection string. SQL goes to the server as written
// (the engine supplies select and execute); results come back as cursors,
// errors as the engine's last error code and message.
//
// An application names it in a Database project item ("ODBC", byte 1, the
// connection string) or opens it from code by name; the runtime loads this
// DLL from beside the executable the first time the name is asked for.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "odbc_connection.h"
#include "result_cursor.h"
#include "runtime_interface.h"
#include "schema_rows.h"

using namespace odbcsource;

namespace odbcsource {
// One Runtime is shared by every function here. MORXPluginMain fills it before any table is
// registered.
Runtime& runtime() {
    static Runtime r;
    return r;
}
}  // namespace odbcsource

namespace {

// The three tables handed to the runtime. Each starts with the word 4, MORXPluginMain fills in the
// operation slots, and any slot left unset stays null.
void* engineTable[18] = {reinterpret_cast<void*>(4)};
void* resultTable[13] = {reinterpret_cast<void*>(4)};
void* schemaTable[13] = {reinterpret_cast<void*>(4)};

// The runtime passes back the objects this plug-in gave it through databaseFrom and cursorFrom, so
// each cast recovers the original type.
Connection& connectionOf(void* db) { return *static_cast<Connection*>(db); }
ResultCursor& resultOf(void* c) { return *static_cast<ResultCursor*>(c); }
SchemaRows& schemaOf(void* c) { return *static_cast<SchemaRows*>(c); }

// True when text, trimmed of leading whitespace and of trailing whitespace and semicolons, equals
// word regardless of case; word must be lowercase. Example: " COMMIT;\n" trims to "COMMIT" and
// matches "commit".
bool sameWord(const std::string& text, const char* word) {
    size_t from = text.find_first_not_of(" \t\r\n");
    size_t to = text.find_last_not_of(" \t\r\n;");
    if (from == std::string::npos) return false;
    std::string t = text.substr(from, to - from + 1);
    if (t.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(uint8_t(t[i])) != word[i]) return false;
    return true;
}

// Ownership passes to the runtime's cursor; schemaClose deletes the rows.
RuntimeObject* schemaCursor(std::unique_ptr<SchemaRows> rows) {
    return runtime().cursorFrom(rows.release(), schemaTable);
}

// ---- engine operations ----
void engClose(void* db) { delete &connectionOf(db); }

RuntimeObject* engSelect(void* db, StringValue* sqlText) {
    Connection& c = connectionOf(db);
    c.clearError();
    std::string sql = text(sqlText);
    SQLHSTMT stmt = c.newStatement();
    if (!stmt) return nullptr;
    SQLRETURN r = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQLINTEGER(sql.size()));
    SQLSMALLINT columns = 0;
    // SQL_NO_DATA is accepted, as in Connection::execute.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        c.fail(SQL_HANDLE_STMT, stmt, "Query");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return nullptr;
    }
    SQLNumResultCols(stmt, &columns);
    if (columns <= 0) {  // a statement without rows: it ran, there is no cursor
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return nullptr;
    }
    // The statement passes to the ResultCursor, which curClose deletes.
    return runtime().cursorFrom(new ResultCursor(c, stmt, sql), resultTable);
}

// There is no result; the runtime learns of a failure through engLastErrorCode and
// engLastErrorMessage.
void engExecute(void* db, StringValue* sqlText) {
    Connection& c = connectionOf(db);
    c.clearError();
    std::string sql = text(sqlText);
    // Transactions go through the driver, which keeps its own state of them.
    if (sameWord(sql, "commit")) c.endTransaction(true);
    else if (sameWord(sql, "rollback")) c.endTransaction(false);
    else c.execute(sql);
}

RuntimeObject* engTableSchema(void* db) {
    Connection& c = connectionOf(db);
    c.clearError();
    SQLHSTMT stmt = c.newStatement();
    if (!stmt) return nullptr;
    auto rows = std::make_unique<SchemaRows>(std::vector<std::string>{"TableName"});
    // Only objects of type TABLE are listed. Column 3 of the result is the table name, and rows
    // whose name is null are skipped.
    if (!SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS))) {
        c.fail(SQL_HANDLE_STMT, stmt, "Listing tables");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return nullptr;
    }
    char name[256];
    SQLLEN indicator = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        if (SQL_SUCCEEDED(SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &indicator)) && indicator != SQL_NULL_DATA)
            rows->add({SchemaRows::Cell::text(name)});
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return schemaCursor(std::move(rows));
}

RuntimeObject* engFieldSchema(void* db, StringValue* tableName) {
    Connection& c = connectionOf(db);
    c.clearError();
    std::string table = text(tableName);
    // Key columns first, to mark them.
    std::vector<std::string> keys;
    // A failed key lookup is not reported: keys stays empty and no column is marked primary.
    if (SQLHSTMT k = c.newStatement()) {
        char name[256];
        SQLLEN indicator = 0;
        // Column 4 of SQLPrimaryKeys is the column name.
        if (SQL_SUCCEEDED(SQLPrimaryKeys(k, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(k)))
                if (SQL_SUCCEEDED(SQLGetData(k, 4, SQL_C_CHAR, name, sizeof name, &indicator)) &&
                    indicator != SQL_NULL_DATA)
                    keys.push_back(name);
        SQLFreeHandle(SQL_HANDLE_STMT, k);
    }
    SQLHSTMT stmt = c.newStatement();
    if (!stmt) return nullptr;
    if (!SQL_SUCCEEDED(SQLColumns(stmt, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS, nullptr, 0))) {
        c.fail(SQL_HANDLE_STMT, stmt, "Listing columns");
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return nullptr;
    }
    auto rows = std::make_unique<SchemaRows>(std::vector<std::string>{"ColumnName", "FieldType", "IsPrimary", "AllowNull"});
    char name[256];
    SQLSMALLINT dataType = 0, nullable = 0;
    SQLLEN indicator = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        // In SQLColumns rows, column 4 is the name, 5 the SQL data type and 11 the nullability,
        // read in that order.
        if (!SQL_SUCCEEDED(SQLGetData(stmt, 4, SQL_C_CHAR, name, sizeof name, &indicator)) || indicator == SQL_NULL_DATA)
            continue;
        SQLGetData(stmt, 5, SQL_C_SSHORT, &dataType, 0, &indicator);
        SQLGetData(stmt, 11, SQL_C_SSHORT, &nullable, 0, &indicator);
        bool primary = false;
        // Names are compared exactly, case included.
        for (const auto& k : keys) primary = primary || k == name;
        rows->add({SchemaRows::Cell::text(name), SchemaRows::Cell::integer(runtimeType(dataType)),
                   SchemaRows::Cell::boolean(primary), SchemaRows::Cell::boolean(nullable != SQL_NO_NULLS)});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // A table the server does not have has no field schema.
    return rows->rowCount() ? schemaCursor(std::move(rows)) : nullptr;
}

int32_t engLastErrorCode(void* db) { return connectionOf(db).errorCode(); }
StringValue* engLastErrorMessage(void* db) {
    const std::string& m = connectionOf(db).errorMessage();
    // An empty message gives nil rather than an empty string.
    return m.empty() ? nullptr : newString(m);
}
void engCommit(void* db) {
    connectionOf(db).clearError();
    connectionOf(db).endTransaction(true);
}
void engRollback(void* db) {
    connectionOf(db).clearError();
    connectionOf(db).endTransaction(false);
}

// The name is lowercased first, so "DBMS" and "dbms" both match. "driver" and "drivername" ask for
// the same value, and unknown names give nil.
StringValue* engProperty(void* db, StringValue* nameText) {
    static const struct { const char* name; SQLUSMALLINT info; } kInfo[] = {
        {"dbms", SQL_DBMS_NAME}, {"dbmsversion", SQL_DBMS_VER}, {"driver", SQL_DRIVER_NAME},
        {"drivername", SQL_DRIVER_NAME}, {"database", SQL_DATABASE_NAME}, {"user", SQL_USER_NAME},
    };
    std::string name = text(nameText);
    for (auto& c : name) c = char(std::tolower(uint8_t(c)));
    for (const auto& i : kInfo)
        if (name == i.name) return newString(connectionOf(db).info(i.info));
    return nullptr;
}

// ---- cursor operations ----
void curClose(void* c) { delete &resultOf(c); }
int32_t curColumnCount(void* c) { return resultOf(c).columnCount(); }
StringValue* curColumnName(void* c, int32_t column) { return newString(resultOf(c).columnName(column)); }
void curColumnValue(void* c, int32_t column, const void** bytes, int32_t* type, int32_t* length) {
    resultOf(c).value(column, bytes, type, length);
}
// Values need no release here; both cursor tables use this empty routine.
void curReleaseValue(void*) {}
int32_t curNext(void* c) { return resultOf(c).next() ? 1 : 0; }
void curDeleteRow(void* c) { resultOf(c).deleteRow(); }
// Returns 0 without writing name or identity when the cursor has none for the column.
int32_t curColumnIdentity(void* c, int32_t column, StringValue** name, StringValue** identity) {
    std::string n, i;
    if (!resultOf(c).identity(column, n, i)) return 0;
    *name = newString(n);
    *identity = newString(i);
    return 1;
}
void curUpdateRow(void* c, ColumnChange* changes) { resultOf(c).updateRow(changes); }

void schemaClose(void* c) { delete &schemaOf(c); }
int32_t schemaColumnCount(void* c) { return schemaOf(c).columnCount(); }
StringValue* schemaColumnName(void* c, int32_t column) { return newString(schemaOf(c).columnName(column)); }
void schemaColumnValue(void* c, int32_t column, const void** bytes, int32_t* type, int32_t* length) {
    schemaOf(c).value(column, bytes, type, length);
}
int32_t schemaNext(void* c) { return schemaOf(c).next() ? 1 : 0; }

// ---- the data source ----
// The factory: the descriptor is the connection string; a failure is told on
// the Database being opened.
RuntimeObject* openODBC(StringValue* descriptor, RuntimeObject* database) {
    auto connection = std::make_unique<Connection>();
    if (!connection->connect(text(descriptor))) {
        // The error is set only when there is a Database to carry it.
        if (database) runtime().setError(database, connection->errorCode(), newString(connection->errorMessage()));
        return nullptr;
    }
    // The runtime now owns the Connection; engClose deletes it.
    return runtime().databaseFrom(connection.release(), engineTable);
}

// Turns a function pointer into a table word.
template <typename F>
void* word(F f) {
    return reinterpret_cast<void*>(f);
}

}  // namespace

// Each runtime entry is resolved by name. If any is missing, the function returns before filling
// or registering anything, so no ODBC data source exists.
extern "C" __declspec(dllexport) void MORXPluginMain(void* (*resolve)(const char*)) {
    Runtime& r = runtime();
    r.databaseFrom = reinterpret_cast<decltype(r.databaseFrom)>(resolve("MORXdbDatabaseFromDBDatabase"));
    r.cursorFrom = reinterpret_cast<decltype(r.cursorFrom)>(resolve("MORXdbCursorFromDBCursor"));
    r.setError = reinterpret_cast<decltype(r.setError)>(resolve("MORXDatabaseSetError"));
    r.buildString = reinterpret_cast<decltype(r.buildString)>(resolve("MORXBuildString"));
    r.cString = reinterpret_cast<decltype(r.cString)>(resolve("StringGetCString"));
    r.length = reinterpret_cast<decltype(r.length)>(resolve("StringLen"));
    r.unlockString = reinterpret_cast<decltype(r.unlockString)>(resolve("MORXUnlockString"));
    r.registerEngine = reinterpret_cast<decltype(r.registerEngine)>(resolve("PluginRegisterDBEngine"));
    r.registerCursor = reinterpret_cast<decltype(r.registerCursor)>(resolve("PluginRegisterDBCursor"));
    r.registerDataSource = reinterpret_cast<decltype(r.registerDataSource)>(resolve("RegisterDataSource"));
    if (!r.databaseFrom || !r.cursorFrom || !r.setError || !r.buildString || !r.cString || !r.length ||
        !r.unlockString || !r.registerEngine || !r.registerCursor || !r.registerDataSource)
        return;

    // Table slots are filled before registration, so the runtime never sees a table without its
    // operations.
    engineTable[2] = word(&engClose), engineTable[3] = word(&engTableSchema), engineTable[4] = word(&engFieldSchema);
    engineTable[5] = word(&engSelect), engineTable[6] = word(&engExecute);
    engineTable[13] = word(&engLastErrorCode), engineTable[14] = word(&engLastErrorMessage);
    engineTable[15] = word(&engCommit), engineTable[16] = word(&engRollback), engineTable[17] = word(&engProperty);
    resultTable[2] = word(&curClose), resultTable[3] = word(&curColumnCount), resultTable[4] = word(&curColumnName);
    resultTable[6] = word(&curColumnValue), resultTable[7] = word(&curReleaseValue), resultTable[8] = word(&curNext);
    resultTable[9] = word(&curDeleteRow), resultTable[11] = word(&curColumnIdentity);
    resultTable[12] = word(&curUpdateRow);
    schemaTable[2] = word(&schemaClose), schemaTable[3] = word(&schemaColumnCount);
    schemaTable[4] = word(&schemaColumnName), schemaTable[6] = word(&schemaColumnValue);
    schemaTable[7] = word(&curReleaseValue), schemaTable[8] = word(&schemaNext);
    r.registerEngine(engineTable);
    r.registerCursor(resultTable);
    // The schema table is registered as a second cursor kind, beside the result table.
    r.registerCursor(schemaTable);
    // openODBC becomes the factory for the name "ODBC".
    r.registerDataSource("ODBC", reinterpret_cast<void*>(&openODBC));
}
