/*
 * Maps the runtime's table operations onto SQL run through a ServerConnection, so that a server
 * database behaves like the built-in engine. ServerEngine keeps a copy of the server's schema,
 * which it reads again when a name is not found, on tableNames and after each created table or
 * added column. It turns the runtime's texts into typed parameters and builds CREATE, ALTER and
 * INSERT statements from them. openTableCursor sends the part of a condition the server can decide
 * as a WHERE clause and returns a ServerTableCursor; the cursor reads rows in key order and
 * deletes or updates the current row by the key values or ctid fetched with it. Server diagnostics
 * reach the runtime through failFromServer, and openServerEngine returns the connected engine as
 * an opaque pointer.
 */
#include "database/server_engine.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "database/builtin_engine_ops.h"
#include "database/executor_scan.h"
#include "database/page_format.h"
#include "database/server_connection.h"
#include "database/text_values.h"

namespace rt::db {
namespace {

// A server table as the built-in engine would describe it: columns in folded
// name order, each with its declaration index, and the server's spelling of
// the names (by declaration index).
struct ServerTable {
    // Columns are kept in folded name order; each ColumnSchema.index is the column's position in
    // the server's declaration order, which also indexes serverColumns.
    TableSchema schema;
    // The server's own spelling of each column name, used in SQL so that quoting matches the name
    // exactly as it was declared.
    std::vector<std::string> serverColumns;
};

// Wraps a name in double quotes and doubles any quote inside it, so that a"b becomes "a""b" and
// keeps its case on the server.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

// Server type names for the runtime types that can be created; any other type, kTypeTimestamp
// included, gives null, and createTable and addColumn refuse it.
const char* serverTypeName(int type) {
    switch (type) {
    case kTypeSmallInt: return "smallint";
    case kTypeInteger: return "integer";
    case kTypeVarChar: return "varchar";
    case kTypeFloat: return "real";
    case kTypeDouble: return "double precision";
    case kTypeDate: return "date";
    case kTypeTime: return "time";
    case kTypeBoolean: return "boolean";
    case kTypeLongVarChar: return "text";
    case kTypeLongVarBinary: return "bytea";
    default: return nullptr;
    }
}

namespace {

// Server names are compared in lower case. bigint is read as an integer, numeric as a double and
// character as varchar, and a name that is not in the table is read as varchar text.
uint8_t typeOfServerColumn(std::string name) {
    for (auto& c : name) c = char(std::tolower(uint8_t(c)));
    static const struct { const char* name; uint8_t type; } names[] = {
        {"smallint", kTypeSmallInt}, {"integer", kTypeInteger}, {"bigint", kTypeInteger},
        {"character varying", kTypeVarChar}, {"character", kTypeVarChar}, {"real", kTypeFloat},
        {"double precision", kTypeDouble}, {"numeric", kTypeDouble}, {"date", kTypeDate},
        {"time without time zone", kTypeTime}, {"timestamp without time zone", kTypeTimestamp},
        {"boolean", kTypeBoolean}, {"text", kTypeLongVarChar}, {"bytea", kTypeLongVarBinary},
    };
    for (const auto& n : names)
        if (name == n.name) return n.type;
    return kTypeVarChar;  // read as text
}

// The placeholder of a value for a column of the type: the text is cast on the server.
std::string placeholder(int type) {
    // Text and binary values go in as they are; every other type arrives as text and the server
    // casts it, so "12" for an integer column becomes CAST(? AS integer).
    if (type == kTypeVarChar || type == kTypeLongVarChar || type == kTypeLongVarBinary) return "?";
    return std::string("CAST(? AS ") + serverTypeName(type) + ")";
}

// Used with %.9g for float and %.17g for double: these are the digit counts that print any float
// or double so that it reads back to the same value.
std::string printed(const char* format, double x) {
    char b[40];
    std::snprintf(b, sizeof b, format, x);
    return b;
}

// Zero-pads dates as 2024-03-05 and times as 09:05:00, the forms the server's date and time casts
// accept.
std::string partsText(const char* format, int a, int b, int c) {
    char t[40];
    std::snprintf(t, sizeof t, format, a, b, c);
    return t;
}

// The parameter that stores or selects a value exactly.
ServerParameter valueParameter(const Value& v) {
    // Each value becomes text that the matching placeholder casts. Booleans become true/false, and
    // a null value sets the null flag and leaves bytes empty.
    ServerParameter p;
    switch (v.type) {
    case kTypeNull: p.null = true; break;
    case kTypeSmallInt: case kTypeInteger: p.bytes = std::to_string(v.integer); break;
    case kTypeBoolean: p.bytes = v.integer ? "true" : "false"; break;
    case kTypeFloat: p.bytes = printed("%.9g", v.real); break;
    case kTypeDouble: p.bytes = printed("%.17g", v.real); break;
    case kTypeDate: p.bytes = partsText("%04d-%02d-%02d", v.parts[0], v.parts[1], v.parts[2]); break;
    case kTypeTime: p.bytes = partsText("%02d:%02d:%02d", v.parts[0], v.parts[1], v.parts[2]); break;
    case kTypeLongVarBinary: p.binary = true; p.bytes = v.text; break;
    default: p.bytes = v.text; break;
    }
    return p;
}

// PostgreSQL's name for a Windows code page, or null for one it does not know.
const char* codePageEncoding(UINT codePage) {
    // Takes the process's ANSI code page from GetACP; a code page with no entry here leaves the
    // server's default client encoding unchanged.
    switch (codePage) {
    case 1250: return "WIN1250";
    case 1251: return "WIN1251";
    case 1252: return "WIN1252";
    case 1253: return "WIN1253";
    case 1254: return "WIN1254";
    case 1255: return "WIN1255";
    case 1256: return "WIN1256";
    case 1257: return "WIN1257";
    case 1258: return "WIN1258";
    case 874: return "WIN874";
    case 866: return "WIN866";
    case 932: return "SJIS";
    case 936: return "GBK";
    case 949: return "UHC";
    case 950: return "BIG5";
    case 65001: return "UTF8";
    default: return nullptr;
    }
}

// Feb 29 passes the day table and is then refused in non-leap years: 1900-02-29 fails because 1900
// is divisible by 100 but not by 400, while 2000-02-29 passes.
bool validDate(const int p[3]) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (p[0] < 1 || p[0] > 9999 || p[1] < 1 || p[1] > 12 || p[2] < 1 || p[2] > days[p[1] - 1]) return false;
    bool leap = (p[0] % 4 == 0 && p[0] % 100 != 0) || p[0] % 400 == 0;
    return !(p[1] == 2 && p[2] == 29 && !leap);
}

// True only when every byte is below 0x80 and none is zero, so that byte order and the server's
// order agree. An empty string counts as ASCII.
bool ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80 && c != 0; });
}

