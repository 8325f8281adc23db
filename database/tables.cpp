/*
 * Keeps the in-memory schema cache in step with the system tables. sys$tables holds one row per
 * table (id and name, keyed by name). sys$fields holds one row per column (table id, index, name,
 * NULL flag, type and key position, keyed by table id and column name). Each user table's B-tree
 * is stored in the catalog under its id written in decimal. Creating a table or adding a column
 * writes these rows and then reloads that table through loadSchema, which is also how loadAll
 * builds the whole cache. Inserts and replacements turn text or typed values into fields, sort
 * them by column index and encode them under a fresh row id; errors go to error_.
 */
#include "database/tables.h"

#include <algorithm>

#include "database/text_values.h"
#include "object/string_value.h"

namespace rt::db {

namespace {
const char kTablesTable[] = "sys$tables";
const char kFieldsTable[] = "sys$fields";
const char kBlobTable[] = "sys$blob";
}  // namespace

const ColumnSchema* TableSchema::column(std::string_view n) const {
    for (const auto& c : columns)
        if (nameEqual(c.name, n)) return &c;
    return nullptr;
}

const ColumnSchema* TableSchema::columnByIndex(uint8_t index) const {
    for (const auto& c : columns)
        if (c.index == index) return &c;
    return nullptr;
}

// Always returns false, so callers can write "return failDamaged();". When the store reports
// neither damage nor an I/O failure, error_ is left as it was.
bool Tables::failDamaged() {
    if (store_.damaged()) error_.set(kErrDamaged, kDamagedMessage);
    else if (store_.ioFailed()) error_.set(kErrIo, kIoMessage);
    return false;
}

// Creates storage for the three system tables, stopping at the first one that cannot be made.
bool Tables::createSystemTables() {
    return catalog_.createTableStorage(kTablesTable) && catalog_.createTableStorage(kFieldsTable) &&
           catalog_.createTableStorage(kBlobTable);
}

// System trees are opened by name, with their key columns given by the caller. Returns null when
// the catalog has no such table.
std::unique_ptr<BTreeCursor> Tables::openSystemTree(const char* name, std::vector<uint8_t> keyColumns) {
    TableTreeRoot* root = catalog_.findTable(name);
    if (!root) return nullptr;
    TreeShape shape;
    shape.keyColumns = std::move(keyColumns);
    return std::make_unique<BTreeCursor>(store_, *root, std::move(shape));
}

std::unique_ptr<BTreeCursor> Tables::openTree(const TableSchema& table) {
    // A user table's tree is named by its id in decimal and keyed by the schema's key columns.
    TableTreeRoot* root = catalog_.findTable(std::to_string(table.id));
    if (!root) return nullptr;
    TreeShape shape;
    shape.keyColumns = table.keyColumns;
    return std::make_unique<BTreeCursor>(store_, *root, std::move(shape));
}

bool Tables::loadAll() {
    // The cache is emptied first, so a failure part way through leaves only the schemas loaded so
    // far.
    forget();
    auto cursor = openSystemTree(kTablesTable, {1});
    if (!cursor) return false;
    // Ids and names are collected first, and schemas are loaded once this cursor is done.
    // loadSchema opens its own cursor on sys$fields for each table.
    std::vector<std::pair<uint32_t, std::string>> found;
    while (cursor->next()) {
        uint32_t length;
        const uint8_t* e = cursor->entry(&length);
        Value id, name;
        if (!readColumn(e, length, 0, id) || !readColumn(e, length, 1, name)) return false;
        found.emplace_back(uint32_t(id.integer), name.text);
    }
    if (cursor->failed()) return false;
    for (auto& [id, name] : found)
        if (!loadSchema(id, name)) return false;
    return true;
}

bool Tables::loadSchema(uint32_t id, const std::string& name) {
    TableSchema schema;
    schema.name = name;
    schema.id = id;
    // Field rows are keyed by table id first. Seeking the encoded id and stopping when
    // keyStartsWith fails therefore visits only this table's columns.
    auto cursor = openSystemTree(kFieldsTable, {0, 2});
    if (!cursor) return false;
    Bytes prefix;
    appendKeyPart(Value::ofInteger(int32_t(id)), prefix);
    if (!cursor->seek(prefix)) return false;
    // Slots indexed by 1-based key position, read from column 5; keyCount is the highest position
    // seen. Example: b at position 1 and a at position 2 give keyColumns {b.index, a.index}. A
    // position that is skipped keeps index 0.
    std::vector<uint8_t> key(256, 0);
    size_t keyCount = 0;
    for (bool on = cursor->onEntry() || cursor->next(); on && cursor->keyStartsWith(prefix); on = cursor->next()) {
        uint32_t length;
        const uint8_t* e = cursor->entry(&length);
        Value index, columnName, allowNull, type, primary;
        if (!readColumn(e, length, 1, index) || !readColumn(e, length, 2, columnName) ||
            !readColumn(e, length, 3, allowNull) || !readColumn(e, length, 4, type) ||
            !readColumn(e, length, 5, primary))
            return false;
        ColumnSchema c;
        c.index = uint8_t(index.integer);
        c.name = columnName.text;
        c.allowNull = uint8_t(allowNull.integer);
        c.type = uint8_t(type.integer);
        schema.columns.push_back(c);
        if (!primary.isNull() && primary.integer >= 1 && primary.integer <= 256) {
            key[primary.integer - 1] = c.index;
            keyCount = std::max<size_t>(keyCount, size_t(primary.integer));
        }
    }
    if (cursor->failed()) return false;
    schema.keyColumns.assign(key.begin(), key.begin() + keyCount);
    // A cached schema with the same id is replaced in place and keeps its use count. A new schema
    // goes to the front.
    for (auto it = schemas_.begin(); it != schemas_.end(); ++it) {
        if (it->id == id) {
            schema.useCount = it->useCount;
            *it = std::move(schema);
            return true;
        }
    }
    schemas_.push_front(std::move(schema));
    return true;
}

TableSchema* Tables::find(std::string_view name) {
    for (auto& t : schemas_)
        if (nameEqual(t.name, name)) return &t;
    return nullptr;
}

TableSchema* Tables::findId(uint32_t id) {
    for (auto& t : schemas_)
        if (t.id == id) return &t;
    return nullptr;
}

bool Tables::insertSystemRow(const char* table, std::vector<uint8_t> keyColumns, std::vector<Field> fields,
                             bool unique) {
    auto cursor = openSystemTree(table, std::move(keyColumns));
    if (!cursor) return false;
    // Each system row is encoded under a fresh row id from the store. An empty encoding counts as
    // failure.
    Bytes e = encodeRecord(store_.takeRowId(), fields);
    // Programs sharing the file read their schema again after this commits.
    store_.noteSchemaChange();
    return !e.empty() && cursor->insertByKey(e, unique) == BTreeCursor::InsertResult::Ok;
}

bool Tables::createTable(const std::string& name, const std::vector<ColumnDefinition>& columns,
                         const std::vector<uint8_t>& primaryKey) {
    // All the checks (existing name, 256 columns, storable types) run before an id is taken or any
    // storage is made.
    error_.clear();
    if (find(name)) {
        error_.set(kErrTableExists, "Unable to create " + name + " because it already exists");
        return false;
    }
    // Column numbers are single bytes; more columns would reuse numbers and mix values.
    if (columns.size() > 256) {
        error_.set(kErrInternal, "Unable to create " + name + " because a table holds at most 256 columns");
        return false;
    }
    // Types are checked before the storage is made, so a refused table leaves no empty tree behind.
    for (const auto& c : columns) {
        if (!isStorableType(c.type)) {
            error_.set(kErrUnsupportedType, "Unable to create " + name + " because an unsupported column type was used");
            return false;
        }
    }
    // The table id comes from the store's row id counter and also names the new tree.
    uint32_t id = store_.takeRowId();
    if (!catalog_.createTableStorage(std::to_string(id))) {
        failDamaged();
        error_.set(kErrInternal, "Unable to create " + name + " due to an internal error");
        return false;
    }
    // The name row is inserted with unique set; column rows are inserted without it.
    bool ok = insertSystemRow(kTablesTable, {1}, {{0, Value::ofInteger(int32_t(id))}, {1, Value::ofText(name)}}, true);
    for (size_t i = 0; ok && i < columns.size(); ++i) {
        std::vector<Field> fields = {{0, Value::ofInteger(int32_t(id))},
                                     {1, Value::ofInteger(int32_t(i))},
                                     {2, Value::ofText(columns[i].name)},
                                     {3, Value::ofInteger(columns[i].allowNull, kTypeSmallInt)},
                                     {4, Value::ofInteger(columns[i].type, kTypeSmallInt)}};
        // The key position is stored 1-based in column 5, and only for key columns. Example:
        // primaryKey {2, 0} gives column 2 position 1 and column 0 position 2, which loadSchema
        // turns back into {2, 0}.
        auto at = std::find(primaryKey.begin(), primaryKey.end(), uint8_t(i));
        if (at != primaryKey.end())
            fields.push_back({5, Value::ofInteger(int32_t(at - primaryKey.begin() + 1), kTypeSmallInt)});
        ok = insertSystemRow(kFieldsTable, {0, 2}, fields, false);
    }
    // failDamaged always returns false, so the internal message is always set here. The second
    // call then restores the damaged or I/O error when the store reports one, so that error wins.
    if (!ok || !loadSchema(id, name)) {
        if (!failDamaged()) error_.set(kErrInternal, "Unable to create " + name + " due to an internal error");
        if (store_.damaged() || store_.ioFailed()) failDamaged();
        return false;
    }
    return true;
}

bool Tables::addColumn(const std::string& table, const ColumnDefinition& column) {
    error_.clear();
    TableSchema* t = find(table);
    if (!t) {
        error_.set(kErrUnknownTable,
                   "Unable to add column " + column.name + " because table '" + table + "' doesn't exist");
        return false;
    }
    // The new column takes the lowest index no column uses: with indexes 0, 1 and 3 in use, it
    // gets 2.
    int index = 0;
    while (index < 256 && t->columnByIndex(uint8_t(index))) ++index;
    if (index > 255) {
        // Column numbers are single bytes: a table holds at most 256 columns.
        error_.set(kErrInternal, "Unable to add " + column.name + " because the table has 256 columns");
        return false;
    }
    if (!isStorableType(column.type)) {
        error_.set(kErrUnsupportedType, "Unable to add " + column.name + " because an unsupported  type was used");
        return false;
    }
    // No column 5 is written, so an added column is never part of the key.
    std::vector<Field> fields = {{0, Value::ofInteger(int32_t(t->id))},
                                 {1, Value::ofInteger(index)},
                                 {2, Value::ofText(column.name)},
                                 {3, Value::ofInteger(column.allowNull, kTypeSmallInt)},
                                 {4, Value::ofInteger(column.type, kTypeSmallInt)}};
    if (!insertSystemRow(kFieldsTable, {0, 2}, fields, false) || !loadSchema(t->id, t->name)) return failDamaged();
    return true;
}

// Builds a typed value for one column from text. A date must split into three parts on '-', and a
// time splits on ':'. A boolean is 1 only for "true". A long value is written out through
// longValues_, and the value keeps its id. Any type without a case returns false without setting
// an error.
bool Tables::convert(const ColumnSchema& column, const std::string& text, Value& out) {
    out = Value();
    out.type = column.type;
    int parts[3];
    switch (column.type) {
    case kTypeSmallInt: case kTypeInteger: out.integer = textToInteger(text); return true;
    case kTypeVarChar: out.text = text; return true;
    case kTypeFloat: case kTypeDouble: out.real = textToNumber(text); return true;
    case kTypeDate:
        if (!splitParts(text, '-', 3, 3, parts)) {
            error_.set(kErrBadFormat, "Invalid date format");
            return false;
        }
        out = Value::ofParts(kTypeDate, parts[0], parts[1], parts[2]);
        return true;
    case kTypeTime:
        if (!splitParts(text, ':', 2, 3, parts)) {
            error_.set(kErrBadFormat, "Invalid time format");
            return false;
        }
        out = Value::ofParts(kTypeTime, parts[0], parts[1], parts[2]);
        return true;
    case kTypeBoolean: out.integer = nameEqual(text, "true") ? 1 : 0; return true;
    case kTypeLongVarChar: case kTypeLongVarBinary: {
        uint32_t id;
        if (!longValues_.write(text, &id)) {
            error_.set(kErrBlobWrite, "Error writing BLOB");
            return false;
        }
        out.integer = int32_t(id);
        return true;
    }
    default: return false;
    }
}

// Resolves the named columns, checks NOT NULL, makes each value with
// `valueOf(column, i, out)` and inserts the record under a new row id.
template <typename Named, typename ValueOf>
bool Tables::insertRow(const std::string& table, const std::vector<Named>& values, ValueOf valueOf) {
    error_.clear();
    TableSchema* t = find(table);
    if (!t) {
        error_.set(kErrUnknownTable, "Unknown table " + table);
        return false;
    }
    // Targets line up with values by position. A name missing from the schema ends the insert
    // without setting an error.
    std::vector<const ColumnSchema*> targets;
    targets.reserve(values.size());
    for (const auto& named : values) {
        const ColumnSchema* c = t->column(named.first);
        if (!c) return false;  // silently: nothing stored, no error
        targets.push_back(c);
    }
    // Every NOT NULL column must be named. Otherwise the insert fails, again without setting an
    // error.
    for (const auto& c : t->columns) {
        if (c.allowNull == 0 && std::find(targets.begin(), targets.end(), &c) == targets.end()) return false;
    }
    std::vector<Field> fields;
    fields.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        Value v;
        if (!valueOf(*targets[i], i, v)) return false;
        fields.push_back({targets[i]->index, std::move(v)});
    }
    // Fields are sorted by column index before encoding, whatever order the names came in.
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.column < b.column; });
    auto tree = openTree(*t);
    // With no tree, e stays empty and the insert fails through failDamaged. So tree is
    // dereferenced only when it exists.
    Bytes e = tree ? encodeRecord(store_.takeRowId(), fields) : Bytes();
    if (e.empty()) return failDamaged();
    // Uniqueness is requested only when the table has key columns. A duplicate key gives the
    // primary key violation message.
    switch (tree->insertByKey(e, !t->keyColumns.empty())) {
    case BTreeCursor::InsertResult::Ok: return true;
    case BTreeCursor::InsertResult::Duplicate:
        error_.set(kErrUnknownTable, "Insert failed: primary key violation");
        return false;
    default: return failDamaged();
    }
}

