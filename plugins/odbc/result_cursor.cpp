/*
 * Presents the rows of one executed ODBC statement as a runtime cursor. The constructor describes
 * every column and first asks RowBlock to bind them all for block fetching. If RowBlock refuses,
 * it binds what fixed-size columns it can with SQLBindCol and reads the rest of each row with
 * SQLGetData. next() fills row_ or advances the block, and value() and valueText() read from
 * whichever of the two is in use. Row edits depend on editable(), which finds one table and its
 * primary key in the result once and caches the answer. deleteRow and updateRow then run
 * parameterised DELETE and UPDATE statements on a separate statement handle.
 */
#include "result_cursor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace odbcsource {
namespace {

// Compares ASCII names without regard to case. Each char is cast to unsigned before toupper,
// because a negative char would be out of toupper's range.
bool sameName(const std::string& a, const std::string& b) {
    // Names of different lengths can never match, so they are rejected before any character is
    // compared.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
    return true;
}

// The one table after FROM in a plain single-table SELECT, or empty.
std::string tableOfSelect(const std::string& sql) {
    // Splits the SQL into words and one-character punctuation tokens. For "SELECT * FROM t WHERE x
    // = 1" it gives SELECT, *, FROM, t, WHERE, x, = and 1, which yields t.
    std::vector<std::string> words;
    std::string w;
    // The loop runs one step past the end and treats that step as a space, so the last word is
    // flushed.
    for (size_t i = 0; i <= sql.size(); ++i) {
        char c = i < sql.size() ? sql[i] : ' ';
        // Quote characters, brackets and dots count as word characters, so a quoted or
        // schema-qualified name such as [dbo].[t] stays one word.
        if (std::isalnum(uint8_t(c)) || c == '_' || c == '.' || c == '"' || c == '`' || c == '[' || c == ']') {
            w += c;
        } else {
            if (!w.empty()) words.push_back(w);
            w.clear();
            // Commas, parentheses and similar characters are kept as tokens. "FROM a, b" therefore
            // has "," after the table, and "FROM (" gives a table of "(" followed by a non-ending
            // word; both are rejected.
            if (c == ',' || c == '(' || c == ')' || c == '*' || c == '=' || c == '\'') words.push_back(std::string(1, c));
        }
    }
    // Only the first FROM decides the result, because the loop returns there either way.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (!sameName(words[i], "from")) continue;
        std::string table = words[i + 1];
        if (i + 2 < words.size()) {
            const std::string& after = words[i + 2];
            // The word after the table must end the FROM clause; a JOIN or an alias makes the
            // query count as not single-table.
            bool ends = sameName(after, "where") || sameName(after, "order") || sameName(after, "group") ||
                        sameName(after, "limit") || after == ";";
            if (!ends) return {};
        }
        // Quote characters are stripped, so "dbo"."T" becomes dbo.T.
        for (char q : {'"', '`', '[', ']'}) table.erase(std::remove(table.begin(), table.end(), q), table.end());
        return table;
    }
    return {};
}

}  // namespace

// BIGINT shares kInteger with INTEGER, and callers that need to tell them apart test sqlType ==
// SQL_BIGINT. NUMERIC and DECIMAL map to kDouble and are therefore read as doubles.
int32_t runtimeType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_SMALLINT: case SQL_TINYINT: return kSmallInt;
    case SQL_INTEGER: case SQL_BIGINT: return kInteger;
    case SQL_REAL: return kFloat;
    case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL: return kDouble;
    case SQL_TYPE_DATE: case SQL_DATE: return kDate;
    case SQL_TYPE_TIME: case SQL_TIME: return kTime;
    case SQL_BIT: return kBoolean;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return kLongVarChar;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return kLongVarBinary;
    default: return kVarChar;  // characters, timestamps and whatever else as text
    }
}