class ServerEngine;

// A table's rows read from the server in key order; the visible columns are
// followed by the key columns (or the row's ctid for a table without key),
// which select the row for DeleteRecord and Update.
class ServerTableCursor : public RowCursor {
public:
    // columns points into table.schema.columns, so the table has to be moved in, not copied:
    // moving the vector keeps its elements at the same addresses.
    ServerTableCursor(ServerEngine& engine, ServerTable table, std::vector<const ColumnSchema*> columns,
                      std::unique_ptr<ServerRows> rows)
        : engine_(engine), table_(std::move(table)), columns_(std::move(columns)), rows_(std::move(rows)) {}
    // Counts only the visible columns; the key or ctid values the query adds after them are not
    // reachable through columnValue.
    int columnCount() override { return int(columns_.size()); }
    std::string columnName(int column) override {
        return column >= 0 && column < columnCount() ? columns_[size_t(column)]->name : std::string();
    }
    bool columnValue(int column, Value& out) override {
        // out is reset first, so a refused read leaves an empty Value rather than the previous
        // row's value.
        out = Value();
        if (!onRow_ || column < 0 || column >= columnCount()) return false;
        out = rows_->value(size_t(column));
        return true;
    }
    bool next() override;
    bool columnIdentity(int column, std::string& name, std::string& identity) override;
    bool deleteRow() override;
    bool updateRow(const std::vector<ColumnChange>& changes) override;

private:
    // "WHERE ..." selecting the current row, its parameters appended.
    std::string rowCondition(std::vector<ServerParameter>& parameters);

    // Kept so that refused statements set the engine's error and run through its connection.
    ServerEngine& engine_;
    ServerTable table_;
    // The requested columns in request order; they are the first entries of each fetched row.
    std::vector<const ColumnSchema*> columns_;
    // Each row holds the visible columns first, then the key columns in key order, or the ctid
    // text when the table has no key.
    std::unique_ptr<ServerRows> rows_;
    // True only after next returned a row; every row operation is refused before the first next
    // and after the end.
    bool onRow_ = false;
};

class ServerEngine : public TableEngine {
public:
    // Fails with the connection's error when the driver or server refuses, and also when the
    // encoding statement or the first schema read fails.
    bool connect(const std::string& connection) {
        if (!connection_.connect(connection)) return false;
        // Texts travel in the application's code page, as a file holds them;
        // the server converts to and from its own character set. Committed at
        // once, so that no Rollback of the application undoes it.
        if (const char* encoding = codePageEncoding(GetACP()))
            if (!connection_.execute(std::string("SET client_encoding TO '") + encoding + "'") ||
                !connection_.endTransaction(true))
                return false;
        return loadSchema();
    }

