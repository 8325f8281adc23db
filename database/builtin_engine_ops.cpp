/*
 * Adapts a TableEngine to the runtime's operation tables. Each engine word is a free function that
 * casts its void* handle back to TableEngine, turns the runtime's linked lists (column
 * definitions, named values, column names, conditions) into vectors and a Condition tree, and
 * forwards the call. Cursor words work on a BuiltinCursor that owns a RowCursor and keeps the last
 * value and its native bytes alive between calls. Schema queries are answered from MemoryRows,
 * which holds its rows in memory. Engine handles come from createBuiltinEngine, and builtinEngine
 * relies on that origin to reach the DatabaseEngine inside.
 */
#include "database/builtin_engine_ops.h"

#include <algorithm>
#include <cstring>

#include "database/database_objects.h"
#include "database/text_values.h"

namespace rt::db {
namespace {

// Forwards every TableEngine call to the DatabaseEngine it holds; table names and schemas come
// from the engine's current table set.
struct BuiltinDatabase : TableEngine {
    DatabaseEngine engine;

    std::vector<std::string> tableNames() override {
        std::vector<std::string> names;
        for (const auto& t : engine.currentTables().all()) names.push_back(t.name);
        return names;
    }
    const TableSchema* findTable(std::string_view name) override { return engine.currentTables().find(name); }
    void createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                     const std::vector<uint8_t>& key) override {
        engine.createTable(name, columns, key);
    }
    void addColumn(const std::string& table, const ColumnDefinition& column) override { engine.addColumn(table, column); }
    void insertRecord(const std::string& table, const std::vector<NamedText>& values) override {
        engine.insertRecord(table, values);
    }
    std::unique_ptr<RowCursor> openTableCursor(const std::string& table, const std::vector<std::string>& columns,
                                               const Condition* condition) override {
        return engine.openTableCursor(table, columns, condition);
    }
    int lastErrorCode() override { return engine.lastErrorCode(); }
    std::string lastErrorMessage() override { return engine.lastErrorMessage(); }
    void commit() override { engine.commit(); }
    void rollback() override { engine.rollback(); }
};

// Handle behind each cursor object; curClose deletes it, and with it the RowCursor it owns.
struct BuiltinCursor {
    std::unique_ptr<RowCursor> rows;
    Value value;         // the value last handed out by word 6
    std::string native;  // its native bytes
    // Over another engine's tables: the Database (held by the cursor object)
    // told when that engine refuses a change.
    ObjectInstance* reportTo = nullptr;
};

// Sets the error only when the operation returned false and a Database was given to report to;
// rows with no reportTo stay silent on refusal.
void reportRefusal(BuiltinCursor& k, bool done, const char* message) {
    if (!done && k.reportTo) setOwnError(k.reportTo, kErrEngineRefused, message);
}

// Rows held in memory: the schema queries.
class MemoryRows : public RowCursor {
public:
    // Serves fixed rows that are added before the cursor is wrapped; the column names give both
    // the column count and each column's name.
    explicit MemoryRows(std::vector<std::string> names) : names_(std::move(names)) {}
    void add(std::vector<Value> row) { rows_.push_back(std::move(row)); }
    int columnCount() override { return int(names_.size()); }
    std::string columnName(int column) override {
        return column >= 0 && column < columnCount() ? names_[column] : std::string();
    }
    bool columnValue(int column, Value& out) override {
        out = Value();
        // Before the first next() current_ is past the end, so no row is readable until the cursor
        // has stepped.
        if (current_ >= rows_.size() || column < 0 || column >= columnCount()) return false;
        out = rows_[current_][column];
        return true;
    }
    // current_ starts at size_t(-1), so the first increment wraps it to 0: with two rows, next()
    // returns true, true, then false.
    bool next() override { return ++current_ < rows_.size(); }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
    size_t current_ = size_t(-1);
};

// Valid because createBuiltinEngine releases its handle as a TableEngine pointer, so this
// static_cast undoes that exact conversion.
TableEngine& engineOf(void* db) { return *static_cast<TableEngine*>(db); }
std::string text(StringValue* s) { return std::string(strView(s)); }

// ---- engine words, the same for every TableEngine ----
void engClose(void* db) { delete static_cast<TableEngine*>(db); }
ObjectInstance* engTableSchema(void* db) { return tableSchemaCursor(engineOf(db).tableNames()); }
ObjectInstance* engFieldSchema(void* db, StringValue* table) {
    // An unknown table yields a null cursor object rather than an empty schema.
    const TableSchema* t = engineOf(db).findTable(strView(table));
    return t ? fieldSchemaCursor(*t) : nullptr;
}

// The runtime's type and null flag are narrowed to one byte each.
ColumnDefinition definitionOf(const DBColumnDefinition* d) {
    ColumnDefinition c;
    c.name = text(d->name);
    c.type = uint8_t(d->type);
    c.allowNull = uint8_t(d->allowNull);
    return c;
}

void engCreateTable(void* db, StringValue* name, DBColumnDefinition* columns, const uint8_t* primaryKey,
                    int32_t keyCount) {
    std::vector<ColumnDefinition> defs;
    // Follows the next chain, so the columns keep the order in which the runtime linked them.
    for (DBColumnDefinition* d = columns; d; d = d->next) defs.push_back(definitionOf(d));
    std::vector<uint8_t> key;
    // A null primaryKey, or a keyCount of zero or below, gives an empty key.
    for (int32_t i = 0; primaryKey && i < keyCount; ++i) key.push_back(primaryKey[i]);
    engineOf(db).createTable(text(name), defs, key);
}

void engInsertRecord(void* db, StringValue* table, DBNamedValue* values) {
    std::vector<NamedText> named;
    for (DBNamedValue* v = values; v; v = v->next) named.emplace_back(text(v->name), text(v->value));
    engineOf(db).insertRecord(text(table), named);
}

// Builds the condition tree recursively; a connective carries only its two subtrees, while a
// comparison carries column names, qualifiers and a right side that is either a column or a
// literal.
ConditionPtr conditionOf(const DBCondition* c) {
    if (!c) return nullptr;
    auto out = std::make_shared<Condition>();
    out->op = c->op;
    if (out->isConnective()) {
        out->left = conditionOf(c->left);
        out->rightSide = conditionOf(c->rightSide);
        return out;
    }
    out->leftColumn = text(c->leftColumn);
    out->leftQualifier = text(c->leftQualifier);
    out->leftResolved = text(c->leftResolved);
    out->rightIsColumn = c->rightIsColumn != 0;
    out->right = text(c->right);
    out->rightQualifier = text(c->rightQualifier);
    return out;
}

ObjectInstance* engOpenTableCursor(void* db, StringValue* table, DBColumnName* columns, DBCondition* condition) {
    std::vector<std::string> names;
    for (DBColumnName* c = columns; c; c = c->next) names.push_back(text(c->name));
    // The shared_ptr owns the whole tree until this function returns; the engine gets only a raw
    // pointer to it.
    ConditionPtr cond = conditionOf(condition);
    auto cursor = engineOf(db).openTableCursor(text(table), names, cond.get());
    if (!cursor) return nullptr;
    // No Database is passed, so refusals on these rows are not reported anywhere.
    return wrapRowCursor(std::move(cursor), nullptr, false);
}

void engAddColumn(void* db, StringValue* table, DBColumnDefinition* column) {
    // A null column definition is ignored.
    if (column) engineOf(db).addColumn(text(table), definitionOf(column));
}

int32_t engLastErrorCode(void* db) { return engineOf(db).lastErrorCode(); }
StringValue* engLastErrorMessage(void* db) { return strFromView(engineOf(db).lastErrorMessage()); }
void engCommit(void* db) { engineOf(db).commit(); }
void engRollback(void* db) { engineOf(db).rollback(); }

// Each array slot is one engine word: slot 0 holds the format tag, then close at 2, schemas at 3
// and 4, create, insert and open cursor at 7 to 9, add column at 11, and error, commit and
// rollback at 13 to 16; null slots are words this engine leaves out.
#define TABLE_ENGINE_WORDS                                                 \
    {                                                                      \
        reinterpret_cast<void*>(uintptr_t(kOperationTableFormat)), nullptr, \
        reinterpret_cast<void*>(&engClose), reinterpret_cast<void*>(&engTableSchema), \
        reinterpret_cast<void*>(&engFieldSchema), nullptr, nullptr, /* select, execute: the runtime parses */ \
        reinterpret_cast<void*>(&engCreateTable), reinterpret_cast<void*>(&engInsertRecord), \
        reinterpret_cast<void*>(&engOpenTableCursor), nullptr, /* update fields: cursors update rows */ \
        reinterpret_cast<void*>(&engAddColumn), nullptr, reinterpret_cast<void*>(&engLastErrorCode), \
        reinterpret_cast<void*>(&engLastErrorMessage), reinterpret_cast<void*>(&engCommit), \
        reinterpret_cast<void*>(&engRollback), nullptr /* property */ \
    }
// One table per kind of engine, so that the runtime can tell them apart.
void* const kEngineTable[kEngineWords] = TABLE_ENGINE_WORDS;
// Same contents at a different address, so comparing table pointers distinguishes server-backed
// handles.
void* const kServerEngineTable[kEngineWords] = TABLE_ENGINE_WORDS;
#undef TABLE_ENGINE_WORDS

// ---- cursor words ----
BuiltinCursor& cursorOf(void* c) { return *static_cast<BuiltinCursor*>(c); }

void curClose(void* c) { delete static_cast<BuiltinCursor*>(c); }
int32_t curColumnCount(void* c) { return cursorOf(c).rows->columnCount(); }
StringValue* curColumnName(void* c, int32_t column) { return strFromView(cursorOf(c).rows->columnName(column)); }

// Native forms: 16/32-bit integers, float, double, three 16-bit parts, a boolean byte, text bytes.
void curColumnValue(void* c, int32_t column, const void** bytes, int32_t* type, int32_t* length) {
    // value and native live in the handle, so the returned bytes pointer stays valid until
    // curReleaseValue or the next call of this word.
    BuiltinCursor& k = cursorOf(c);
    Value& v = k.value;
    // A column the rows cannot give becomes a default Value, and its bytes are whatever its type's
    // case below produces.
    if (!k.rows->columnValue(column, v)) v = Value();
    std::string& n = k.native;
    n.clear();
    switch (v.type) {
    // Truncated to 16 bits in host byte order; an integer of 70000 comes out as 4464.
    case kTypeSmallInt: { int16_t x = int16_t(v.integer); n.assign(reinterpret_cast<char*>(&x), 2); break; }
    case kTypeInteger: n.assign(reinterpret_cast<char*>(&v.integer), 4); break;
    // The stored double is narrowed to a 4-byte float.
    case kTypeFloat: { float x = float(v.real); n.assign(reinterpret_cast<char*>(&x), 4); break; }
    case kTypeDouble: n.assign(reinterpret_cast<char*>(&v.real), 8); break;
    // Date and time share one form, three 16-bit parts making six bytes.
    case kTypeDate: case kTypeTime: n.assign(reinterpret_cast<char*>(v.parts), 6); break;
    // A single byte, 1 for any nonzero integer and 0 otherwise.
    case kTypeBoolean: n.assign(1, char(v.integer != 0)); break;
    // Every other type hands out its text bytes.
    default: n = v.text; break;
    }
    *bytes = n.data();
    *type = v.type;
    *length = int32_t(n.size());
}

void curReleaseValue(void* c) {
    // Clearing both drops the bytes a caller may still point at, so the pointer from the value
    // word must not be used after this.
    cursorOf(c).native.clear();
    cursorOf(c).value = Value();
}
int32_t curNext(void* c) { return cursorOf(c).rows->next() ? 1 : 0; }
void curDeleteRow(void* c) {
    // Refusal is reported only when deleteRow returns false and the cursor was wrapped with
    // reportRefusals.
    reportRefusal(cursorOf(c), cursorOf(c).rows->deleteRow(), "The database engine cannot delete rows");
}

int32_t curColumnIdentity(void* c, int32_t column, StringValue** name, StringValue** identity) {
    std::string n, id;
    // On failure the output strings are left untouched and 0 is returned.
    if (!cursorOf(c).rows->columnIdentity(column, n, id)) return 0;
    *name = strFromView(n);
    *identity = strFromView(id);
    return 1;
}

void curUpdateRow(void* c, DBColumnChange* changes) {
    std::vector<ColumnChange> list;
    for (DBColumnChange* ch = changes; ch; ch = ch->next) list.emplace_back(ch->column, text(ch->value));
    // Oldest first, so that a later change of the same column wins.
    std::reverse(list.begin(), list.end());
    reportRefusal(cursorOf(c), cursorOf(c).rows->updateRow(list), "The database engine cannot update rows");
}

// Slots match cursor words: close 2, column count 3, name 4, value 6, release 7, next 8, delete 9,
// identity 11, update 12; slots 5 and 10 are left empty.
void* const kCursorTable[kCursorWords] = {
    reinterpret_cast<void*>(uintptr_t(kOperationTableFormat)),
    nullptr,
    reinterpret_cast<void*>(&curClose),
    reinterpret_cast<void*>(&curColumnCount),
    reinterpret_cast<void*>(&curColumnName),
    nullptr,
    reinterpret_cast<void*>(&curColumnValue),
    reinterpret_cast<void*>(&curReleaseValue),
    reinterpret_cast<void*>(&curNext),
    reinterpret_cast<void*>(&curDeleteRow),
    nullptr,
    reinterpret_cast<void*>(&curColumnIdentity),
    reinterpret_cast<void*>(&curUpdateRow),
};

// Words 9 to 12 are null, so schema cursors can neither delete nor update rows and have no column
// identity.
void* const kSchemaCursorTable[kCursorWords] = {
    reinterpret_cast<void*>(uintptr_t(kOperationTableFormat)),
    nullptr,
    reinterpret_cast<void*>(&curClose),
    reinterpret_cast<void*>(&curColumnCount),
    reinterpret_cast<void*>(&curColumnName),
    nullptr,
    reinterpret_cast<void*>(&curColumnValue),
    reinterpret_cast<void*>(&curReleaseValue),
    reinterpret_cast<void*>(&curNext),
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

OperationTable builtinEngineTable() { return kEngineTable; }
OperationTable serverEngineTable() { return kServerEngineTable; }

// Table names in "sys$tables" key order: by name with a-z folded.
ObjectInstance* tableSchemaCursor(std::vector<std::string> names) {
    // Compares byte by byte after keyUpper, so "apple" sorts before "Banana" although 'B' (66) is
    // below 'a' (97) as plain bytes.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return keyUpper(uint8_t(x)) < keyUpper(uint8_t(y));
        });
    });
    auto rows = std::make_unique<MemoryRows>(std::vector<std::string>{"TableName"});
    for (auto& n : names) rows->add({Value::ofText(n)});
    // Marked as a schema cursor with no Database, so it gets the reduced cursor table.
    return wrapRowCursor(std::move(rows), nullptr, true);
}