namespace {

// %.17g prints enough digits to round-trip any double. A float is widened first, so 0.1f prints as
// 0.10000000149011612.
std::string numberText(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

}  // namespace

ResultCursor::ResultCursor(Connection& connection, SQLHSTMT statement, std::string sql)
    : connection_(connection), stmt_(statement), sql_(std::move(sql)) {
    SQLSMALLINT count = 0;
    // If this call fails, count stays 0 and the cursor has no columns.
    SQLNumResultCols(stmt_, &count);
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        // The buffer is zeroed, so a failed or truncated describe still leaves a terminated
        // string.
        SQLCHAR name[256] = {0};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt_, SQLUSMALLINT(i), name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
        Column c;
        c.name = reinterpret_cast<char*>(name);
        c.sqlType = type;
        c.size = size;
        c.digits = digits;
        SQLCHAR base[256] = {0};
        SQLSMALLINT baseLength = 0;
        // The base column name lets an aliased column such as "id AS k" still be matched against
        // key names.
        if (SQL_SUCCEEDED(SQLColAttribute(stmt_, SQLUSMALLINT(i), SQL_DESC_BASE_COLUMN_NAME, base, sizeof base,
                                          &baseLength, nullptr)))
            c.baseColumn = reinterpret_cast<char*>(base);
        // Drivers that report no base name fall back to the result name.
        if (c.baseColumn.empty()) c.baseColumn = c.name;
        columns_.push_back(std::move(c));
    }
    std::vector<RowBlock::Shape> shapes;
    for (const Column& c : columns_) shapes.push_back({c.sqlType, c.size});
    // When every column binds, rows come a block at a time and row_ and the Column buffers are
    // never used.
    block_ = RowBlock::bind(connection_, stmt_, shapes);
    if (block_) return;
    // row_ holds one Cell per column for the row-by-row path.
    row_.resize(columns_.size());
    bindFixedColumns();
}

namespace {
// The C type a fixed-size value is bound as, or 0 for values read with SQLGetData.
SQLSMALLINT boundType(SQLSMALLINT sqlType) {
    // Each C type here matches the byte count that boundCell copies out, and all of them fit
    // Column::buffer's 16 bytes.
    switch (runtimeType(sqlType)) {
    case kSmallInt: return SQL_C_SSHORT;
    case kInteger: return sqlType == SQL_BIGINT ? SQL_C_SBIGINT : SQL_C_SLONG;
    case kFloat: return SQL_C_FLOAT;
    case kDouble: return SQL_C_DOUBLE;
    case kDate: return SQL_C_TYPE_DATE;
    case kTime: return SQL_C_TYPE_TIME;
    case kBoolean: return SQL_C_BIT;
    default: return 0;
    }
}
}  // namespace

// One call per row instead of one per value for numbers, dates and times.
// Texts stay with SQLGetData (their length is not known in advance); where the
// driver lets SQLGetData read only columns after the bound ones, only the
// fixed columns before the first text are bound.
void ResultCursor::bindFixedColumns() {
    // Without SQL_GD_ANY_COLUMN, SQLGetData may only read unbound columns that come after every
    // bound one.
    SQLUINTEGER extensions = 0;
    SQLGetInfo(connection_.handle(), SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr);
    const bool anyColumn = (extensions & SQL_GD_ANY_COLUMN) != 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& c = columns_[i];
        SQLSMALLINT cType = boundType(c.sqlType);
        if (!cType) {
            // With that restriction, binding stops at the first text. For (INTEGER, VARCHAR,
            // DOUBLE), only the integer is bound and the double is read with SQLGetData after the
            // text.
            if (anyColumn) continue;
            break;
        }
        // The driver keeps the addresses of buffer and indicator for every later SQLFetch, so
        // columns_ must not grow or move after this point.
        c.bound = SQL_SUCCEEDED(SQLBindCol(stmt_, SQLUSMALLINT(i + 1), cType, c.buffer, sizeof c.buffer, &c.indicator));
        // A bound column after a refused one would break the column order, so binding stops there
        // unless any column may be read.
        if (!c.bound && !anyColumn) break;
    }
}