    // Fresh from the server: another program may have changed it.
    bool loadSchema();
    // The table of that name (compared without regard to case); the schema is
    // read again once when it is not known.
    const ServerTable* find(const std::string& name) {
        // A name missing from the cache causes one schema read, so a table created by another
        // program is found on first use.
        if (const ServerTable* t = cached(name)) return t;
        loadSchema();
        return cached(name);
    }
    const TableSchema* findTable(std::string_view name) override {
        const ServerTable* t = find(std::string(name));
        return t ? &t->schema : nullptr;
    }
    std::vector<std::string> tableNames() override {
        // Read afresh each time, so the list shows tables that other programs created or dropped.
        loadSchema();
        std::vector<std::string> names;
        for (const auto& t : tables_) names.push_back(t.schema.name);
        return names;
    }

    void createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                     const std::vector<uint8_t>& key) override;
    void addColumn(const std::string& table, const ColumnDefinition& column) override;
    void insertRecord(const std::string& table, const std::vector<NamedText>& values) override;
    std::unique_ptr<RowCursor> openTableCursor(const std::string& table, const std::vector<std::string>& columns,
                                               const Condition* condition) override;
    // Reports the last error set through error_, whether by failFromServer or by one of the
    // engine's own checks.
    int lastErrorCode() override { return error_.code; }
    std::string lastErrorMessage() override { return error_.message; }
    void commit() override { endTransaction(true); }
    void rollback() override { endTransaction(false); }
    // As in the built-in engine, only inserts, created tables, added columns
    // and row updates clear the last error: it stays through reads, deletes,
    // commit and rollback.
    void endTransaction(bool commit) {
        // Passes an empty table name, so a commit refused with an unknown-table state produces the
        // message "Unknown table " with no name.
        if (!connection_.endTransaction(commit)) failFromServer("");
    }

    // Runs a change; a refused one leaves the transaction's earlier changes in
    // place: psqlODBC wraps each statement in a savepoint of its own (its
    // default rollback on error, of the statement only).
    bool change(const std::string& sql, const std::vector<ServerParameter>& parameters, const std::string& table);
    // Text to the value a column stores, as the built-in engine converts; false with the error set.
    bool parameterFor(const ColumnSchema& column, const std::string& text, ServerParameter& out);

    // Gives the cursor and openServerEngine access to the connection and its last diagnostic.
    ServerConnection& connection() { return connection_; }
    EngineError& error() { return error_; }
    void failFromServer(const std::string& table);

private:
    // Looks only at the cache and never reads the schema; name matching follows foldedCompare, as
    // the built-in engine compares names.
    const ServerTable* cached(const std::string& name) const {
        for (const auto& t : tables_)
            if (foldedCompare(t.schema.name, name) == 0) return &t;
        return nullptr;
    }
    // Whether a row holds the key of the values to insert with text keys
    // compared as the built-in engine compares them (a-z folded); true with
    // the error set when the server cannot tell.
    bool foldedKeyTaken(const ServerTable& t, const std::vector<const ColumnSchema*>& targets,
                        const std::vector<ServerParameter>& values);
    // The WHERE text for the part of a condition the server decides exactly
    // like the runtime, or "" for every row; false for an unknown column.
    bool pushed(const Condition* c, const ServerTable& t, std::vector<ServerParameter>& parameters, std::string& out);

    // The one connection that every statement and cursor of this engine uses.
    ServerConnection connection_;
    std::vector<ServerTable> tables_;
    EngineError error_;
};

// Takes the connection's last diagnostic, so it must be called right after the call that failed,
// before any other statement replaces it.
void ServerEngine::failFromServer(const std::string& table) {
    const ServerError& e = connection_.error();
    // Unique violation (23505), duplicate table (42P07) and undefined table (42P01) get the
    // built-in engine's codes and texts; any other state is reported as the server's native code
    // with "[state] text".
    if (e.state == "23505") error_.set(kErrUnknownTable, "Insert failed: primary key violation");
    else if (e.state == "42P07") error_.set(kErrTableExists, "Unable to create " + table + " because it already exists");
    else if (e.state == "42P01") error_.set(kErrUnknownTable, "Unknown table " + table);
    else error_.set(e.native, "[" + e.state + "] " + e.text);
}

