/*
 * Connects the query executor to an engine reached through operation tables. EngineTableSource
 * opens tables with the engine's open-table-cursor operation and wraps each cursor object in an
 * EngineRowCursor, which converts native values with valueFromNative and re-checks the bound
 * condition on every row. Column lists come from the field schema or from a whole-table cursor.
 * engineSelect packs source and executor rows into SourcedRows so the source lives as long as the
 * rows, while engineChangeRows runs UPDATE or DELETE over a source on the stack; each source keeps
 * its database locked.
 */
#include "database/engine_table_source.h"

#include <cstring>

#include "database/engine_records.h"
#include "database/executor_scan.h"
#include "database/query_executor.h"

namespace rt::db {

// Fixed-width values are copied with memcpy, so the bytes need no alignment; null bytes or a
// length short of the width give a null Value, e.g. an integer with length 2.
Value valueFromNative(int32_t type, const void* bytes, int32_t length) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    auto has = [&](int32_t n) { return b && length >= n; };
    switch (type) {
    case kTypeSmallInt:
        if (has(2)) { int16_t x; std::memcpy(&x, b, 2); return Value::ofInteger(x, kTypeSmallInt); }
        break;
    case kTypeInteger:
        if (has(4)) { int32_t x; std::memcpy(&x, b, 4); return Value::ofInteger(x); }
        break;
    case kTypeFloat:
        if (has(4)) { float x; std::memcpy(&x, b, 4); return Value::ofReal(x, kTypeFloat); }
        break;
    case kTypeDouble:
        if (has(8)) { double x; std::memcpy(&x, b, 8); return Value::ofReal(x); }
        break;
    case kTypeDate: case kTypeTime:
        // Date and time are three 16-bit parts in machine byte order.
        if (has(6)) { uint16_t p[3]; std::memcpy(p, b, 6); return Value::ofParts(uint8_t(type), p[0], p[1], p[2]); }
        break;
    case kTypeBoolean:
        if (has(1)) return Value::ofInteger(b[0] != 0, kTypeBoolean);
        break;
    case kTypeNull: break;
    default:
        // Any other type code from 1 to 255 is text keeping its code; outside that range, and for
        // NULL, the result is a null Value.
        if (type > 0 && type < 256)
            return Value::ofText(b && length > 0 ? Bytes(reinterpret_cast<const char*>(b), size_t(length)) : Bytes(),
                                 uint8_t(type));
        break;
    }
    return Value();
}

namespace {

// The condition bound to the columns of an engine cursor.
struct Filter {
    int op = kOpEqual;
    int column = -1;  // -1: not among the cursor's columns, the engine's word counts
    std::string literal;
    std::unique_ptr<Filter> left, right;
};

class EngineRowCursor : public RowCursor {
public:
    EngineRowCursor(ObjRef cursor, ObjectInstance* database)
        : cursor_(std::move(cursor)), database_(ObjRef::borrow(database)), f_(fieldsOf<CursorFields>(cursor_.get())) {}
    ~EngineRowCursor() override { cursorCloseImpl(cursor_.get()); }

    // False when the condition names a column the table does not have.
    bool bind(const Condition* condition, bool allColumns) {
        bool ok = true;
        filter_ = bindNode(condition, allColumns, &ok);
        return ok;
    }