// Builds the same Cell layout as readCell, but from the buffer that SQLFetch filled.
void ResultCursor::boundCell(const Column& c, Cell& cell) const {
    cell.type = runtimeType(c.sqlType);
    cell.bytes.clear();
    if (c.indicator == SQL_NULL_DATA) {
        cell.type = kNull;
        return;
    }
    const auto* b = reinterpret_cast<const char*>(c.buffer);
    switch (cell.type) {
    case kSmallInt: cell.bytes.assign(b, 2); break;
    case kInteger:
        if (c.sqlType != SQL_BIGINT) {
            cell.bytes.assign(b, 4);
        } else {
            SQLBIGINT x;
            std::memcpy(&x, b, sizeof x);
            // A BIGINT is narrowed only when it fits: 42 becomes 4 integer bytes, while 5000000000
            // becomes the text "5000000000" with type kVarChar.
            if (x >= INT32_MIN && x <= INT32_MAX) {
                int32_t small = int32_t(x);
                cell.bytes.assign(reinterpret_cast<const char*>(&small), 4);
            } else {
                cell.type = kVarChar;
                cell.bytes = std::to_string(x);
            }
        }
        break;
    case kFloat: cell.bytes.assign(b, 4); break;
    case kDouble: cell.bytes.assign(b, 8); break;
    case kDate: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, b, sizeof d);
        // A date becomes three 16-bit fields of year, month and day, 6 bytes in host order; the
        // signed year is reinterpreted as unsigned.
        uint16_t parts[3] = {uint16_t(d.year), d.month, d.day};
        cell.bytes.assign(reinterpret_cast<const char*>(parts), 6);
        break;
    }
    case kTime: {
        SQL_TIME_STRUCT t;
        std::memcpy(&t, b, sizeof t);
        uint16_t parts[3] = {t.hour, t.minute, t.second};
        cell.bytes.assign(reinterpret_cast<const char*>(parts), 6);
        break;
    }
    // The bit is normalised to a 0 or 1 byte.
    case kBoolean: cell.bytes.assign(1, char(b[0] != 0)); break;
    default: break;
    }
}