bool ServerEngine::loadSchema() {
    // Each value is cast to varchar or integer so that it reads as the runtime types requested
    // below. The subquery gives a column's position in the primary key, or NULL when it is not a
    // key column. Only base tables of the current schema are listed, so views are left out. ORDER
    // BY 1, 5 puts each table's rows together, in declaration order.
    static const char* const kSql =
        "SELECT CAST(c.table_name AS varchar), CAST(c.column_name AS varchar), CAST(c.data_type AS varchar),"
        " CAST(CASE WHEN c.is_nullable = 'YES' THEN 1 ELSE 0 END AS integer),"
        " CAST(c.ordinal_position AS integer),"
        " CAST((SELECT k.ordinal_position FROM information_schema.table_constraints t"
        "   JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name"
        "    AND k.table_schema = t.table_schema AND k.table_name = t.table_name"
        "   WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_schema = c.table_schema"
        "    AND t.table_name = c.table_name AND k.column_name = c.column_name) AS integer)"
        " FROM information_schema.columns c JOIN information_schema.tables b"
        "  ON b.table_schema = c.table_schema AND b.table_name = c.table_name"
        " WHERE c.table_schema = current_schema() AND b.table_type = 'BASE TABLE'"
        " ORDER BY 1, 5";
    auto rows = connection_.query(kSql, {},
                                  {kTypeVarChar, kTypeVarChar, kTypeVarChar, kTypeInteger, kTypeInteger, kTypeInteger});
    if (!rows) {
        failFromServer("");
        return false;
    }
    // The schema is built in locals and replaces tables_ only on success, so a failed read keeps
    // the previous cache.
    std::vector<ServerTable> tables;
    std::vector<std::vector<std::pair<int, uint8_t>>> keys;  // per table: (key position, column index)
    int got;
    while ((got = rows->next()) == 1) {
        std::string table = rows->value(0).text;
        // Relies on the ORDER BY: a new table starts when the name changes, so rows of one table
        // must be consecutive.
        if (tables.empty() || tables.back().schema.name != table) {
            tables.emplace_back();
            tables.back().schema.name = table;
            keys.emplace_back();
        }
        ServerTable& t = tables.back();
        ColumnSchema c;
        // The declaration position, counted per table: a table's third column gets index 2.
        // uint8_t is enough because createTable limits tables to 256 columns.
        c.index = uint8_t(t.serverColumns.size());
        c.name = rows->value(1).text;
        c.type = typeOfServerColumn(rows->value(2).text);
        // The query gives 1 for a nullable column and 0 for a NOT NULL one.
        c.allowNull = uint8_t(rows->value(3).integer);
        t.serverColumns.push_back(c.name);
        t.schema.columns.push_back(c);
        Value key = rows->value(5);
        // keys collects (position in the key, column index) pairs; position is 1-based across a
        // composite key.
        if (!key.isNull()) keys.back().emplace_back(key.integer, c.index);
    }
    if (got < 0) {
        failFromServer("");
        return false;
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        auto& columns = tables[i].schema.columns;
        // stable_sort keeps declaration order between names that compare equal when folded, such
        // as Name and NAME.
        std::stable_sort(columns.begin(), columns.end(),
                         [](const ColumnSchema& a, const ColumnSchema& b) { return foldedCompare(a.name, b.name) < 0; });
        // Sorting the pairs by position in the key gives keyColumns in the key's declared order,
        // not in table order.
        std::sort(keys[i].begin(), keys[i].end());
        for (const auto& k : keys[i]) tables[i].schema.keyColumns.push_back(k.second);
    }
    tables_ = std::move(tables);
    return true;
}

bool ServerEngine::change(const std::string& sql, const std::vector<ServerParameter>& parameters,
                          const std::string& table) {
    // The server rolls back only the refused statement, so earlier changes in the transaction
    // survive a failed change.
    if (connection_.execute(sql, parameters)) return true;
    failFromServer(table);
    return false;
}

bool ServerEngine::parameterFor(const ColumnSchema& column, const std::string& text, ServerParameter& out) {
    // Unknown or unconvertible text never fails for numbers: the runtime's textToInteger and
    // textToNumber decide the value.
    out = ServerParameter();
    int parts[3];
    switch (column.type) {
    // The value is narrowed to int16_t before it is sent, so 70000 is stored as 4464 (70000 -
    // 65536), not refused by the server.
    case kTypeSmallInt: out = valueParameter(Value::ofInteger(int16_t(textToInteger(text)), kTypeSmallInt)); return true;
    case kTypeInteger: out = valueParameter(Value::ofInteger(textToInteger(text))); return true;
    // Rounded to float first, so the stored value is the one a float column of the built-in engine
    // holds.
    case kTypeFloat: out = valueParameter(Value::ofReal(float(textToNumber(text)), kTypeFloat)); return true;
    case kTypeDouble: out = valueParameter(Value::ofReal(textToNumber(text))); return true;
    case kTypeDate:
        // A date must have exactly three '-' separated parts; otherwise the error is set and
        // nothing is stored.
        if (!splitParts(text, '-', 3, 3, parts)) {
            error_.set(kErrBadFormat, "Invalid date format");
            return false;
        }
        out = valueParameter(Value::ofParts(kTypeDate, parts[0], parts[1], parts[2]));
        return true;
    case kTypeTime:
        // A time needs two or three ':' separated parts.
        if (!splitParts(text, ':', 2, 3, parts)) {
            error_.set(kErrBadFormat, "Invalid time format");
            return false;
        }
        out = valueParameter(Value::ofParts(kTypeTime, parts[0], parts[1], parts[2]));
        return true;
    // Only a case-insensitive "true" gives true; any other text, "1" or "yes" included, stores
    // false.
    case kTypeBoolean: out = valueParameter(Value::ofInteger(nameEqual(text, "true") ? 1 : 0, kTypeBoolean)); return true;
    // Binary bytes are passed unconverted and flagged so that the connection binds them as bytes.
    case kTypeLongVarBinary: out.binary = true; out.bytes = text; return true;
    default: out.bytes = text; return true;
    }
}