bool Tables::insertFromText(const std::string& table, const std::vector<NamedText>& values) {
    return insertRow(table, values, [&](const ColumnSchema& column, size_t i, Value& out) {
        return convert(column, values[i].second, out);
    });
}

bool Tables::insertValues(const std::string& table, const std::vector<NamedValue>& values) {
    return insertRow(table, values, [&](const ColumnSchema& column, size_t i, Value& out) {
        const Value& v = values[i].second;
        // A typed value must match the column type exactly; no conversion is tried.
        if (v.type != column.type) {
            error_.set(kErrBadFormat, "Value of the wrong type for column " + column.name);
            return false;
        }
        // Long values go to their chunk lists; the record keeps the id.
        if (v.type == kTypeLongVarChar || v.type == kTypeLongVarBinary) return convert(column, v.text, out);
        out = v;
        return true;
    });
}

// Returns false only when readColumn fails. A long value whose data cannot be read gives an empty
// Value and true.
bool Tables::readValue(const uint8_t* entry, uint32_t length, const ColumnSchema& column, Value& out) {
    if (!readColumn(entry, length, column.index, out)) return false;
    if (out.type == kTypeLongVarChar || out.type == kTypeLongVarBinary) {
        Bytes bytes;
        if (!longValues_.read(uint32_t(out.integer), bytes)) {
            out = Value();
            return true;  // the caller sees no value
        }
        out.text = std::move(bytes);
    }
    return true;
}