ResultCursor::~ResultCursor() {
    // The cursor owns the statement handle. The buffers in columns_ and block_ are members, so
    // they are released only after this body has freed the statement that points at them.
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

const std::string& ResultCursor::columnName(int32_t column) const {
    static const std::string none;
    // An out-of-range column gets a static empty string, so the returned reference is always
    // valid.
    return column >= 0 && column < columnCount() ? columns_[size_t(column)].name : none;
}

// Reads one unbound column of the current row; column must be in range, which next() guarantees.
bool ResultCursor::readCell(int32_t column, Cell& cell) {
    const SQLUSMALLINT position = SQLUSMALLINT(column + 1);
    const Column& c = columns_[size_t(column)];
    cell.type = runtimeType(c.sqlType);
    cell.bytes.clear();
    SQLLEN indicator = 0;
    SQLRETURN r = SQL_SUCCESS;
    // Reads a fixed-size value into a local of exactly that size and copies those bytes. A refused
    // read is reported through connection_.fail, and NULL turns the cell into kNull.
    auto fixed = [&](SQLSMALLINT cType, void* target, size_t size) {
        r = SQLGetData(stmt_, position, cType, target, SQLLEN(size), &indicator);
        if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Reading a value");
        if (indicator == SQL_NULL_DATA) cell.type = kNull;
        else cell.bytes.assign(static_cast<const char*>(target), size);
        return true;
    };
    switch (cell.type) {
    case kSmallInt: { int16_t x; return fixed(SQL_C_SSHORT, &x, 2); }
    case kInteger: {
        if (c.sqlType != SQL_BIGINT) { int32_t x; return fixed(SQL_C_SLONG, &x, 4); }
        // A bigint that fits 32 bits is an integer, a larger one its decimal text.
        SQLBIGINT x = 0;
        // A BIGINT gets the same narrowing as in boundCell.
        r = SQLGetData(stmt_, position, SQL_C_SBIGINT, &x, sizeof x, &indicator);
        if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Reading a value");
        if (indicator == SQL_NULL_DATA) {
            cell.type = kNull;
        } else if (x >= INT32_MIN && x <= INT32_MAX) {
            int32_t small = int32_t(x);
            cell.bytes.assign(reinterpret_cast<const char*>(&small), 4);
        } else {
            cell.type = kVarChar;
            cell.bytes = std::to_string(x);
        }
        return true;
    }
    case kFloat: { float x; return fixed(SQL_C_FLOAT, &x, 4); }
    case kDouble: { double x; return fixed(SQL_C_DOUBLE, &x, 8); }
    case kDate: {
        SQL_DATE_STRUCT d{};
        if (!fixed(SQL_C_TYPE_DATE, &d, sizeof d)) return false;
        // A NULL date keeps empty bytes instead of packed parts.
        if (cell.type == kNull) return true;
        uint16_t parts[3] = {uint16_t(d.year), d.month, d.day};
        cell.bytes.assign(reinterpret_cast<const char*>(parts), 6);
        return true;
    }
    case kTime: {
        SQL_TIME_STRUCT t{};
        if (!fixed(SQL_C_TYPE_TIME, &t, sizeof t)) return false;
        if (cell.type == kNull) return true;
        uint16_t parts[3] = {t.hour, t.minute, t.second};
        cell.bytes.assign(reinterpret_cast<const char*>(parts), 6);
        return true;
    }
    case kBoolean: { uint8_t x; return fixed(SQL_C_BIT, &x, 1); }
    default: {
        bool isNull = false;
        // Texts and binaries have no fixed length, so they are read in pieces, as SQL_C_BINARY for
        // kLongVarBinary and as SQL_C_CHAR otherwise.
        if (!readWholeValue(connection_, stmt_, position, cell.type == kLongVarBinary ? SQL_C_BINARY : SQL_C_CHAR, cell.bytes, &isNull))
            return false;
        if (isNull) cell.type = kNull;
        return true;
    }
    }
}

bool ResultCursor::next() {
    // onRow_ is cleared first, so after the end or an error, value() reports NULL.
    onRow_ = false;
    if (!stmt_) return false;
    // RowBlock::next returns 1, 0 or -1, and only 1 counts as being on a row.
    if (block_) return onRow_ = block_->next() > 0;
    SQLRETURN r = SQLFetch(stmt_);
    if (r == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(r)) return connection_.fail(SQL_HANDLE_STMT, stmt_, "Fetching a row");
    // Columns are visited in ascending order, which SQLGetData requires when unbound columns
    // follow bound ones. Bound values are already in their buffers after SQLFetch.
    for (int32_t i = 0; i < columnCount(); ++i) {
        const Column& c = columns_[size_t(i)];
        if (c.bound) boundCell(c, row_[size_t(i)]);
        else if (!readCell(i, row_[size_t(i)])) return false;
    }
    return onRow_ = true;
}

void ResultCursor::value(int32_t column, const void** bytes, int32_t* type, int32_t* length) const {
    // In block mode, values come straight from the block's arrays.
    if (block_ && onRow_) return block_->value(column, bytes, type, length);
    static const Cell none;
    // An out-of-range column, or a call when not on a row, gets a static empty Cell: type kNull,
    // length 0. Cell bytes stay valid until next() overwrites the row.
    const Cell& cell = onRow_ && column >= 0 && column < columnCount() ? row_[size_t(column)] : none;
    *bytes = cell.bytes.data();
    *type = cell.type;
    *length = int32_t(cell.bytes.size());
}

std::string ResultCursor::valueText(int32_t column) const {
    const void* bytes = nullptr;
    int32_t type = kNull, length = 0;
    value(column, &bytes, &type, &length);
    const char* b = static_cast<const char*>(bytes);
    switch (type) {
    case kSmallInt: { int16_t x; std::memcpy(&x, b, 2); return std::to_string(x); }
    case kInteger: { int32_t x; std::memcpy(&x, b, 4); return std::to_string(x); }
    case kFloat: { float x; std::memcpy(&x, b, 4); return numberText(x); }
    case kDouble: { double x; std::memcpy(&x, b, 8); return numberText(x); }
    // Dates and times are rendered from the three packed fields; for example, a time of {9,5,0}
    // prints "09:05:00".
    case kDate: case kTime: {
        uint16_t p[3];
        std::memcpy(p, b, 6);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, type == kDate ? "%04u-%02u-%02u" : "%02u:%02u:%02u", p[0], p[1], p[2]);
        return buffer;
    }
    case kBoolean: return b[0] ? "1" : "0";
    case kNull: return {};
    // Texts, binaries and large BIGINTs already carried as text are returned byte for byte.
    default: return std::string(b, size_t(length));
    }
}

