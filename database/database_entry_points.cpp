// Entry points of the Database, DatabaseCursor, DatabaseCursorField and
// DatabaseRecord classes, and the database routines plug-ins call.
#include <windows.h>

#include "database/builtin_engine_ops.h"
#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/operation_table_check.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

using namespace rt;
using namespace rt::db;

namespace {

// Both return null for an object of another class, so the entry points that use them do nothing
// for a wrong or null object.
DatabaseFields* dbFields(ObjectInstance* db) { return isDatabase(db) ? fieldsOf<DatabaseFields>(db) : nullptr; }
CursorFields* cursorFields(ObjectInstance* c) { return isCursor(c) ? fieldsOf<CursorFields>(c) : nullptr; }

// The full path of a FolderItem; one never given a path is the application's folder.
std::string folderItemPath(ObjectInstance* item) {
    if (!item) return {};
    // The FolderItem's fields are read at fixed byte offsets from the start of the object, taken
    // from the layout table: a flag byte saying whether a path was set, and the stored string
    // pointer.
    auto* base = reinterpret_cast<uint8_t*>(item);
    if (base[layout::folderItem::HasPath]) {
        StringValue* path = *reinterpret_cast<StringValue**>(base + layout::folderItem::Path);
        return std::string(strView(path));
    }
    char path[MAX_PATH];
    // GetModuleFileNameA gives the executable's full path, and cutting at the last backslash
    // leaves its folder. If the call returns 0 the string is empty, find_last_of gives npos, and
    // substr keeps it empty.
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

ObjectInstance* builtinDatabase(ObjectInstance* folderItem, bool create) {
    // The message starts as the code-100 text, and openFileEngine may replace it with a fuller
    // reason. An empty path fails without calling it.
    std::string message = create ? "Unable to create database" : "Unable to open database file";
    std::string path = folderItemPath(folderItem);
    void* engine = nullptr;
    OperationTable ops = nullptr;
    if (path.empty() || !openFileEngine(path, create, &engine, &ops, &message))
        return newFailedDatabase(100, message.c_str());
    return newDatabaseObject(engine, ops);
}

ObjectInstance* newField(ObjectInstance* cursor, int32_t column) {
    ClassRecord* cls = builtInClass("DatabaseCursorField");
    // A class that is not registered, or an allocation that fails, yields null, so the Field
    // lookups return null too.
    ObjectInstance* o = cls ? newObject(cls) : nullptr;
    if (!o) return nullptr;
    auto* f = fieldsOf<CursorFieldFields>(o);
    // The field keeps only its cursor and a zero-based column; reads and writes go through the
    // cursor later, so the field always sees the cursor's current row.
    objectAssign(&f->cursor, cursor);
    f->column = column;
    return o;
}

CursorFieldFields* fieldFields(ObjectInstance* field) {
    return isCursorField(field) ? fieldsOf<CursorFieldFields>(field) : nullptr;
}

}  // namespace

extern "C" {

// ---- Database ----

ObjectInstance* newMORXDatabase(ObjectInstance* folderItem) { return builtinDatabase(folderItem, true); }
ObjectInstance* openMORXDatabase(ObjectInstance* folderItem) { return builtinDatabase(folderItem, false); }

void databaseSQLExecute(ObjectInstance* database, StringValue* sql) { runStatement(database, sql); }
ObjectInstance* databaseSQLSelect(ObjectInstance* database, StringValue* sql) { return runSelect(database, sql); }

void databaseInsertRecord(ObjectInstance* database, StringValue* table, ObjectInstance* record) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return;
    // A record of another class, or none, gives a null list. The engine operation then receives
    // null, and the SQL fallback builds empty name and value lists.
    DBNamedValue* entries = isDatabaseRecord(record) ? fieldsOf<RecordFields>(record)->entries : nullptr;
    // An engine that offers the insert operation is given the record's list directly; otherwise
    // the record is turned into an INSERT statement.
    if (auto insert = operation<DBInsertRecord>(d->ops, kEngInsertRecord)) {
        insert(d->engine, table, entries);
        return;
    }
    std::string names, values;
    for (DBNamedValue* e = entries; e; e = e->next) {
        if (e != entries) {
            names += ",";
            values += ",";
        }
        names += strView(e->name);
        values += "'";
        // Each value is quoted and every single quote inside it is doubled, so it's becomes
        // 'it''s'. Column names are placed in the statement unquoted.
        for (char c : strView(e->value)) values += c == '\'' ? std::string("''") : std::string(1, c);
        values += "'";
    }
    Str sql("insert into " + std::string(strView(table)) + "(" + names + ") values (" + values + ")");
    runStatement(database, sql.get());
}

ObjectInstance* databaseTableSchema(ObjectInstance* database) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return nullptr;
    auto schema = operation<DBTableSchema>(d->ops, kEngTableSchema);
    // An engine without the table-schema operation gives null; otherwise the cursor it returns
    // goes to acceptEngineCursor together with the operation's name.
    return schema ? acceptEngineCursor(database, schema(d->engine), "table schema") : nullptr;
}