    int columnCount() override { return cursorColumnCount(cursor_.get()); }
    std::string columnName(int column) override {
        return column >= 0 && column < columnCount() ? cursorColumnName(cursor_.get(), column) : std::string();
    }
    bool columnValue(int column, Value& out) override {
        out = Value();
        auto value = operation<DBCursorColumnValue>(f_->ops, kCurColumnValue);
        // The bytes are valid only until release value, so conversion happens before release; off
        // a row or out of range the output stays null and false is returned.
        if (!onRow() || !value || column < 0 || column >= columnCount()) return false;
        const void* bytes = nullptr;
        int32_t type = 0, length = 0;
        value(f_->engine, column, &bytes, &type, &length);
        out = valueFromNative(type, bytes, length);
        if (auto release = operation<DBCursorReleaseValue>(f_->ops, kCurReleaseValue)) release(f_->engine);
        return true;
    }
    bool next() override {
        // Rows failing the bound filter are skipped here, so callers see only rows the runtime's
        // own comparisons accept, whatever the engine did with the hint.
        for (;;) {
            // The cursor object stands on its first row when made.
            if (started_) cursorMoveNextImpl(cursor_.get());
            started_ = true;
            if (!onRow()) return false;
            if (evaluate(filter_.get())) return true;
        }
    }
    bool deleteRow() override {
        auto remove = operation<DBCursorDeleteRow>(f_->ops, kCurDeleteRow);
        if (!onRow() || !remove) return false;
        remove(f_->engine);
        return true;
    }
    bool updateRow(const std::vector<ColumnChange>& changes) override {
        if (!onRow()) return false;
        std::vector<Str> values;
        // values keeps the string values alive until the engine call returns.
        for (const auto& c : changes) values.emplace_back(c.second);
        if (auto update = operation<DBCursorUpdateRow>(f_->ops, kCurUpdateRow)) {
            // Newest first: the last change of a column is the one that counts.
            std::vector<DBColumnChange> nodes(changes.size());
            DBColumnChange* head = nullptr;
            // Each node links to the one before, so changes [(2,"a"),(2,"b")] reach the engine
            // with (2,"b") first.
            for (size_t i = 0; i < changes.size(); ++i) {
                nodes[i] = DBColumnChange{head, changes[i].first, values[i].get()};
                head = &nodes[i];
            }
            update(f_->engine, head);
            return true;
        }
        // Without update row: the engine's update fields, keyed by column identity.
        auto identityOf = operation<DBCursorColumnIdentity>(f_->ops, kCurColumnIdentity);
        auto* d = fieldsOf<DatabaseFields>(database_.get());
        auto fields = operation<DBUpdateFields>(d->ops, kEngUpdateFields);
        if (!identityOf || !fields) return false;
        std::vector<Str> keep;
        std::vector<DBFieldChange> nodes;
        // Reserving up front keeps push_back from moving nodes, which would break the next
        // pointers already linked.
        nodes.reserve(changes.size());
        DBFieldChange* head = nullptr;
        for (size_t i = 0; i < changes.size(); ++i) {
            StringValue* name = nullptr;
            StringValue* identity = nullptr;
            // One column without an identity fails the whole update before update fields is
            // called; the strings already kept are released on return.
            if (!identityOf(f_->engine, changes[i].first, &name, &identity)) return false;
            keep.push_back(Str::adopt(name));
            keep.push_back(Str::adopt(identity));
            nodes.push_back(DBFieldChange{head, name, identity, values[i].get()});
            head = &nodes.back();
        }
        fields(d->engine, head);
        return true;
    }
    bool columnIdentity(int column, std::string& name, std::string& identity) override {
        auto identityOf = operation<DBCursorColumnIdentity>(f_->ops, kCurColumnIdentity);
        StringValue* n = nullptr;
        StringValue* i = nullptr;
        if (!onRow() || !identityOf || !identityOf(f_->engine, column, &n, &i)) return false;
        name = std::string(strView(n));
        identity = std::string(strView(i));
        // The identity operation hands back new references, released once copied.
        strUnlock(n);
        strUnlock(i);
        return true;
    }

private:
    bool onRow() const { return f_->engine && !f_->eof; }

    std::unique_ptr<Filter> bindNode(const Condition* c, bool allColumns, bool* ok) {
        if (!c) return nullptr;
        auto b = std::make_unique<Filter>();
        b->op = c->op;
        if (c->isConnective()) {
            b->left = bindNode(c->left.get(), allColumns, ok);
            b->right = bindNode(c->rightSide.get(), allColumns, ok);
            return b;
        }
        // A never node needs no column and evaluates false.
        if (c->op == kOpNever) return b;
        for (int i = 0; i < columnCount() && b->column < 0; ++i)
            if (nameEqual(cursorColumnName(cursor_.get(), i), c->leftColumn)) b->column = i;
        // An unmatched column fails binding only when every column was requested; with a chosen
        // column list it stays -1 and is left to the engine.
        if (b->column < 0 && allColumns) *ok = false;
        b->literal = c->right;
        return b;
    }

    bool evaluate(const Filter* c) {
        if (!c) return true;
        // Connectives short-circuit like AND and OR; a null filter and an unbound column count as
        // true.
        if (c->op == kOpAnd) return evaluate(c->left.get()) && evaluate(c->right.get());
        if (c->op == kOpOr) return evaluate(c->left.get()) || evaluate(c->right.get());
        if (c->op == kOpNever) return false;
        if (c->column < 0) return true;
        Value v;
        columnValue(c->column, v);
        return compareValue(v, c->op, c->literal);
    }