void ServerEngine::createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                               const std::vector<uint8_t>& key) {
    // Cleared first, so an error from an earlier statement does not survive a successful create.
    error_.clear();
    // find reads the schema again on a miss, so a table that another program just created is also
    // reported as existing.
    if (find(name)) {
        error_.set(kErrTableExists, "Unable to create " + name + " because it already exists");
        return;
    }
    // Column indexes are uint8_t, so 256 columns (indexes 0 to 255) is the most a table can
    // address.
    if (columns.size() > 256) {
        error_.set(kErrInternal, "Unable to create " + name + " because a table holds at most 256 columns");
        return;
    }
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const char* type = serverTypeName(columns[i].type);
        if (!type) {
            error_.set(kErrUnsupportedType, "Unable to create " + name + " because an unsupported column type was used");
            return;
        }
        sql += (i ? ", " : "") + quoted(columns[i].name) + " " + type + (columns[i].allowNull ? "" : " NOT NULL");
    }
    std::string keyList;
    // Key entries that name no column are skipped without error; a key with no valid entries
    // creates a table without a primary key.
    for (uint8_t k : key)
        if (k < columns.size()) keyList += (keyList.empty() ? "" : ", ") + quoted(columns[k].name);
    if (!keyList.empty()) sql += ", PRIMARY KEY (" + keyList + ")";
    // The new table enters the cache only after the server accepted the statement.
    if (change(sql + ")", {}, name)) loadSchema();
}

void ServerEngine::addColumn(const std::string& table, const ColumnDefinition& column) {
    error_.clear();
    const ServerTable* t = find(table);
    if (!t) {
        error_.set(kErrUnknownTable, "Unable to add column " + column.name + " because table '" + table + "' doesn't exist");
        return;
    }
    const char* type = serverTypeName(column.type);
    if (!type) {
        error_.set(kErrUnsupportedType, "Unable to add " + column.name + " because an unsupported  type was used");
        return;
    }
    // Uses the table's cached spelling, so addColumn("orders", ...) alters a table declared as
    // "Orders".
    std::string sql = "ALTER TABLE " + quoted(t->schema.name) + " ADD COLUMN " + quoted(column.name) + " " + type +
                      (column.allowNull ? "" : " NOT NULL");
    // Read again so that the new column takes its place in folded name order.
    if (change(sql, {}, table)) loadSchema();
}

void ServerEngine::insertRecord(const std::string& table, const std::vector<NamedText>& values) {
    error_.clear();
    const ServerTable* t = find(table);
    if (!t) {
        error_.set(kErrUnknownTable, "Unknown table " + table);
        return;
    }
    // As the built-in engine: an unknown column, or a NOT NULL column without
    // a value, stores nothing and says nothing.
    std::vector<const ColumnSchema*> targets;
    for (const auto& named : values) {
        // Column lookup goes by the runtime's name matching, so a name that differs only in case
        // still finds the column.
        const ColumnSchema* c = t->schema.column(named.first);
        if (!c) return;
        targets.push_back(c);
    }
    for (const auto& c : t->schema.columns)
        if (c.allowNull == 0 && std::find(targets.begin(), targets.end(), &c) == targets.end()) return;
    // parameters[i], targets[i] and the i-th placeholder line up, so the server binds each value
    // to its column.
    std::vector<ServerParameter> parameters(values.size());
    std::string names, marks;
    for (size_t i = 0; i < values.size(); ++i) {
        // A date or time that does not parse ends the insert with the error parameterFor set.
        if (!parameterFor(*targets[i], values[i].second, parameters[i])) return;
        names += (i ? ", " : "") + quoted(t->serverColumns[targets[i]->index]);
        marks += (i ? ", " : "") + placeholder(targets[i]->type);
    }
    // Also true when the check itself failed; then the server's error is kept instead of the key
    // message.
    if (foldedKeyTaken(*t, targets, parameters)) {
        if (!error_.code) error_.set(kErrUnknownTable, "Insert failed: primary key violation");
        return;
    }
    std::string sql = "INSERT INTO " + quoted(t->schema.name) +
                      (values.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")");
    change(sql, parameters, table);
}