ObjectInstance* databaseFieldSchema(ObjectInstance* database, StringValue* table) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return nullptr;
    auto schema = operation<DBFieldSchema>(d->ops, kEngFieldSchema);
    return schema ? acceptEngineCursor(database, schema(d->engine, table), "field schema") : nullptr;
}

void databaseCommit(ObjectInstance* database) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return;
    // A dedicated commit operation is used first; otherwise the word commit is sent as SQL, and an
    // engine with neither does nothing. Rollback below follows the same order.
    if (auto commit = operation<DBCommit>(d->ops, kEngCommit)) {
        commit(d->engine);
    } else if (auto execute = operation<DBExecute>(d->ops, kEngExecute)) {
        Str text("commit");
        execute(d->engine, text.get());
    }
}

void databaseRollback(ObjectInstance* database) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return;
    if (auto rollback = operation<DBRollback>(d->ops, kEngRollback)) {
        rollback(d->engine);
    } else if (auto execute = operation<DBExecute>(d->ops, kEngExecute)) {
        Str text("rollback");
        execute(d->engine, text.get());
    }
}

StringValue* getDatabaseProperty(ObjectInstance* database, StringValue* name) {
    DatabaseFields* d = dbFields(database);
    if (!d || !ensureOpen(database)) return nullptr;
    auto property = operation<DBProperty>(d->ops, kEngProperty);
    // Null when the engine lacks the property operation.
    return property ? property(d->engine, name) : nullptr;
}

// Error is 1 exactly when the error code is nonzero.
int32_t databaseErrorGetter(ObjectInstance* database, int32_t) { return databaseErrorCode(database) != 0; }
int32_t databaseErrorCodeGetter(ObjectInstance* database, int32_t) { return databaseErrorCode(database); }

StringValue* databaseErrorStringGetter(ObjectInstance* database, int32_t) {
    DatabaseFields* d = dbFields(database);
    if (!d) return nullptr;
    // An error stored on the Database object itself, for example by MORXDatabaseSetError, wins
    // over the engine's own error; the stored string is locked before it is handed out.
    if (d->errorCode) {
        strLock(d->errorMessage);
        return d->errorMessage;
    }
    auto message = operation<DBLastErrorMessage>(d->ops, kEngLastErrorMessage);
    // Null when there is no engine or the engine lacks the message operation.
    return message && d->engine ? message(d->engine) : nullptr;
}

// ---- DatabaseCursor ----

void cursorMoveNext(ObjectInstance* cursor) { cursorMoveNextImpl(cursor); }

ObjectInstance* cursorGetFieldByName(ObjectInstance* cursor, StringValue* name) {
    // Columns are compared with nameEqual in column order, so the first match of a repeated name
    // wins; an unknown name gives null.
    int32_t count = cursorColumnCount(cursor);
    for (int32_t i = 0; i < count; ++i)
        if (nameEqual(cursorColumnName(cursor, i), strView(name))) return newField(cursor, i);
    return nullptr;
}

ObjectInstance* cursorGetFieldByIndex(ObjectInstance* cursor, int32_t n) {
    // The index is one-based, from 1 to the column count; field n stores column n-1, so 0 or a
    // value past the count gives null.
    if (n < 1 || n > cursorColumnCount(cursor)) return nullptr;
    return newField(cursor, n - 1);
}

int32_t cursorBOFGetter(ObjectInstance* cursor, int32_t) {
    CursorFields* f = cursorFields(cursor);
    // An object that is not a cursor reads as being at both the start and the end.
    return f ? f->bof : 1;
}

int32_t cursorEOFGetter(ObjectInstance* cursor, int32_t) {
    CursorFields* f = cursorFields(cursor);
    return f ? f->eof : 1;
}

int32_t cursorFieldCount(ObjectInstance* cursor, int32_t) { return cursorColumnCount(cursor); }

void cursorDeleteRecord(ObjectInstance* cursor) {
    CursorFields* f = cursorFields(cursor);
    // Deleting needs a current row: nothing happens at EOF, without an engine, or when the cursor
    // table lacks the delete operation.
    if (!f || f->eof || !f->engine) return;
    if (auto remove = operation<DBCursorDeleteRow>(f->ops, kCurDeleteRow)) remove(f->engine);
}

void cursorEdit(ObjectInstance* cursor) {
    // Edit only marks the cursor; no engine call is made here.
    if (CursorFields* f = cursorFields(cursor)) f->edit = 1;
}