std::string ResultCursor::quoted(const std::string& name) {
    // Wraps the whole name in the driver's identifier quote string, the same string on both sides.
    const std::string& q = connection_.identifierQuote();
    return q + name + q;
}

bool ResultCursor::editable() {
    // The answer is computed once; editState_ is set to -1 before any work, so every early return
    // leaves "not editable" cached.
    if (editState_) return editState_ > 0;
    editState_ = -1;
    table_ = tableOfSelect(sql_);
    if (table_.empty()) return false;
    // The key columns, from the driver, must all be in the result.
    SQLHSTMT keys = connection_.newStatement();
    if (!keys) return false;
    // The schema prefix is dropped, so "dbo.T" is looked up as T, with no catalog or schema given.
    std::string schemaless = table_.substr(table_.find('.') == std::string::npos ? 0 : table_.find('.') + 1);
    if (SQL_SUCCEEDED(SQLPrimaryKeys(keys, nullptr, 0, nullptr, 0, (SQLCHAR*)schemaless.c_str(), SQL_NTS))) {
        char name[256];
        SQLLEN indicator = 0;
        while (SQL_SUCCEEDED(SQLFetch(keys))) {
            // Column 4 of the SQLPrimaryKeys result set is the key column's name.
            if (!SQL_SUCCEEDED(SQLGetData(keys, 4, SQL_C_CHAR, name, sizeof name, &indicator)) ||
                indicator == SQL_NULL_DATA)
                continue;
            int32_t found = -1;
            for (int32_t i = 0; i < columnCount() && found < 0; ++i)
                if (sameName(columns_[size_t(i)].baseColumn, name)) found = i;
            // A key column missing from the result clears keys_, so a partly held key never makes
            // the rows editable.
            if (found < 0) {
                keys_.clear();
                break;
            }
            keys_.push_back(found);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, keys);
    // A table with no primary key, or a failed lookup, leaves keys_ empty and the rows not
    // editable.
    if (keys_.empty()) return false;
    editState_ = 1;
    return true;
}

std::string ResultCursor::keyCondition() {
    std::string where;
    for (int32_t k : keys_) {
        if (!where.empty()) where += " AND ";
        where += quoted(columns_[size_t(k)].baseColumn) + " = ?";
    }
    return where;
}

// Each parameter is sent as text, typed as its column so the driver converts it.
bool ResultCursor::runWithParameters(const std::string& sql,
                                     const std::vector<std::pair<int32_t, std::string>>& values) {
    // A separate statement is used, so the cursor's own statement and position are left untouched.
    SQLHSTMT stmt = connection_.newStatement();
    if (!stmt) return false;
    // lengths is sized once, so the addresses bound for each parameter stay valid until
    // SQLExecDirect.
    std::vector<SQLLEN> lengths(values.size());
    bool ok = true;
    for (size_t i = 0; i < values.size() && ok; ++i) {
        const Column& c = columns_[size_t(values[i].first)];
        const std::string& v = values[i].second;
        lengths[i] = SQLLEN(v.size());
        // Columns that declare no size get the text's length plus one: "abc" gets 4.
        SQLULEN size = c.size ? c.size : v.size() + 1;
        ok = SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, c.sqlType, size,
                                            c.digits, (SQLPOINTER)v.c_str(), SQLLEN(v.size() + 1), &lengths[i]));
    }
    if (ok) {
        SQLRETURN r = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQLINTEGER(sql.size()));
        // SQL_NO_DATA, which ODBC returns when a statement changes no rows, still counts as
        // success.
        ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    }
    // The error is recorded before the handle is freed, because its diagnostics live on that
    // handle.
    if (!ok) connection_.fail(SQL_HANDLE_STMT, stmt, "Changing a row");
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