bool ServerEngine::foldedKeyTaken(const ServerTable& t, const std::vector<const ColumnSchema*>& targets,
                                  const std::vector<ServerParameter>& values) {
    bool textKey = false;
    // Only varchar keys are checked here; long text and other key types are left to the server's
    // own key check.
    for (uint8_t k : t.schema.keyColumns) textKey = textKey || t.schema.columnByIndex(k)->type == kTypeVarChar;
    if (!textKey) return false;  // the server's own key check is the same
    std::string where;
    std::vector<ServerParameter> keyValues;
    for (uint8_t k : t.schema.keyColumns) {
        const ColumnSchema* c = t.schema.columnByIndex(k);
        const std::string name = quoted(t.serverColumns[k]);
        auto at = std::find(targets.begin(), targets.end(), c);
        where += where.empty() ? "" : " AND ";
        if (at == targets.end()) {
            where += name + " IS NULL";
            continue;
        }
        keyValues.push_back(values[size_t(at - targets.begin())]);
        // Text keys are compared with a-z folded on both sides, so inserting "abc" finds an
        // existing "ABC" as taken.
        if (c->type == kTypeVarChar) where += "upper(" + name + " COLLATE \"C\") = upper(CAST(? AS text) COLLATE \"C\")";
        else where += name + " = " + placeholder(c->type);
    }
    auto rows = connection_.query("SELECT 1 FROM " + quoted(t.schema.name) + " WHERE " + where, keyValues, {kTypeInteger});
    // next gives 1 when a row matched, 0 when none did and -1 on a server error; both 1 and -1
    // make the insert stop.
    int got = rows ? rows->next() : -1;
    if (got < 0) failFromServer(t.schema.name);
    return got != 0;
}

bool ServerEngine::pushed(const Condition* c, const ServerTable& t, std::vector<ServerParameter>& parameters,
                          std::string& out) {
    // Parameters are appended in the same order as their "?" appear in out, left side before
    // right; callers bind them in that order.
    out.clear();
    if (!c) return true;
    if (c->isConnective()) {
        std::string left, right;
        if (!pushed(c->left.get(), t, parameters, left) || !pushed(c->rightSide.get(), t, parameters, right)) return false;
        // An AND with one side the server cannot decide keeps only the other side; with neither
        // side decided it keeps every row.
        if (c->op == kOpAnd) out = left.empty() ? right : right.empty() ? left : "(" + left + " AND " + right + ")";
        else if (!left.empty() && !right.empty()) out = "(" + left + " OR " + right + ")";
        // An OR with a side the server cannot decide holds for every row here.
        return true;
    }
    if (c->op == kOpNever) {
        out = "FALSE";
        return true;
    }
    const ColumnSchema* column = t.schema.column(c->leftColumn);
    // An unknown column makes the whole condition fail, and openTableCursor returns null.
    if (!column) return false;
    std::string expr = quoted(t.serverColumns[column->index]);
    if (c->op == kOpIsNull || c->op == kOpIsNotNull) {
        out = expr + (c->op == kOpIsNull ? " IS NULL" : " IS NOT NULL");
        return true;
    }
    // A comparison against another column is left to the runtime: the server filters nothing for
    // it.
    if (c->rightIsColumn) return true;
    static const char* const kOps[] = {" = ", " < ", " > ", " <= ", " >= ", " <> "};
    bool like = c->op == kOpLike || c->op == kOpNotLike;
    // Op codes 0 to 5 index kOps; any other op, LIKE excepted, is left to the runtime.
    if (!like && (c->op < 0 || c->op > 5)) return true;
    const std::string& literal = c->right;
    int parts[3];
    // The literal is parsed the way the runtime parses it, then cast on the server, so both sides
    // compare the same number or date.
    auto compare = [&](const char* cast, std::string value) {
        out = expr + kOps[c->op] + "CAST(? AS " + cast + ")";
        parameters.push_back(ServerParameter{false, false, std::move(value)});
    };
    switch (column->type) {
    case kTypeSmallInt: case kTypeInteger:
        // LIKE on a number never matches, so FALSE gives the same empty result on the server.
        if (like) out = "FALSE";
        else compare("integer", std::to_string(textToInteger(literal)));
        return true;
    case kTypeFloat: case kTypeDouble:
        if (like) out = "FALSE";
        else compare("double precision", printed("%.17g", textToNumber(literal)));
        return true;
    case kTypeDate:
        // A badly formed date literal matches nothing. A well-formed but impossible one such as
        // 2023-02-30 adds no filter, because the server would refuse the cast.
        if (like || !splitParts(literal, '-', 3, 3, parts)) out = "FALSE";
        else if (validDate(parts)) compare("date", partsText("%04d-%02d-%02d", parts[0], parts[1], parts[2]));
        return true;
    case kTypeTime:
        // Only times from 00:00:00 to 23:59:59 are sent; other well-formed values add no filter.
        if (like || !splitParts(literal, ':', 2, 3, parts)) out = "FALSE";
        else if (parts[0] >= 0 && parts[0] < 24 && parts[1] >= 0 && parts[1] < 60 && parts[2] >= 0 && parts[2] < 60)
            compare("time", partsText("%02d:%02d:%02d", parts[0], parts[1], parts[2]));
        return true;
    case kTypeVarChar:
        // A literal with a NUL byte cannot travel as server text, so no filter is added.
        if (literal.find('\0') != std::string::npos) return true;
        if (like) {
            // "_" is one byte here and one character there: such patterns stay with the runtime.
            if (literal.find('_') != std::string::npos) return true;
            // ESCAPE '' turns off escaping, so a backslash in the pattern matches a backslash as
            // it does in the runtime.
            out = "(" + expr + " COLLATE \"C\")" + (c->op == kOpLike ? " LIKE " : " NOT LIKE ") + "CAST(? AS text) ESCAPE ''";
        } else {
            // Equality folds a-z on both sides, as here; order only for ASCII literals,
            // where byte order agrees whatever the character sets.
            if (c->op != kOpEqual && c->op != kOpNotEqual && !ascii(literal)) return true;
            out = "upper(" + expr + " COLLATE \"C\")" + kOps[c->op] + "upper(CAST(? AS text) COLLATE \"C\")";
        }
        parameters.push_back(ServerParameter{false, false, literal});
        return true;
    default:
        // Types such as boolean and binary fall here and filter out every row.
        out = "FALSE";  // these types never compare
        return true;
    }
}