void cursorUpdate(ObjectInstance* cursor) { cursorUpdateImpl(cursor); }
void cursorClose(ObjectInstance* cursor) { cursorCloseImpl(cursor); }

// ---- DatabaseCursorField ----

StringValue* cursorFieldStringValueGetter(ObjectInstance* field, int32_t) {
    CursorFieldFields* f = fieldFields(field);
    return f ? cursorStringValue(f->cursor, f->column) : nullptr;
}

void cursorFieldStringValueSetter(ObjectInstance* field, int32_t, StringValue* value) {
    if (CursorFieldFields* f = fieldFields(field)) cursorSetPending(f->cursor, f->column, value);
}

// The plain form for callers that pass no property index; it calls the getter with 0 as that
// index.
StringValue* databaseCursorFieldGetString(ObjectInstance* field) { return cursorFieldStringValueGetter(field, 0); }
void databaseCursorFieldSetString(ObjectInstance* field, StringValue* value) {
    cursorFieldStringValueSetter(field, 0, value);
}

StringValue* cursorFieldNameGetter(ObjectInstance* field, int32_t) {
    CursorFieldFields* f = fieldFields(field);
    if (!f || !isCursor(f->cursor)) return nullptr;
    return strFromView(cursorColumnName(f->cursor, f->column));
}

StringValue* cursorFieldNativeValueGetter(ObjectInstance* field, int32_t) {
    CursorFieldFields* f = fieldFields(field);
    CursorFields* c = f ? cursorFields(f->cursor) : nullptr;
    auto value = c ? operation<DBCursorColumnValue>(c->ops, kCurColumnValue) : nullptr;
    // A value is read only on a row. Before the first row, after the last, or without an engine,
    // the result is null.
    if (!value || c->bof || c->eof || !c->engine) return nullptr;
    const void* bytes = nullptr;
    int32_t type = 0, length = 0;
    value(c->engine, f->column, &bytes, &type, &length);
    // The bytes are copied into a new string before the release operation runs. A null pointer or
    // a zero length gives null, so an empty value and no value read the same.
    StringValue* s = bytes && length > 0 ? strMake(bytes, length) : nullptr;
    if (auto release = operation<DBCursorReleaseValue>(c->ops, kCurReleaseValue)) release(c->engine);
    return s;
}

// ---- DatabaseRecord ----

StringValue* getDatabaseRecordColumn(ObjectInstance* record, StringValue* name) {
    if (!isDatabaseRecord(record)) return nullptr;
    // Linear scan of the record's entries: the first entry whose name matches wins, and its value
    // is locked before it is returned.
    for (DBNamedValue* e = fieldsOf<RecordFields>(record)->entries; e; e = e->next)
        if (nameEqual(e->name, name)) {
            strLock(e->value);
            return e->value;
        }
    return nullptr;
}

void setDatabaseRecordColumn(ObjectInstance* record, StringValue* name, StringValue* value) {
    recordSetColumn(record, name, value);
}

// ---- plug-in side ----

// A plug-in's tables are checked before the runtime calls through them; a
// refused engine gives a Database whose error names the plug-in.
ObjectInstance* MORXdbDatabaseFromDBDatabase(void* engine, void* const* ops) {
    // A null engine gives null rather than a failed Database.
    if (!engine) return nullptr;
    // An empty reason means the operation table passed the check.
    std::string why = checkEngineTable(ops);
    if (why.empty()) return newDatabaseObject(engine, ops);
    // The refusal is written to the debugger output and also kept as the Database's error, with
    // code kErrRefusedPlugin.
    std::string message = "The database engine of " + moduleNameOf(ops) + " was refused: " + why;
    OutputDebugStringA((message + "\n").c_str());
    return newFailedDatabase(kErrRefusedPlugin, message.c_str());
}

ObjectInstance* MORXdbCursorFromDBCursor(void* engine, void* const* ops) {
    if (!engine) return nullptr;
    std::string why = checkCursorTable(ops);
    // An accepted cursor is created here with no owning Database, given as the null third
    // argument.
    if (why.empty()) return newCursorObject(engine, ops, nullptr);
    std::string message = "The database cursor of " + moduleNameOf(ops) + " was refused: " + why;
    OutputDebugStringA((message + "\n").c_str());
    // With no object to carry the error, the message is recorded on its own and null is returned.
    noteCursorRefusal(message);
    return nullptr;
}

ObjectInstance* databaseOpenDataSource(StringValue* engine, StringValue* descriptor) {
    return newNamedDatabase(strView(engine), strView(descriptor));
}

void MORXDatabaseSetError(ObjectInstance* database, int32_t code, StringValue* message) {
    if (DatabaseFields* d = dbFields(database)) {
        d->errorCode = code;
        // The code and message are stored on the object; the error getters report them before
        // asking the engine.
        strAssign(&d->errorMessage, message);
    }
}

}  // extern "C"