ObjectInstance* fieldSchemaCursor(const TableSchema& t) {
    auto rows = std::make_unique<MemoryRows>(std::vector<std::string>{"ColumnName", "FieldType", "IsPrimary", "AllowNull"});
    for (const auto& c : t.columns) {
        // A column is primary when its index appears anywhere among the table's key columns.
        bool primary = std::find(t.keyColumns.begin(), t.keyColumns.end(), c.index) != t.keyColumns.end();
        // A stored type of 0 is reported as kTypeUnknown; AllowNull is true only when the flag
        // equals 1.
        rows->add({Value::ofText(c.name), Value::ofInteger(c.type ? int(c.type) : int(kTypeUnknown)),
                   Value::ofInteger(primary, kTypeBoolean), Value::ofInteger(c.allowNull == 1, kTypeBoolean)});
    }
    return wrapRowCursor(std::move(rows), nullptr, true);
}


OperationTable builtinCursorTable() { return kCursorTable; }
OperationTable builtinSchemaCursorTable() { return kSchemaCursorTable; }

void* createBuiltinEngine(const std::string& path, bool create, const char** message) {
    // Held in a unique_ptr so that a failed create or open frees the engine before returning null.
    auto db = std::make_unique<BuiltinDatabase>();
    bool ok = create ? db->engine.create(path) : db->engine.open(path);
    if (!ok) {
        *message = create ? "Unable to create database" : "Unable to open database file";
        return nullptr;
    }
    // Released as a TableEngine pointer so that engineOf and builtinEngine can cast it back.
    return static_cast<TableEngine*>(db.release());
}

DatabaseEngine* builtinEngine(void* handle) {
    // Assumes the handle was made by createBuiltinEngine; a null handle gives null.
    return handle ? &static_cast<BuiltinDatabase*>(static_cast<TableEngine*>(handle))->engine : nullptr;
}

ObjectInstance* wrapRowCursor(std::unique_ptr<RowCursor> rows, ObjectInstance* database, bool schemaCursor,
                              bool reportRefusals) {
    if (!rows) return nullptr;
    // reportTo is set only with reportRefusals, but the Database still goes to the cursor object
    // either way.
    auto* handle = new BuiltinCursor{std::move(rows), Value(), std::string(), reportRefusals ? database : nullptr};
    return newCursorObject(handle, schemaCursor ? kSchemaCursorTable : kCursorTable, database);
}

}  // namespace rt::db