std::unique_ptr<RowCursor> ServerEngine::openTableCursor(const std::string& table,
                                                         const std::vector<std::string>& names,
                                                         const Condition* condition) {
    const ServerTable* found = find(table);
    if (!found) return nullptr;
    // A copy, so a later schema read that replaces tables_ does not move the columns the cursor
    // points into.
    ServerTable t = *found;
    std::vector<const ColumnSchema*> columns;
    for (const auto& name : names) {
        if (name == "*") {
            // "*" adds every column in folded name order, the order the built-in engine gives.
            for (const auto& c : t.schema.columns) columns.push_back(&c);
        } else if (const ColumnSchema* c = t.schema.column(name)) {
            columns.push_back(c);
        } else {
            // An unknown column name gives null without setting the engine's error.
            return nullptr;
        }
    }
    std::vector<ServerParameter> parameters;
    std::string where;
    if (!pushed(condition, t, parameters, where)) return nullptr;
    std::vector<uint8_t> types;
    std::string list, order, caseTies;
    auto select = [&](const ColumnSchema& c) {
        std::string name = quoted(t.serverColumns[c.index]);
        // Booleans are cast to integer on the server, so a true value reads as 1.
        list += (list.empty() ? "" : ", ") + (c.type == kTypeBoolean ? "CAST(" + name + " AS integer)" : name);
        types.push_back(c.type);
    };
    for (const ColumnSchema* c : columns) select(*c);
    // Key columns are added after the visible ones, even when they were also requested, so
    // rowCondition and columnIdentity find them at fixed positions.
    for (uint8_t k : t.schema.keyColumns) {
        const ColumnSchema* c = t.schema.columnByIndex(k);
        select(*c);
        std::string name = quoted(t.serverColumns[k]);
        order += order.empty() ? "" : ", ";
        // Text keys in the built-in key order: a-z folded, byte by byte (rows
        // whose keys differ only in case, which only the server can hold,
        // follow in byte order after all key columns). Key columns hold no
        // NULL on the server, so other keys read in the order of the key's index.
        if (c->type == kTypeVarChar) {
            // With text keys "b", "A", "a" the order is "A", "a", "b": upper ties "A" with "a",
            // and the byte order added after all key columns puts 0x41 before 0x61.
            order += "upper(" + name + " COLLATE \"C\")";
            caseTies += ", " + name + " COLLATE \"C\"";
        } else {
            order += name;
        }
    }
    order += caseTies;
    if (t.schema.keyColumns.empty()) {
        // Without a key the row is found again by its ctid, read as text and ordered by ctid.
        list += (list.empty() ? "" : ", ") + std::string("CAST(ctid AS varchar)");
        types.push_back(kTypeVarChar);
        order = "ctid";
    }
    std::string sql = "SELECT " + list + " FROM " + quoted(t.schema.name) + (where.empty() ? "" : " WHERE " + where) +
                      " ORDER BY " + order;
    auto rows = connection_.query(sql, parameters, types);
    if (!rows) {
        failFromServer(table);
        return nullptr;
    }
    // The cursor keeps this copy of the schema; moving it keeps the columns where they are.
    return std::make_unique<ServerTableCursor>(*this, std::move(t), std::move(columns), std::move(rows));
}

