/*
 * Builds and manages the runtime's Database, DatabaseCursor, DatabaseCursorField and
 * DatabaseRecord objects on top of engine operation tables. A Database either gets an engine
 * handle and table when made, or keeps a descriptor that ensureOpen opens on first use. That open
 * goes through the built-in engine, a mapped server, or the registered named-engine opener. A
 * cursor holds its own engine handle, a counted Database reference and a list of pending column
 * edits. cursorUpdateImpl writes those edits through the cursor's row update, the Database's field
 * update, or generated UPDATE statements. Errors live on the Database as an own code and message,
 * and the extern "C" destructors release engine handles and string locks.
 */
#include "database/database_objects.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/builtin_engine_ops.h"
#include "database/database_mapping.h"
#include "database/server_engine.h"
#include "database/operation_table_check.h"
#include "runtime/project_items.h"
#include "object/class_registry.h"

namespace rt::db {
namespace {

// Null until setNamedEngineOpener runs; until then ensureOpen reports every named engine as an
// unknown data source.
NamedEngineOpener namedEngineOpener = nullptr;
// Set by noteCursorRefusal and read out by takeCursorRefusal.
std::string cursorRefusal;

ObjectInstance* make(const char* name) {
    // Instances need their full size, which only the built classes have.
    if (!builtInClassesBuilt()) buildBuiltInClasses();
    // An unknown class name yields null rather than an object.
    ClassRecord* cls = builtInClass(name);
    return cls ? newObject(cls) : nullptr;
}

// Project item kind 10: a Database opened on first use from the item's string.
ObjectInstance* buildProjectDatabase(const ProjectItem& item) {
    // A null byte pointer gives an empty descriptor, whatever the length says.
    std::string_view descriptor(reinterpret_cast<const char*>(item.bytes), item.bytes ? item.length : 0);
    return newDeferredDatabase(descriptor, int32_t(item.value), int32_t(item.valueB));
}
// Registers the builder during static initialization; the comma expression turns the call into a
// bool initializer.
const bool projectBuilderInstalled = (setProjectItemBuilder(kItemDatabase, &buildProjectDatabase), true);

// Each change node holds one lock on its value, taken in cursorSetPending, and that lock is
// released here.
void freeChanges(DBColumnChange* c) {
    while (c) {
        DBColumnChange* next = c->next;
        strUnlock(c->value);
        delete c;
        c = next;
    }
}

// The application's folder with its final "\".
std::string applicationFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A failed call returns 0, giving an empty string and so an empty folder.
    std::string s(path, n);
    size_t slash = s.find_last_of('\\');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// Field i of a descriptor: the bytes after the leading letter, split on 0x01.
std::string descriptorField(std::string_view d, int index) {
    if (d.empty()) return {};
    d.remove_prefix(1);
    for (int i = 0; i < index; ++i) {
        size_t sep = d.find('\x01');
        if (sep == std::string_view::npos) return {};
        d.remove_prefix(sep + 1);
    }
    return std::string(d.substr(0, d.find('\x01')));
}

// A deferred descriptor names its engine: "Z..." is the built-in engine,
// any other holds the engine's name before its first 0x01 byte.
std::string engineNameOf(std::string_view d) {
    if (!d.empty() && d[0] == 'Z') return "morxdb";
    return std::string(d.substr(0, d.find('\x01')));
}

}  // namespace

// The class records of built-in classes stay where they are for the whole
// process: looked up by name once (the lookup walks every built-in class).
// The runtime's Str: 7 digits, fixed between 1e-05 and 1e6 with trailing zeros dropped.
std::string cursorNumberText(double x) {
    // The comparison is true for negative zero too, and assigning 0 makes it positive.
    if (x == 0) x = 0;  // no negative zero
    double a = std::fabs(x);
    // Values outside the range, zero excepted, take the %.7g form below.
    bool fixed = x == 0 || (a >= 0.00001 && a <= 1000000.0);
    // Fast path for fixed values whose 7 decimals are, beyond doubt, those of
    // the exact binary value (it lies far from a rounding boundary).
    double scaled = x * 1e7;
    // E.g. 3.25: scaled is exactly 32500000, the whole part is 3, the fraction 2500000 becomes
    // "2500000" and is trimmed to "25", giving "3.25".
    double whole = std::nearbyint(scaled);
    if (fixed && std::fabs(scaled - whole) < 1e-3) {
        // The sign is added separately so -0.5, whose whole part is 0, still gets its minus.
        long long r = std::llabs(static_cast<long long>(whole));
        std::string text = (whole < 0 ? "-" : "") + std::to_string(r / 10000000);
        long long fraction = r % 10000000;
        if (fraction) {
            // Zero-padded to seven digits, so a fraction of 5 is written "0000005" before
            // trimming.
            char decimals[8] = "0000000";
            for (int i = 6; i >= 0; --i, fraction /= 10) decimals[i] = char('0' + fraction % 10);
            int places = 7;
            while (decimals[places - 1] == '0') --places;
            text += '.';
            text.append(decimals, size_t(places));
        }
        return text;
    }
    char buffer[64];
    // %.7f gives seven decimals, not seven significant digits; the zeros it adds are trimmed
    // below.
    std::snprintf(buffer, sizeof buffer, fixed ? "%.7f" : "%.7g", x);
    std::string s = buffer;
    if (fixed) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

bool isDatabase(ObjectInstance* o) {
    static ClassRecord* const cls = builtInClass("Database");
    return o && cls && objectIsa(o, cls);
}
bool isCursor(ObjectInstance* o) {
    static ClassRecord* const cls = builtInClass("DatabaseCursor");
    return o && cls && objectIsa(o, cls);
}
bool isCursorField(ObjectInstance* o) {
    static ClassRecord* const cls = builtInClass("DatabaseCursorField");
    return o && cls && objectIsa(o, cls);
}
bool isDatabaseRecord(ObjectInstance* o) {
    static ClassRecord* const cls = builtInClass("DatabaseRecord");
    return o && cls && objectIsa(o, cls);
}

void setNamedEngineOpener(NamedEngineOpener opener) { namedEngineOpener = opener; }

std::string takeCursorRefusal() { return std::move(cursorRefusal); }
void noteCursorRefusal(std::string reason) { cursorRefusal = std::move(reason); }

ObjectInstance* acceptEngineCursor(ObjectInstance* database, ObjectInstance* result, const char* operation) {
    // Taken first on every call, so a stale reason is never attached to a later failure.
    std::string refusal = takeCursorRefusal();
    if (!result) {
        // A null result without a reason leaves whatever error the engine set.
        if (!refusal.empty()) setOwnError(database, kErrRefusedPlugin, refusal);
        return nullptr;
    }
    // looksLikeObject is tested before isCursor, so a pointer that is not an object is never read
    // as one.
    if (!looksLikeObject(result) || !isCursor(result)) {
        // Not ours to release: it may not be an object at all.
        // The engine is named by the module its operations live in.
        const void* code = nullptr;
        if (isDatabase(database))
            if (OperationTable ops = fieldsOf<DatabaseFields>(database)->ops)
                for (int w = kEngClose; w < kEngineWords && !code; ++w) code = ops[w];
        setOwnError(database, kErrRefusedPlugin,
                    std::string("The database engine of ") + moduleNameOf(code ? code : result) + " returned no DatabaseCursor from " +
                        operation);
        return nullptr;
    }
    auto* f = fieldsOf<CursorFields>(result);
    // A cursor the engine already tied to a Database keeps that link.
    if (!f->database) objectAssign(&f->database, database);
    return result;
}

ObjectInstance* newNamedDatabase(std::string_view engine, std::string_view descriptor) {
    // Other engines get name, 0x01 and descriptor: the form that engineNameOf and ensureOpen split
    // apart again.
    if (nameEqual(engine, "morxdb")) return newDeferredDatabase(descriptor, 0, 0);
    std::string bytes(engine);
    bytes += '\x01';
    bytes += descriptor;
    return newDeferredDatabase(bytes, 0, 0);
}

// ---- Database ----

ObjectInstance* newDatabaseObject(void* engine, OperationTable ops) {
    // A null handle makes no object at all.
    if (!engine) return nullptr;
    ObjectInstance* o = make("Database");
    if (!o) return nullptr;
    auto* f = fieldsOf<DatabaseFields>(o);
    f->engine = engine;
    f->ops = ops;
    return o;
}

ObjectInstance* newFailedDatabase(int32_t code, const char* message) {
    ObjectInstance* o = make("Database");
    if (o) setOwnError(o, code, message);
    return o;
}

ObjectInstance* newDeferredDatabase(std::string_view descriptor, int32_t valueA, int32_t valueB) {
    ObjectInstance* o = make("Database");
    if (!o) return nullptr;
    auto* f = fieldsOf<DatabaseFields>(o);
    f->descriptor = strFromView(descriptor);
    f->valueA = valueA;
    f->valueB = valueB;
    return o;
}

bool openFileEngine(const std::string& path, bool create, void** engine, OperationTable* ops, std::string* message) {
    // A mapped file is served from its server; nothing is made on disk, and
    // creating it keeps whatever the server holds.
    if (auto connection = mappedConnection(path)) {
        *engine = openServerEngine(*connection, message);
        *ops = serverEngineTable();
        // The server's text is prefixed, e.g. "Unable to open database file: " followed by it.
        if (!*engine) *message = std::string(create ? "Unable to create database" : "Unable to open database file") + ": " + *message;
        return *engine != nullptr;
    }
    const char* failure = nullptr;
    *engine = createBuiltinEngine(path, create, &failure);
    *ops = builtinEngineTable();
    if (!*engine) *message = failure;
    return *engine != nullptr;
}

bool ensureOpen(ObjectInstance* database) {
    if (!isDatabase(database)) return false;
    auto* f = fieldsOf<DatabaseFields>(database);
    // Already open: nothing is done and any own error is left alone.
    if (f->engine) return true;
    if (!f->descriptor) return false;
    std::string_view d = strView(f->descriptor);
    std::string name = engineNameOf(d);
    if (nameEqual(name, "morxdb")) {
        // Field 1 is the file's path relative to the application folder, with ':' as separator:
        // "data:main.db" becomes "data\main.db".
        std::string relative = descriptorField(d, 1);
        for (char& c : relative)
            if (c == ':') c = '\\';
        std::string message;
        void* engine = nullptr;
        OperationTable ops = nullptr;
        // Deferred databases are only opened here, never created.
        if (!openFileEngine(applicationFolder() + relative, false, &engine, &ops, &message)) {
            setOwnError(database, 100, message);
            return false;
        }
        f->engine = engine;
        f->ops = ops;
        return true;
    }
    // A named engine: its factory gets the bytes after the name.
    size_t sep = d.find('\x01');
    // Without a 0x01 byte the factory gets an empty descriptor.
    Str engineDescriptor(sep == std::string_view::npos ? std::string_view() : d.substr(sep + 1));
    bool known = false;
    ObjRef hold = ObjRef::borrow(database);
    // Cleared before the factory runs, so the check further down sees only an error the factory
    // itself set on this Database.
    clearOwnError(database);
    ObjectInstance* made = namedEngineOpener ? namedEngineOpener(name, engineDescriptor.get(), database, &known) : nullptr;
    if (!known) {
        setOwnError(database, 100, "Unknown data source " + name);
        return false;
    }
    ObjRef opened;
    // Non-objects and non-Databases are refused before adoption, so they are never released here.
    if (made && (!looksLikeObject(made) || !isDatabase(made))) {
        setOwnError(database, kErrRefusedPlugin, "The data source " + name + " returned no Database");
        return false;
    }
    opened = ObjRef::adopt(made);
    auto* g = opened.get() ? fieldsOf<DatabaseFields>(opened.get()) : nullptr;
    if (!g || !g->engine) {
        // The factory's own report, on the Database it made or on this one, is kept.
        if (g && g->errorCode) setOwnError(database, g->errorCode, strView(g->errorMessage));
        else if (!f->errorCode) setOwnError(database, 100, "Unable to open data source " + name);
        return false;
    }
    // The factory opened this very Database, so its engine is already in place.
    if (opened.get() == database) return true;
    // Take the engine over; the emptied object closes nothing when released.
    f->engine = g->engine;
    f->ops = g->ops;
    // Cleared so that releasing the made object does not close the handle this Database now holds.
    g->engine = nullptr;
    g->ops = nullptr;
    return true;
}

void setOwnError(ObjectInstance* database, int32_t code, std::string_view message) {
    if (!isDatabase(database)) return;
    auto* f = fieldsOf<DatabaseFields>(database);
    f->errorCode = code;
    // The new message is made before the old one is unlocked, so a message viewing the old string
    // still reads valid bytes.
    StringValue* m = strFromView(message);
    strUnlock(f->errorMessage);
    f->errorMessage = m;
}

void clearOwnError(ObjectInstance* database) {
    // Only the code is cleared; the old message stays until the next setOwnError.
    if (isDatabase(database)) fieldsOf<DatabaseFields>(database)->errorCode = 0;
}

int32_t databaseErrorCode(ObjectInstance* database) {
    if (!isDatabase(database)) return 0;
    auto* f = fieldsOf<DatabaseFields>(database);
    if (f->errorCode) return f->errorCode;
    // The engine's last error is used only when there is no own error, the table has the operation
    // and a handle exists.
    if (auto code = operation<DBLastErrorCode>(f->ops, kEngLastErrorCode); code && f->engine) return code(f->engine);
    return 0;
}

// ---- DatabaseCursor ----

ObjectInstance* newCursorObject(void* engine, OperationTable ops, ObjectInstance* database) {
    if (!engine) return nullptr;
    ObjectInstance* o = make("DatabaseCursor");
    if (!o) {
        // When the object cannot be made, the engine cursor is closed here so that its handle is
        // not left open.
        if (auto close = operation<DBCursorClose>(ops, kCurClose)) close(engine);
        return nullptr;
    }
    auto* f = fieldsOf<CursorFields>(o);
    f->engine = engine;
    f->ops = ops;
    objectAssign(&f->database, database);
    // The first move lands on the first row; BOF copies EOF, so an empty result is both BOF and
    // EOF.
    cursorMoveNextImpl(o);
    f->bof = f->eof;
    return o;
}

void cursorMoveNextImpl(ObjectInstance* cursor) {
    if (!isCursor(cursor)) return;
    auto* f = fieldsOf<CursorFields>(cursor);
    // Moving discards edits not yet written by Update.
    freeChanges(f->pending);
    f->pending = nullptr;
    auto next = operation<DBCursorNext>(f->ops, kCurNext);
    // Once at the end (or closed) the cursor stays there.
    f->eof = (!next || !f->engine || f->eof) ? 1 : (next(f->engine) ? 0 : 1);
    // Counted on every call, including those made at the end.
    ++f->moveNextCount;
}

int32_t cursorColumnCount(ObjectInstance* cursor) {
    if (!isCursor(cursor)) return 0;
    auto* f = fieldsOf<CursorFields>(cursor);
    auto count = operation<DBCursorColumnCount>(f->ops, kCurColumnCount);
    return count && f->engine ? count(f->engine) : 0;
}

std::string cursorColumnName(ObjectInstance* cursor, int32_t column) {
    // There is no isCursor check, so the caller must pass a cursor; a missing name operation gives
    // "field1" for column 0.
    auto* f = fieldsOf<CursorFields>(cursor);
    auto name = operation<DBCursorColumnName>(f->ops, kCurColumnName);
    if (!name || !f->engine) return "field" + std::to_string(column + 1);
    Str s = Str::adopt(name(f->engine, column));
    return std::string(s.view());
}

StringValue* cursorStringValue(ObjectInstance* cursor, int32_t column) {
    if (!isCursor(cursor)) return nullptr;
    auto* f = fieldsOf<CursorFields>(cursor);
    auto value = operation<DBCursorColumnValue>(f->ops, kCurColumnValue);
    if (f->bof || f->eof || !value || !f->engine) return nullptr;
    // A pending edit is returned before the engine's value, with a lock for the caller.
    for (DBColumnChange* c = f->pending; c; c = c->next)
        if (c->column == column) {
            strLock(c->value);
            return c->value;
        }
    const void* bytes = nullptr;
    int32_t type = 0, length = 0;
    // If the engine leaves type at 0, the default case yields an empty string.
    value(f->engine, column, &bytes, &type, &length);
    const auto* b = static_cast<const uint8_t*>(bytes);
    std::string text;
    char buffer[48];
    // Fixed-size numbers are read only when enough bytes are present; a short or missing value
    // gives empty text.
    auto need = [&](int32_t n) { return b && length >= n; };
    switch (type) {
    case 2: if (need(2)) { int16_t x; std::memcpy(&x, b, 2); text = std::to_string(x); } break;
    case 3: if (need(4)) { int32_t x; std::memcpy(&x, b, 4); text = std::to_string(x); } break;
    case 4: case 5: case 15: case 16:
        // These types are copied byte for byte, and the engine's value is released only after the
        // copy.
        if (b && length > 0) {  // the bytes as they are, straight into the string value
            StringValue* direct = strMake(b, length);
            if (auto release = operation<DBCursorReleaseValue>(f->ops, kCurReleaseValue)) release(f->engine);
            return direct;
        }
        break;
    // The float is widened to double, so both sizes share the same seven-digit text.
    case 6: if (need(4)) { float x; std::memcpy(&x, b, 4); text = cursorNumberText(x); } break;
    case 7: if (need(8)) { double x; std::memcpy(&x, b, 8); text = cursorNumberText(x); } break;
    case 8: case 9:
        if (need(6)) {
            uint16_t p[3];
            std::memcpy(p, b, 6);
            // Three 16-bit parts without padding: 1, 2, 3 give "1-2-3" for type 8 and "1:2:3" for
            // type 9.
            std::snprintf(buffer, sizeof buffer, type == 8 ? "%u-%u-%u" : "%u:%u:%u", p[0], p[1], p[2]);
            text = buffer;
        }
        break;
    // Any nonzero first byte reads as "true".
    case 12: if (need(1)) text = b[0] ? "true" : "false"; break;
    default: break;
    }
    // Released on every path except the direct copy, which has already released its value.
    if (auto release = operation<DBCursorReleaseValue>(f->ops, kCurReleaseValue)) release(f->engine);
    return strFromView(text);
}

void cursorSetPending(ObjectInstance* cursor, int32_t column, StringValue* value) {
    if (!isCursor(cursor)) return;
    auto* f = fieldsOf<CursorFields>(cursor);
    // Edits made outside edit mode are dropped.
    if (!f->edit) return;
    for (DBColumnChange* c = f->pending; c; c = c->next)
        if (c->column == column) {
            // A second edit of the same column replaces the first; strAssign moves the lock.
            strAssign(&c->value, value);
            return;
        }
    strLock(value);
    // New edits go to the head, keeping the list newest first.
    f->pending = new DBColumnChange{f->pending, column, value};
}

void cursorCloseImpl(ObjectInstance* cursor) {
    if (!isCursor(cursor)) return;
    auto* f = fieldsOf<CursorFields>(cursor);
    if (f->engine)
        if (auto close = operation<DBCursorClose>(f->ops, kCurClose)) close(f->engine);
    // With no handle and EOF set, later moves and value reads return nothing.
    f->engine = nullptr;
    f->eof = 1;
    objectAssign(&f->database, nullptr);
}

namespace {
std::string quoted(std::string_view v) {
    std::string out;
    // Doubles single quotes for an SQL literal: it's becomes it''s.
    for (char c : v) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}
}  // namespace

void cursorUpdateImpl(ObjectInstance* cursor) {
    if (!isCursor(cursor)) return;
    auto* f = fieldsOf<CursorFields>(cursor);
    if (!f->edit) return;
    // Edit mode ends even when nothing is written; the pending list stays until the next move or
    // destruction.
    f->edit = 0;
    if (!f->pending || !f->engine) return;
    // The cursor's own row update is preferred and gets the raw pending list.
    if (auto update = operation<DBCursorUpdateRow>(f->ops, kCurUpdateRow)) {
        update(f->engine, f->pending);
        return;
    }
    ObjectInstance* database = f->database;
    // The Database must be open because its table and handle are used below.
    if (!database || !ensureOpen(database)) return;
    auto identityOf = operation<DBCursorColumnIdentity>(f->ops, kCurColumnIdentity);
    struct Change { std::string name, identity; StringValue* value; };
    std::vector<Change> changes;
    for (DBColumnChange* c = f->pending; c; c = c->next) {
        StringValue* name = nullptr;
        StringValue* identity = nullptr;
        // Columns without a name and identity are skipped; all of them are skipped when the
        // operation is missing.
        if (!identityOf || !identityOf(f->engine, c->column, &name, &identity)) continue;
        // Values are not locked here; the pending nodes keep them alive for the whole call.
        changes.push_back({std::string(strView(name)), std::string(strView(identity)), c->value});
        strUnlock(name);
        strUnlock(identity);
    }
    auto* d = fieldsOf<DatabaseFields>(database);
    if (auto fields = operation<DBUpdateFields>(d->ops, kEngUpdateFields)) {
        std::vector<Str> keep;
        DBFieldChange* list = nullptr;
        std::vector<std::unique_ptr<DBFieldChange>> nodes;
        // Walking backwards while prepending rebuilds the list in pending order. keep owns the
        // name and identity strings until fields returns.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            keep.emplace_back(it->name);
            keep.emplace_back(it->identity);
            nodes.push_back(std::make_unique<DBFieldChange>(
                DBFieldChange{list, keep[keep.size() - 2].get(), keep.back().get(), it->value}));
            list = nodes.back().get();
        }
        fields(d->engine, list);
        return;
    }
    // Group by table and identity, in the order the changes are met.
    struct Group { std::string table, identity, assignments; };
    std::vector<Group> groups;
    for (const Change& c : changes) {
        // A name like "Orders!Total" gives table Orders and column Total; without '!' the column
        // is empty.
        size_t bang = c.name.find('!');
        std::string table = c.name.substr(0, bang);
        std::string column = bang == std::string::npos ? std::string() : c.name.substr(bang + 1);
        Group* g = nullptr;
        for (auto& x : groups)
            if (x.table == table && x.identity == c.identity) g = &x;
        if (!g) g = &groups.emplace_back(Group{table, c.identity, ""});
        if (!g->assignments.empty()) g->assignments += ", ";
        // Every value is written as a quoted string literal, whatever the column's type.
        g->assignments += "[" + column + "] = '" + quoted(strView(c.value)) + "'";
    }
    ObjRef hold = ObjRef::borrow(database);
    for (const Group& g : groups) {
        // E.g. UPDATE [Orders] SET [Total] = '5', [Note] = 'x' WHERE followed by the engine's
        // identity text as given.
        Str sql("UPDATE [" + g.table + "] SET " + g.assignments + " WHERE " + g.identity);
        runStatement(database, sql.get());
    }
}

// ---- DatabaseRecord ----

ObjectInstance* newDatabaseRecord() { return make("DatabaseRecord"); }

void recordSetColumn(ObjectInstance* record, StringValue* name, StringValue* value) {
    if (!isDatabaseRecord(record)) return;
    auto* f = fieldsOf<RecordFields>(record);
    for (DBNamedValue* e = f->entries; e; e = e->next)
        if (nameEqual(e->name, name)) {
            strAssign(&e->value, value);
            return;
        }
    strLock(name);
    strLock(value);
    // New entries are prepended, and each entry holds one lock on its name and one on its value.
    f->entries = new DBNamedValue{f->entries, name, value};
}

void recordAppend(ObjectInstance* record, std::string_view name, StringValue* value) {
    // There is no isDatabaseRecord check, so the caller must pass a record.
    auto* f = fieldsOf<RecordFields>(record);
    DBNamedValue** tail = &f->entries;
    while (*tail) tail = &(*tail)->next;
    // The value is locked for the entry, and the name is a new string the entry owns.
    strLock(value);
    *tail = new DBNamedValue{nullptr, strFromView(name), value};
}

}  // namespace rt::db