    ObjRef cursor_, database_;
    CursorFields* f_;
    std::unique_ptr<Filter> filter_;
    bool started_ = false;
};

// The executor's cursor chain together with the source it reads from.
class SourcedRows : public RowCursor {
public:
    SourcedRows(std::unique_ptr<TableSource> source, std::unique_ptr<RowCursor> rows)
        : source_(std::move(source)), rows_(std::move(rows)) {}
    // rows_ goes first because the cursor chain reads from the source.
    ~SourcedRows() override { rows_.reset(); }
    int columnCount() override { return rows_->columnCount(); }
    std::string columnName(int column) override { return rows_->columnName(column); }
    bool columnValue(int column, Value& out) override { return rows_->columnValue(column, out); }
    bool next() override { return rows_->next(); }
    bool deleteRow() override { return rows_->deleteRow(); }
    bool updateRow(const std::vector<ColumnChange>& changes) override { return rows_->updateRow(changes); }
    bool columnIdentity(int column, std::string& name, std::string& identity) override {
        return rows_->columnIdentity(column, name, identity);
    }

private:
    std::unique_ptr<TableSource> source_;
    std::unique_ptr<RowCursor> rows_;
};

}  // namespace

// The database stays locked for the source's lifetime.
EngineTableSource::EngineTableSource(ObjectInstance* database) : database_(database) { lockObject(database_); }
EngineTableSource::~EngineTableSource() { unlockObject(database_); }

std::unique_ptr<RowCursor> EngineTableSource::openTable(const std::string& table,
                                                        const std::vector<std::string>& columns,
                                                        const Condition* condition) {
    auto* d = fieldsOf<DatabaseFields>(database_);
    auto open = operation<DBOpenTableCursor>(d->ops, kEngOpenTableCursor);
    if (!open || !d->engine) return nullptr;
    // records owns the C records only until open returns; the condition given to the engine is a
    // hint the adapter re-checks.
    CRecords records;
    ObjectInstance* made =
        open(d->engine, records.str(table), records.names(columns), records.condition(condition));
    ObjRef cursor = ObjRef::adopt(acceptEngineCursor(database_, made, "open table cursor"));
    if (!cursor.get()) return nullptr;
    // Only the exact list {"*"} makes an unmatched condition column an error.
    bool allColumns = columns.size() == 1 && columns[0] == "*";
    auto rows = std::make_unique<EngineRowCursor>(std::move(cursor), database_);
    // A failed bind drops the cursor, so null comes back as for a missing operation, a closed
    // engine or a refused cursor.
    if (!rows->bind(condition, allColumns)) return nullptr;
    return rows;
}

void EngineTableSource::temporaryFileFailed() {
    // A failed temporary file becomes an I/O error on the database itself.
    setOwnError(database_, kErrIo, kTemporaryIoMessage);
}

bool EngineTableSource::tableColumns(const std::string& table, std::vector<std::string>& names) {
    names.clear();
    auto* d = fieldsOf<DatabaseFields>(database_);
    if (!d->engine) return false;
    if (auto schema = operation<DBFieldSchema>(d->ops, kEngFieldSchema)) {
        Str name(table);
        ObjRef cursor = ObjRef::adopt(acceptEngineCursor(database_, schema(d->engine, name.get()), "field schema"));
        if (!cursor.get()) return false;
        int column = 0;  // "ColumnName", or the first column
        for (int i = 0; i < cursorColumnCount(cursor.get()); ++i)
            if (nameEqual(cursorColumnName(cursor.get(), i), "ColumnName")) column = i;
        // Each schema row contributes one name, read from the ColumnName column or from column 0
        // when none has that name.
        for (; !fieldsOf<CursorFields>(cursor.get())->eof; cursorMoveNextImpl(cursor.get()))
            names.emplace_back(Str::adopt(cursorStringValue(cursor.get(), column)).view());
        return true;
    }
    // Without a field schema, a whole-table cursor with no condition supplies the names from its
    // own columns.
    auto rows = openTable(table, {"*"}, nullptr);
    if (!rows) return false;
    for (int i = 0; i < rows->columnCount(); ++i) names.push_back(rows->columnName(i));
    return true;
}

std::unique_ptr<RowCursor> engineSelect(ObjectInstance* database, SelectQuery& query, SqlError* error) {
    auto source = std::make_unique<EngineTableSource>(database);
    auto rows = executeSelect(*source, query, error);
    if (!rows) return nullptr;
    // The source moves into SourcedRows so it lives as long as the returned rows.
    return std::make_unique<SourcedRows>(std::move(source), std::move(rows));
}

SqlError engineChangeRows(ObjectInstance* database, const Statement& s) {
    EngineTableSource source(database);
    bool refused = false;
    SqlError e = s.kind == Statement::Delete ? executeDelete(source, s, &refused) : executeUpdate(source, s, &refused);
    // A refusal becomes kErrEngineRefused only when the executor reported no other error.
    if (!e && refused)
        e = SqlError{kErrEngineRefused, s.kind == Statement::Delete ? "The database engine cannot delete rows"
                                                      : "The database engine cannot update rows"};
    return e;
}

}  // namespace rt::db