// ---- ServerTableCursor ----

bool ServerTableCursor::next() {
    // Null rows_ means no query; the cursor then acts as if it were past the end.
    if (!rows_) return false;
    int got = rows_->next();
    onRow_ = got == 1;
    // A read error ends the cursor and sets the engine's error with this table's name.
    if (got < 0) engine_.failFromServer(table_.schema.name);
    return onRow_;
}

std::string ServerTableCursor::rowCondition(std::vector<ServerParameter>& parameters) {
    // The key or ctid values start right after the visible columns.
    size_t at = columns_.size();
    std::string where;
    if (table_.schema.keyColumns.empty()) {
        // The ctid text is cast back to tid, so the statement touches the one row that was read.
        parameters.push_back(valueParameter(rows_->value(at)));
        return " WHERE ctid = CAST(? AS tid)";
    }
    for (uint8_t k : table_.schema.keyColumns) {
        const ColumnSchema* c = table_.schema.columnByIndex(k);
        Value v = rows_->value(at++);
        where += where.empty() ? " WHERE " : " AND ";
        where += quoted(table_.serverColumns[k]);
        // A NULL key value is matched with IS NULL, because = NULL matches no row.
        if (v.isNull()) {
            where += " IS NULL";
            continue;
        }
        where += " = " + placeholder(c->type);
        // Appended after any parameters already in the list, so UPDATE's SET values bind before
        // the key values.
        parameters.push_back(valueParameter(v));
    }
    return where;
}

// As the built-in engine gives it: "table!column" and the key columns as
// column=literal joined by " and " (empty for a table without key).
bool ServerTableCursor::columnIdentity(int column, std::string& name, std::string& identity) {
    // Reads key values from the current row, so the cursor must be on a row.
    if (!onRow_ || column < 0 || column >= columnCount()) return false;
    name = table_.schema.name + "!" + columns_[size_t(column)]->name;
    identity.clear();
    size_t at = columns_.size();
    for (uint8_t k : table_.schema.keyColumns) {
        if (!identity.empty()) identity += " and ";
        // identity is left partial when identityPart refuses a key value.
        if (!identityPart(*table_.schema.columnByIndex(k), rows_->value(at++), identity)) return false;
    }
    return true;
}

bool ServerTableCursor::deleteRow() {
    // The engine's error is not cleared here, unlike updateRow, so a failure shows only if change
    // sets it.
    if (!onRow_) return false;
    std::vector<ServerParameter> parameters;
    std::string where = rowCondition(parameters);
    // A refused delete still returns true; the cause is left in the engine's error.
    engine_.change("DELETE FROM " + quoted(table_.schema.name) + where, parameters, table_.schema.name);
    return true;
}

bool ServerTableCursor::updateRow(const std::vector<ColumnChange>& changes) {
    if (!onRow_) return false;
    // Cleared before anything else, so every return below leaves either no error or the one this
    // update set.
    engine_.error().clear();
    std::vector<ServerParameter> parameters;
    std::string set;
    std::vector<int> done;
    // Newest last: the last change of a column is the one stored.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        // Changes to columns outside the visible range are skipped without an error.
        if (it->first < 0 || it->first >= columnCount()) continue;
        // Walking backwards, the first change seen for a column is its newest one: with (0,"a"),
        // (1,"x"), (0,"b"), column 0 gets "b".
        if (std::find(done.begin(), done.end(), it->first) != done.end()) continue;
        done.push_back(it->first);
        const ColumnSchema& c = *columns_[size_t(it->first)];
        ServerParameter p;
        // An unparsable date or time stops the whole update with the error set; no column is
        // changed.
        if (!engine_.parameterFor(c, it->second, p)) return true;
        set += (set.empty() ? "" : ", ") + quoted(table_.serverColumns[c.index]) + " = " + placeholder(c.type);
        parameters.push_back(std::move(p));
    }
    // Nothing valid to set means no statement is sent.
    if (set.empty()) return true;
    // Built after SET, so the key parameters follow the SET parameters in the order their
    // placeholders appear.
    std::string where = rowCondition(parameters);
    engine_.change("UPDATE " + quoted(table_.schema.name) + " SET " + set + where, parameters, table_.schema.name);
    return true;
}

}  // namespace

// message must be non-null when the connection fails: it receives the connection's last diagnostic
// as "[state] text".
void* openServerEngine(const std::string& connection, std::string* message) {
    auto engine = std::make_unique<ServerEngine>();
    if (!engine->connect(connection)) {
        const ServerError& e = engine->connection().error();
        *message = "[" + e.state + "] " + e.text;
        return nullptr;
    }
    // The caller gets a TableEngine* as void* and must cast it back to TableEngine* before using
    // or deleting it.
    return static_cast<TableEngine*>(engine.release());
}

}  // namespace rt::db