using namespace rt;
using namespace rt::db;

extern "C" {

void databaseDestructor(ObjectInstance* o, ClassRecord*) {
    auto* f = fieldsOf<DatabaseFields>(o);
    if (f->engine)
        if (auto close = operation<DBCloseDatabase>(f->ops, kEngClose)) close(f->engine);
    f->engine = nullptr;
    // Assigning null releases the descriptor and message strings.
    strAssign(&f->descriptor, nullptr);
    strAssign(&f->errorMessage, nullptr);
}

void databaseCursorDestructor(ObjectInstance* o, ClassRecord*) {
    auto* f = fieldsOf<CursorFields>(o);
    // Pending edits are freed whether or not an engine handle remains.
    freeChanges(f->pending);
    f->pending = nullptr;
    if (f->engine)
        if (auto close = operation<DBCursorClose>(f->ops, kCurClose)) close(f->engine);
    f->engine = nullptr;
    objectAssign(&f->database, nullptr);
}

void databaseCursorFieldDestructor(ObjectInstance* o, ClassRecord*) {
    // Drops the counted cursor reference.
    objectAssign(&fieldsOf<CursorFieldFields>(o)->cursor, nullptr);
}

void databaseRecordDestructor(ObjectInstance* o, ClassRecord*) {
    auto* f = fieldsOf<RecordFields>(o);
    // Releases the two locks each entry took in recordSetColumn or recordAppend.
    for (DBNamedValue* e = f->entries; e;) {
        DBNamedValue* next = e->next;
        strUnlock(e->name);
        strUnlock(e->value);
        delete e;
        e = next;
    }
    f->entries = nullptr;
}

int32_t databaseRecordFieldCount(ObjectInstance* record) {
    if (!isDatabaseRecord(record)) return 0;
    int32_t n = 0;
    for (DBNamedValue* e = fieldsOf<RecordFields>(record)->entries; e; e = e->next) ++n;
    return n;
}

StringValue* databaseRecordGetIndString(ObjectInstance* record, int32_t n) {
    // n counts from the list's head starting at 1: the newest entry set by recordSetColumn, or the
    // first one appended.
    if (!isDatabaseRecord(record) || n < 1) return nullptr;
    for (DBNamedValue* e = fieldsOf<RecordFields>(record)->entries; e; e = e->next)
        if (--n == 0) {
            // Locked for the caller, who then owns that lock.
            strLock(e->value);
            return e->value;
        }
    return nullptr;
}

}  // extern "C"