// Rewrites the row at the cursor. Columns named in changes get converted text, and the others keep
// their old field; a column absent from the old record stays absent. Old fields whose index is not
// in the schema are dropped. If a column appears twice in changes, the later text wins.
bool Tables::replaceFromText(BTreeCursor& cursor, const TableSchema& table,
                             const std::vector<std::pair<uint8_t, std::string>>& changes) {
    error_.clear();
    uint32_t length;
    const uint8_t* e = cursor.entry(&length);
    std::vector<Field> old;
    if (!e || !decodeRecord(e, length, old)) return failDamaged();
    std::vector<Field> fields;
    std::vector<uint32_t> dropLongValues;
    for (const auto& c : table.columns) {
        const std::string* text = nullptr;
        for (const auto& [index, value] : changes)
            if (index == c.index) text = &value;
        auto was = std::find_if(old.begin(), old.end(), [&](const Field& f) { return f.column == c.index; });
        if (!text) {
            if (was != old.end()) fields.push_back(*was);
            continue;
        }
        Value v;
        if (!convert(c, *text, v)) return false;
        // Replaced long values are only noted here and are removed after the replace succeeds, so
        // a failed update keeps the old record's long values.
        if (was != old.end() && (was->value.type == kTypeLongVarChar || was->value.type == kTypeLongVarBinary))
            dropLongValues.push_back(uint32_t(was->value.integer));
        fields.push_back({c.index, std::move(v)});
    }
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.column < b.column; });
    // The rewritten record gets a new row id from the store.
    Bytes record = encodeRecord(store_.takeRowId(), fields);
    bool duplicate = false;
    if (record.empty() || !cursor.replace(record, !table.keyColumns.empty(), &duplicate)) {
        // duplicate separates a key clash from a storage failure; only a storage failure goes
        // through failDamaged.
        if (!duplicate) return failDamaged();
        error_.set(kErrUnknownTable, "Insert failed: primary key violation");
        return false;
    }
    for (uint32_t id : dropLongValues) longValues_.remove(id);
    return true;
}

}  // namespace rt::db