bool ResultCursor::deleteRow() {
    if (!onRow_) return false;
    if (!editable()) {
        connection_.failWith(-1, "The rows of this query cannot be deleted: it does not hold one table's primary key");
        return false;
    }
    std::vector<std::pair<int32_t, std::string>> values;
    // The key values of the current row are sent as text, in the same order as keyCondition's
    // placeholders.
    for (int32_t k : keys_) values.emplace_back(k, valueText(k));
    return runWithParameters("DELETE FROM " + quoted(table_) + " WHERE " + keyCondition(), values);
}

bool ResultCursor::updateRow(const ColumnChange* changes) {
    if (!onRow_ || !changes) return false;
    if (!editable()) {
        connection_.failWith(-1, "The rows of this query cannot be updated: it does not hold one table's primary key");
        return false;
    }
    // Newest first: a column's newest change is the one that counts.
    std::vector<int32_t> seen;
    std::string set;
    std::vector<std::pair<int32_t, std::string>> values;
    // Changes form a list linked by next, newest first. Out-of-range columns are skipped, and a
    // repeated column keeps its first, newest value.
    for (const ColumnChange* c = changes; c; c = c->next) {
        if (c->column < 0 || c->column >= columnCount()) continue;
        if (std::find(seen.begin(), seen.end(), c->column) != seen.end()) continue;
        seen.push_back(c->column);
        if (!set.empty()) set += ", ";
        set += quoted(columns_[size_t(c->column)].baseColumn) + " = ?";
        // For changes c2="x", then c0="y", then c2="z", this builds "SET c2 = ?, c0 = ?" with
        // values "x" and "y".
        values.emplace_back(c->column, text(c->value));
    }
    // With nothing to change, no SQL is run and the call succeeds.
    if (set.empty()) return true;
    // The key values come after the SET values, matching the placeholder order of "SET … WHERE …".
    for (int32_t k : keys_) values.emplace_back(k, valueText(k));
    return runWithParameters("UPDATE " + quoted(table_) + " SET " + set + " WHERE " + keyCondition(), values);
}

bool ResultCursor::identity(int32_t column, std::string& name, std::string& identity) {
    if (!onRow_ || column < 0 || column >= columnCount() || !editable()) return false;
    name = table_ + "!" + columns_[size_t(column)].baseColumn;
    identity.clear();
    for (int32_t k : keys_) {
        if (!identity.empty()) identity += " and ";
        std::string v = valueText(k);
        std::string literal;
        // Single quotes are doubled, so a key value of it's becomes 'it''s'. A NULL key gives ''.
        for (char c : v) literal += c == '\'' ? std::string("''") : std::string(1, c);
        identity += columns_[size_t(k)].baseColumn + "='" + literal + "'";
    }
    return true;
}

}  // namespace odbcsource
