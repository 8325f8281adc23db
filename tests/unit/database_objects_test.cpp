// The Database, cursor, field, record, scrollable cursor and query objects as
// an application uses them, over real database files.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/builtin_engine_ops.h"
#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/scrollable_cursor.h"
#include "database_test_support.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "plugins/plugin_registry.h"

using namespace rt;
using namespace rt::db;

namespace {

// Wraps a view in a runtime string the caller owns.
Str S(std::string_view v) { return Str(v); }
// Takes ownership of s and copies its text, so it suits getters that return a reference the caller
// must release.
std::string text(StringValue* s) {
    Str held = Str::adopt(s);
    return std::string(held.view());
}

// Builds a FolderItem by writing HasPath and Path at their layout offsets, the fields the open and
// create functions read.
ObjRef folderItem(const std::string& path) {
    ObjRef item = ObjRef::adopt(newObject(builtInClass("FolderItem")));
    auto* base = reinterpret_cast<uint8_t*>(item.get());
    base[layout::folderItem::HasPath] = 1;
    *reinterpret_cast<StringValue**>(base + layout::folderItem::Path) = strFromView(path);
    return item;
}

// Every row of a cursor object as "v1|v2" lines joined by ";" (StringValue of each field).
std::string cursorRows(ObjectInstance* cursor) {
    std::string out;
    // Fields are numbered from 1. The loop consumes the cursor, so it is at EOF afterwards and a
    // second call returns the empty string.
    while (!cursorEOFGetter(cursor, 0)) {
        std::string line;
        for (int i = 1; i <= cursorFieldCount(cursor, 0); ++i) {
            ObjRef field = ObjRef::adopt(cursorGetFieldByIndex(cursor, i));
            line += (i > 1 ? "|" : "") + text(cursorFieldStringValueGetter(field.get(), 0));
        }
        out += (out.empty() ? "" : ";") + line;
        cursorMoveNext(cursor);
    }
    return out;
}

// Each test gets a fresh file with a people table keyed by id and a tags table. Row 3 of people
// sets only id and name, so its other columns are NULL. The ASSERT in the loop stops setup at the
// first statement that reports an error.
struct DatabaseObjects : ::testing::Test {
    void SetUp() override {
        initGlobalLock();
        buildBuiltInClasses();
        path = dbtest::freshPath("objects.db");
        db = ObjRef::adopt(newMORXDatabase(folderItem(path).get()));
        ASSERT_EQ(databaseErrorCodeGetter(db.get(), 0), 0);
        for (const char* sql : {
                 "create table people (id integer, name varchar, score double, born date, ok boolean, primary key (id))",
                 "insert into people (id, name, score, born, ok) values (1, 'Ann', 2.5, '1990-1-2', 'true')",
                 "insert into people (id, name, score, ok) values (2, 'Bob', 0.1, 'false')",
                 "insert into people (id, name) values (3, 'O''Hara')",
                 "create table tags (person integer, tag varchar)",
                 "insert into tags (person, tag) values (1, 'x')",
             }) {
            exec(sql);
            ASSERT_FALSE(databaseErrorGetter(db.get(), 0)) << sql;
        }
    }
    void exec(const char* sql) { databaseSQLExecute(db.get(), S(sql).get()); }
    ObjRef select(const char* sql) { return ObjRef::adopt(databaseSQLSelect(db.get(), S(sql).get())); }
    // Returns "nil" when the select gave no cursor, which keeps a refused select apart from an
    // empty result.
    std::string rows(const char* sql) {
        ObjRef c = select(sql);
        return c.get() ? cursorRows(c.get()) : "nil";
    }
    ObjRef field(ObjectInstance* cursor, const char* name) {
        return ObjRef::adopt(cursorGetFieldByName(cursor, S(name).get()));
    }
    std::string path;
    ObjRef db;
};

TEST_F(DatabaseObjects, CursorPositionsAndFieldValues) {
    ObjRef none = select("select * from people where id = 9");
    ASSERT_TRUE(none.get());
    // An empty result is both BOF and EOF, yet its fields still exist and read as empty text.
    EXPECT_TRUE(cursorBOFGetter(none.get(), 0));
    EXPECT_TRUE(cursorEOFGetter(none.get(), 0));
    EXPECT_EQ(text(cursorFieldStringValueGetter(field(none.get(), "name").get(), 0)), "");

    ObjRef one = select("select id, name, score, born, ok from people where id = 1");
    EXPECT_FALSE(cursorBOFGetter(one.get(), 0));
    EXPECT_FALSE(cursorEOFGetter(one.get(), 0));
    // Lookup by name ignores case, while the name getter returns the column name as declared.
    EXPECT_EQ(text(cursorFieldStringValueGetter(field(one.get(), "NAME").get(), 0)), "Ann");
    EXPECT_EQ(text(cursorFieldNameGetter(field(one.get(), "NAME").get(), 0)), "name");
    EXPECT_EQ(field(one.get(), "missing").get(), nullptr);
    // Field indexes run from 1 to the field count, so 0 and count + 1 give null.
    EXPECT_EQ(cursorGetFieldByIndex(one.get(), 0), nullptr);
    EXPECT_EQ(cursorGetFieldByIndex(one.get(), 6), nullptr);
    EXPECT_EQ(cursorFieldCount(one.get(), 0), 5);
    EXPECT_EQ(cursorRows(one.get()), "1|Ann|2.5|1990-1-2|true");
    EXPECT_TRUE(cursorEOFGetter(one.get(), 0));
    EXPECT_FALSE(cursorBOFGetter(one.get(), 0));
    cursorMoveNext(one.get());  // stays at the end
    EXPECT_TRUE(cursorEOFGetter(one.get(), 0));

    // NULL is the empty text, booleans read true/false, floats use 7 digits.
    EXPECT_EQ(rows("select id, score, born, ok from people order by id"),
              "1|2.5|1990-1-2|true;2|0.1||false;3|||");

    ObjRef native = select("select id from people where id = 2");
    Str bytes = Str::adopt(cursorFieldNativeValueGetter(field(native.get(), "id").get(), 0));
    ASSERT_EQ(bytes.length(), 4);
    int32_t v;
    std::memcpy(&v, bytes.view().data(), 4);
    // The native value of an integer column is its 4 raw bytes, read here in host byte order.
    EXPECT_EQ(v, 2);
}

TEST_F(DatabaseObjects, EditingCycle) {
    {
        ObjRef c = select("select id, name from people where id = 2");
        ObjRef name = field(c.get(), "name");
        // Without cursorEdit the setter is ignored and the stored value stays.
        cursorFieldStringValueSetter(name.get(), 0, S("ignored").get());  // not editing
        EXPECT_EQ(text(cursorFieldStringValueGetter(name.get(), 0)), "Bob");
        cursorEdit(c.get());
        databaseCursorFieldSetString(name.get(), S("Robert").get());
        EXPECT_EQ(text(databaseCursorFieldGetString(name.get())), "Robert");  // pending value shows
        // Moving on while editing drops the pending value, as the select after the block confirms.
        cursorMoveNext(c.get());  // discards
    }
    EXPECT_EQ(rows("select name from people where id = 2"), "Bob");

    {
        ObjRef c = select("select id, name from people where id = 2");
        cursorEdit(c.get());
        cursorFieldStringValueSetter(field(c.get(), "name").get(), 0, S("Bo'b").get());
        cursorUpdate(c.get());
        // Closing the cursor leaves it reporting EOF.
        cursorClose(c.get());
        EXPECT_TRUE(cursorEOFGetter(c.get(), 0));
    }
    EXPECT_EQ(rows("select name from people where id = 2"), "Bo'b");

    // A cursor without the update-row operation stores through UPDATE statements keyed by the row identity.
    {
        ObjRef c = select("select id, name, score from people where name = 'O''Hara'");
        auto* f = fieldsOf<CursorFields>(c.get());
        // A copy of the built-in cursor table with only kCurUpdateRow cleared forces the
        // UPDATE-statement path. The built-in table is put back before the block ends.
        static void* table[kCursorWords];
        std::memcpy(table, builtinCursorTable(), sizeof table);
        table[kCurUpdateRow] = nullptr;
        f->ops = table;
        cursorEdit(c.get());
        cursorFieldStringValueSetter(field(c.get(), "name").get(), 0, S("O'Neil").get());
        // Text "7" is stored into the double column and reads back as "7".
        cursorFieldStringValueSetter(field(c.get(), "score").get(), 0, S("7").get());
        cursorUpdate(c.get());
        EXPECT_FALSE(fieldsOf<CursorFields>(c.get())->edit);
        f->ops = builtinCursorTable();
    }
    EXPECT_EQ(rows("select id, name, score from people where id = 3"), "3|O'Neil|7");

    {
        ObjRef c = select("select * from people where id = 1");
        // Deletes the row the cursor is on; afterwards only ids 2 and 3 remain.
        cursorDeleteRecord(c.get());
    }
    EXPECT_EQ(rows("select id from people"), "2;3");
}

TEST_F(DatabaseObjects, ErrorsRecordsAndSchemas) {
    exec("select nonsense");  // not a statement keyword: ignored
    EXPECT_FALSE(databaseErrorGetter(db.get(), 0));
    // A select of a literal number is refused with code 201 and no cursor.
    EXPECT_EQ(select("select 9 from people").get(), nullptr);
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 201);
    EXPECT_EQ(text(databaseErrorStringGetter(db.get(), 0)), "Invalid column/table name");
    EXPECT_EQ(select("select * from nowhere").get(), nullptr);
    EXPECT_EQ(text(databaseErrorStringGetter(db.get(), 0)), "Invalid table nowhere");
    // Errors raised by the engine itself come through as code 2000 with the engine's own message.
    exec("create table people (a integer)");  // the engine's own error
    EXPECT_TRUE(databaseErrorGetter(db.get(), 0));
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 2000);
    EXPECT_EQ(text(databaseErrorStringGetter(db.get(), 0)), "Unable to create people because it already exists");
    Str message("plug-in says no");
    // Sets the code and message directly, replacing the engine error set just above.
    MORXDatabaseSetError(db.get(), 7, message.get());
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 7);
    EXPECT_EQ(text(databaseErrorStringGetter(db.get(), 0)), "plug-in says no");

    ObjRef record = ObjRef::adopt(newDatabaseRecord());
    setDatabaseRecordColumn(record.get(), S("id").get(), S("1").get());
    // Column names in a record ignore case, so "ID" replaces the value set for "id" and the record
    // keeps two fields.
    setDatabaseRecordColumn(record.get(), S("ID").get(), S("4").get());
    setDatabaseRecordColumn(record.get(), S("name").get(), S("Di'").get());
    EXPECT_EQ(databaseRecordFieldCount(record.get()), 2);
    EXPECT_EQ(text(getDatabaseRecordColumn(record.get(), S("Id").get())), "4");
    // Index 1 is the newest column, "name". Index 3 is past the two fields and gives null.
    EXPECT_EQ(text(databaseRecordGetIndString(record.get(), 1)), "Di'");  // newest first
    EXPECT_EQ(databaseRecordGetIndString(record.get(), 3), nullptr);
    databaseInsertRecord(db.get(), S("people").get(), record.get());
    EXPECT_EQ(rows("select name from people where id = 4"), "Di'");

    // Table schema rows come sorted by name. Each field schema row gives the name, a type code
    // (the same codes the native-value test uses: 3 integer, 5 varchar, 7 double, 8 date, 12
    // boolean), a flag true only for id, and a last flag true for every column here.
    ObjRef tables = ObjRef::adopt(databaseTableSchema(db.get()));
    EXPECT_EQ(cursorRows(tables.get()), "people;tags");
    ObjRef fields = ObjRef::adopt(databaseFieldSchema(db.get(), S("people").get()));
    EXPECT_EQ(cursorRows(fields.get()),
              "born|8|false|true;id|3|true|true;name|5|false|true;ok|12|false|true;score|7|false|true");
    EXPECT_EQ(databaseFieldSchema(db.get(), S("nowhere").get()), nullptr);
    EXPECT_EQ(getDatabaseProperty(db.get(), S("x").get()), nullptr);

    // Opening a missing file still returns a Database object, carrying code 100, and selects on it
    // return null.
    ObjRef missing = ObjRef::adopt(openMORXDatabase(folderItem(path + ".none").get()));
    EXPECT_EQ(databaseErrorCodeGetter(missing.get(), 0), 100);
    EXPECT_EQ(text(databaseErrorStringGetter(missing.get(), 0)), "Unable to open database file");
    EXPECT_EQ(databaseSQLSelect(missing.get(), S("select * from people").get()), nullptr);
}

TEST_F(DatabaseObjects, TransactionsAndLifetimes) {
    // Committing first means the rollback undoes only the later insert, leaving the one setup row.
    databaseCommit(db.get());
    exec("insert into tags (person, tag) values (2, 'y')");
    databaseRollback(db.get());
    EXPECT_EQ(rows("select tag from tags"), "x");

    // A cursor keeps its Database alive; releasing both closes and commits the file.
    ObjRef c = select("select tag from tags");
    exec("insert into tags (person, tag) values (3, 'z')");
    // The Database's last outside reference is dropped here, yet the cursor opened before the
    // insert still reads both rows.
    db = ObjRef();
    EXPECT_EQ(cursorRows(c.get()), "x;z");
    // Releasing the cursor releases the Database too. Reopening the file then shows the insert was
    // committed.
    c = ObjRef();
    ObjRef again = ObjRef::adopt(openMORXDatabase(folderItem(path).get()));
    ObjRef c2 = ObjRef::adopt(databaseSQLSelect(again.get(), S("select tag from tags").get()));
    EXPECT_EQ(cursorRows(c2.get()), "x;z");
}

TEST_F(DatabaseObjects, ScrollableCursorAndQuery) {
    ObjRef c = select("select id, name from people order by id desc");
    // The scrollable cursor holds all three rows, numbered from 1. With descending order, row 1 is
    // id 3, and rows 0 and 4 give null.
    ObjRef scroll = ObjRef::adopt(newScrollableCursor(c.get()));
    EXPECT_EQ(scrollableCursorGetCount(scroll.get()), 3);
    ObjRef row = ObjRef::adopt(scrollableCursorGetRow(scroll.get(), 1));
    EXPECT_EQ(text(databaseRecordGetIndString(row.get(), 1)), "3");
    EXPECT_EQ(text(databaseRecordGetIndString(row.get(), 2)), "O'Hara");
    EXPECT_EQ(scrollableCursorGetRow(scroll.get(), 0), nullptr);
    EXPECT_EQ(scrollableCursorGetRow(scroll.get(), 4), nullptr);

    ObjRef query = ObjRef::adopt(newObject(builtInClass("DatabaseQuery")));
    auto* base = reinterpret_cast<uint8_t*>(query.get());
    // objectAssign stores the Database reference in the query's field, and the SQL text is written
    // at its layout offset.
    objectAssign(reinterpret_cast<ObjectInstance**>(base + layout::databaseQuery::Database), db.get());
    *reinterpret_cast<StringValue**>(base + layout::databaseQuery::SQLQuery) =
        strFromC("select name from people where id = %1");
    // With no parameter set, %1 is replaced by nothing. The condition then matches no row and the
    // count is 0; after setting "2" the query finds Bob.
    EXPECT_EQ(databaseQueryGetCount(query.get()), 0);  // runs once, "%1" empty: no rows
    databaseQuerySetParameter(query.get(), S("2").get());
    EXPECT_EQ(databaseQueryGetCount(query.get()), 1);
    ObjRef r = ObjRef::adopt(databaseQueryGetRow(query.get(), 1));
    EXPECT_EQ(text(databaseRecordGetIndString(r.get(), 1)), "Bob");
}

TEST(DatabaseCompactIntegers, RoundTrip) {
    // The values sit on both sides of 63/64 and 8191/8192, cover negatives and the largest int32.
    // Each must decode back and use up exactly the bytes written.
    const int32_t cases[] = {0, 1, 63, 64, -1, -63, -64, 8191, 8192, 1 << 20, -(1 << 27), 0x7FFFFFFF};
    for (int32_t v : cases) {
        std::string bytes;
        putCompact(bytes, v);
        size_t pos = 0;
        int32_t back = 0;
        ASSERT_TRUE(getCompact(bytes, pos, back)) << v;
        EXPECT_EQ(back, v);
        EXPECT_EQ(pos, bytes.size());
    }
    std::string one;
    // A small negative number takes a single byte.
    putCompact(one, -5);
    EXPECT_EQ(one, std::string(1, char(0x45)));
}

// An engine with other tables than the built-in one: statements are parsed
// by the runtime and carried out through the table operations.
TEST_F(DatabaseObjects, ForeignEngineThroughTableOperations) {
    // Static storage keeps the copied table valid while the Database points at it, until the
    // built-in table is restored at the end of the test.
    static void* engineTable[kEngineWords];
    std::memcpy(engineTable, builtinEngineTable(), sizeof engineTable);
    auto* d = fieldsOf<DatabaseFields>(db.get());
    d->ops = engineTable;
    exec("update people set name = 'Zed' where id = 1");
    exec("delete from people where id = 2");
    exec("insert into people (id, name) values (5, 'Eve')");
    exec("select nonsense");
    EXPECT_EQ(rows("select id, name from people"), "1|Zed;3|O'Hara;5|Eve");
    // The runtime's executor serves every engine: sorting, grouping, joins.
    EXPECT_EQ(rows("select id from people order by id desc"), "5;3;1");
    EXPECT_EQ(rows("select count(*), max(id) from people"), "3|5");
    EXPECT_EQ(rows("select a.name, b.id from people a, people b where a.id = b.id and b.id > 2"), "O'Hara|3;Eve|5");
    // An insert cut off after "values" is refused with code 200.
    exec("insert into people (id) values");
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 200);
    d->ops = builtinEngineTable();
}

// A plug-in cursor that supplies only next row and column value.
struct TinyCursor {
    int row = 0;
    int32_t value = 0;
};
// Returns true for rows 1 and 2 and false from the third call on, so the cursor has two rows.
int32_t tinyNext(void* c) { return ++static_cast<TinyCursor*>(c)->row <= 2; }
// Each value is row × 10 with type 3 and length 4. It is handed out as a pointer into the cursor
// struct, which stays valid between calls.
void tinyValue(void* c, int32_t, const void** bytes, int32_t* type, int32_t* length) {
    auto* t = static_cast<TinyCursor*>(c);
    t->value = t->row * 10;
    *bytes = &t->value;
    *type = 3;
    *length = 4;
}
int32_t tinyCount(void*) { return 1; }

TEST_F(DatabaseObjects, PluginCursorWithFewOperations) {
    TinyCursor tiny;
    // Word 0 is the format, which must be 4. The -1 in word 1 tests registration: afterwards the
    // runtime word reads null whatever the plug-in put there.
    void* table[kCursorWords] = {reinterpret_cast<void*>(4), reinterpret_cast<void*>(-1)};
    table[kCurNext] = reinterpret_cast<void*>(&tinyNext);
    table[kCurColumnValue] = reinterpret_cast<void*>(&tinyValue);
    table[kCurColumnCount] = reinterpret_cast<void*>(&tinyCount);
    PluginRegisterDBCursor(table);
    EXPECT_EQ(table[kCurRuntimeWord], nullptr);
    // A null cursor handle gives no object.
    EXPECT_EQ(MORXdbCursorFromDBCursor(nullptr, table), nullptr);
    ObjRef c = ObjRef::adopt(MORXdbCursorFromDBCursor(&tiny, table));
    // A column with no name supplied is called "field1", and lookup by name still ignores case.
    EXPECT_EQ(text(cursorFieldNameGetter(ObjRef::adopt(cursorGetFieldByIndex(c.get(), 1)).get(), 0)), "field1");
    EXPECT_TRUE(field(c.get(), "FIELD1").get());
    EXPECT_EQ(cursorRows(c.get()), "10;20");

    // A table without a next operation gives an empty cursor: at BOF with no fields.
    void* noNext[kCursorWords] = {reinterpret_cast<void*>(4)};
    ObjRef empty = ObjRef::adopt(MORXdbCursorFromDBCursor(&tiny, noNext));
    EXPECT_TRUE(cursorBOFGetter(empty.get(), 0));
    EXPECT_EQ(cursorFieldCount(empty.get(), 0), 0);

    void* engine[kEngineWords] = {reinterpret_cast<void*>(4), reinterpret_cast<void*>(~uintptr_t(0))};
    PluginRegisterDBEngine(engine);
    // Registration clears the low byte of the engine's runtime word.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine[kEngRuntimeWord]) & 0xFF, 0u);
    ObjRef bare = ObjRef::adopt(MORXdbDatabaseFromDBDatabase(&tiny, engine));
    // With no operations supplied, commit does nothing, and select returns null without setting an
    // error.
    databaseCommit(bare.get());  // nothing supplied: silent
    EXPECT_EQ(databaseSQLSelect(bare.get(), S("select * from t").get()), nullptr);
    EXPECT_EQ(databaseErrorCodeGetter(bare.get(), 0), 0);
    EXPECT_EQ(MORXdbDatabaseFromDBDatabase(nullptr, engine), nullptr);
}

TEST_F(DatabaseObjects, DeferredDatabaseOpensOnFirstUse) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string folder(exe);
    // The folder keeps its trailing backslash, so file names can be appended directly.
    folder.resize(folder.find_last_of('\\') + 1);
    // The process id in the name keeps concurrent runs from sharing a file.
    std::string name = "deferred_" + std::to_string(GetCurrentProcessId()) + ".db";
    CreateDirectoryA((folder + "dbsub").c_str(), nullptr);
    {
        ObjRef made = ObjRef::adopt(newMORXDatabase(folderItem(folder + "dbsub\\" + name).get()));
        databaseSQLExecute(made.get(), S("create table t (a integer)").get());
        databaseSQLExecute(made.get(), S("insert into t (a) values (42)").get());
    }
    // The descriptor's "dbsub:" entry names the folder beside the executable that holds the file.
    // The database is only opened when first used.
    std::string descriptor = std::string("Zx\x01") + "dbsub:" + name + "\x01more";
    ObjRef deferred = ObjRef::adopt(newDeferredDatabase(descriptor, 1, 2));
    ObjRef c = ObjRef::adopt(databaseSQLSelect(deferred.get(), S("select a from t").get()));
    ASSERT_TRUE(c.get());
    EXPECT_EQ(cursorRows(c.get()), "42");
    c = ObjRef();
    deferred = ObjRef();
    // A descriptor naming no existing file fails at first use with code 100 and the open-file
    // message.
    ObjRef broken = ObjRef::adopt(newDeferredDatabase("Zx\x01nowhere:none.db", 0, 0));
    EXPECT_EQ(databaseSQLSelect(broken.get(), S("select a from t").get()), nullptr);
    EXPECT_EQ(databaseErrorCodeGetter(broken.get(), 0), 100);
    EXPECT_EQ(text(databaseErrorStringGetter(broken.get(), 0)), "Unable to open database file");
    // Both the database and any journal left beside it are removed along with the folder.
    DeleteFileA((folder + "dbsub\\" + name).c_str());
    DeleteFileA((folder + "dbsub\\" + name + "-journal").c_str());
    RemoveDirectoryA((folder + "dbsub").c_str());
}

}  // namespace

namespace {

// A plug-in cursor of one row whose columns hand out fixed native values.
struct NativeColumn { int32_t type; std::string bytes; };
// One row of fixed columns. Each call of the release operation increments released.
struct NativeCursor {
    std::vector<NativeColumn> columns;
    int row = 0;
    int released = 0;
};
// True only on the first call, so the cursor has exactly one row.
int32_t nativeNext(void* c) { return ++static_cast<NativeCursor*>(c)->row == 1; }
int32_t nativeCount(void* c) { return int32_t(static_cast<NativeCursor*>(c)->columns.size()); }
// Columns are numbered from 0 here, while field index i + 1 reaches column i.
void nativeValue(void* c, int32_t column, const void** bytes, int32_t* type, int32_t* length) {
    const NativeColumn& v = static_cast<NativeCursor*>(c)->columns[size_t(column)];
    *bytes = v.bytes.data();
    *type = v.type;
    *length = int32_t(v.bytes.size());
}
void nativeRelease(void* c) { ++static_cast<NativeCursor*>(c)->released; }

// Returns the raw host bytes of v.
template <typename T>
std::string nativeBytes(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Each case pairs a type code and raw bytes with the expected text. Type 16 keeps an embedded NUL,
// while 6 and 7 use seven significant digits (12345678.0 becomes 1.234568e+07). Types 8 and 9 read
// three 16-bit parts, 12 reads one byte, and 14 and unknown codes give empty text.
TEST(DatabaseCursorValues, StringValueByTypeCode) {
    initGlobalLock();
    buildBuiltInClasses();
    const uint16_t date[3] = {2000, 1, 2}, time[3] = {7, 5, 0};
    struct Case { NativeColumn column; std::string text; };
    const Case cases[] = {
        {{0, ""}, ""},
        {{2, nativeBytes(int16_t(-5))}, "-5"},
        {{3, nativeBytes(int32_t(-70000))}, "-70000"},
        {{4, "abc"}, "abc"},
        {{5, "it's"}, "it's"},
        {{15, "long"}, "long"},
        {{16, std::string("b\0n", 3)}, std::string("b\0n", 3)},
        {{6, nativeBytes(0.1f)}, "0.1"},
        {{7, nativeBytes(12345678.0)}, "1.234568e+07"},
        {{7, nativeBytes(-0.25)}, "-0.25"},
        {{8, std::string(reinterpret_cast<const char*>(date), 6)}, "2000-1-2"},
        {{9, std::string(reinterpret_cast<const char*>(time), 6)}, "7:5:0"},
        {{12, std::string(1, '\1')}, "true"},
        {{12, std::string(1, '\0')}, "false"},
        {{14, "raw"}, ""},
        {{99, "odd"}, ""},
    };
    NativeCursor native;
    for (const auto& c : cases) native.columns.push_back(c.column);
    void* table[kCursorWords] = {reinterpret_cast<void*>(4)};
    table[kCurNext] = reinterpret_cast<void*>(&nativeNext);
    table[kCurColumnCount] = reinterpret_cast<void*>(&nativeCount);
    table[kCurColumnValue] = reinterpret_cast<void*>(&nativeValue);
    table[kCurReleaseValue] = reinterpret_cast<void*>(&nativeRelease);
    ObjRef cursor = ObjRef::adopt(MORXdbCursorFromDBCursor(&native, table));
    ASSERT_FALSE(cursorEOFGetter(cursor.get(), 0));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ObjRef field = ObjRef::adopt(cursorGetFieldByIndex(cursor.get(), int32_t(i + 1)));
        int before = native.released;
        EXPECT_EQ(text(cursorFieldStringValueGetter(field.get(), 0)), cases[i].text) << "type " << cases[i].column.type;
        // Every string read takes one value from the cursor and releases it exactly once.
        EXPECT_EQ(native.released, before + 1) << "the value is released after use";
        // NativeValue hands over the bytes unconverted.
        EXPECT_EQ(text(cursorFieldNativeValueGetter(field.get(), 0)), cases[i].column.bytes);
    }
    cursorMoveNext(cursor.get());
    ObjRef first = ObjRef::adopt(cursorGetFieldByIndex(cursor.get(), 2));
    // After moving past the only row, both value getters return null.
    EXPECT_EQ(cursorFieldStringValueGetter(first.get(), 0), nullptr);  // nil at EOF
    EXPECT_EQ(cursorFieldNativeValueGetter(first.get(), 0), nullptr);
}

// An engine that supplies only "execute": the runtime builds the statements
// of InsertRecord, Commit, Rollback and cursor Update as text.
struct TextEngine {
    std::vector<std::string> statements;
    std::vector<std::string> fieldChanges;
};
// Records each statement text the runtime issues.
void textExecute(void* db, StringValue* sql) {
    static_cast<TextEngine*>(db)->statements.emplace_back(strView(sql));
}
// Walks the linked list of changes in the order the runtime built it, recording name, identity and
// value.
void textUpdateFields(void* db, DBFieldChange* changes) {
    for (DBFieldChange* c = changes; c; c = c->next)
        static_cast<TextEngine*>(db)->fieldChanges.push_back(std::string(strView(c->name)) + " / " +
                                                             std::string(strView(c->identity)) + " / " +
                                                             std::string(strView(c->value)));
}
// A cursor that stays on one row over two tables: columns 0 and 1 of "t"
// (key id=1), column 2 of "u" (key k='x'), column 3 without identity.
int32_t identityNext(void*) { return 1; }
int32_t identityCount(void*) { return 4; }
// Column 3 returns 0, meaning it has no identity. The other columns give a "table!column" name and
// the WHERE text that selects their row.
int32_t identityOf(void*, int32_t column, StringValue** name, StringValue** identity) {
    static const char* const names[] = {"t!a", "t!b", "u!c"};
    static const char* const identities[] = {"id=1", "id=1", "k='x'"};
    if (column > 2) return 0;
    *name = strFromC(names[column]);
    *identity = strFromC(identities[column]);
    return 1;
}

TEST(DatabaseRuntimeStatements, BuiltAsTextForEnginesWithoutTheOperation) {
    initGlobalLock();
    buildBuiltInClasses();
    TextEngine engine;
    // Only execute is supplied, so inserts, commits, rollbacks and cursor updates must all reach
    // the engine as statement text.
    void* ops[kEngineWords] = {reinterpret_cast<void*>(4)};
    ops[kEngExecute] = reinterpret_cast<void*>(&textExecute);
    ObjRef db = ObjRef::adopt(MORXdbDatabaseFromDBDatabase(&engine, ops));

    ObjRef record = ObjRef::adopt(newDatabaseRecord());
    setDatabaseRecordColumn(record.get(), S("a").get(), S("1").get());
    setDatabaseRecordColumn(record.get(), S("b").get(), S("it's").get());
    // The insert names the columns newest first (b, a) and doubles the quote in "it's".
    databaseInsertRecord(db.get(), S("t").get(), record.get());
    databaseCommit(db.get());
    databaseRollback(db.get());

    int row = 0;
    void* cursorOps[kCursorWords] = {reinterpret_cast<void*>(4)};
    cursorOps[kCurNext] = reinterpret_cast<void*>(&identityNext);
    cursorOps[kCurColumnCount] = reinterpret_cast<void*>(&identityCount);
    cursorOps[kCurColumnIdentity] = reinterpret_cast<void*>(&identityOf);
    ObjRef cursor = ObjRef::adopt(MORXdbCursorFromDBCursor(&row, cursorOps));
    objectAssign(&fieldsOf<CursorFields>(cursor.get())->database, db.get());
    auto edit = [&](std::initializer_list<std::pair<int32_t, const char*>> changes) {
        cursorEdit(cursor.get());
        for (auto [n, value] : changes)
            cursorFieldStringValueSetter(ObjRef::adopt(cursorGetFieldByIndex(cursor.get(), n)).get(), 0,
                                         S(value).get());
        cursorUpdate(cursor.get());
        EXPECT_FALSE(fieldsOf<CursorFields>(cursor.get())->edit);
    };
    // Changes are grouped into one UPDATE per table, each keyed by its identity text. The change
    // to column 4, which has no identity, is not written. Within a table the newest change comes
    // first: b before a.
    edit({{1, "1"}, {3, "z"}, {2, "O'Neil"}, {4, "lost"}});

    const std::vector<std::string> expected = {
        "insert into t(b,a) values ('it''s','1')",
        "commit",
        "rollback",
        "UPDATE [t] SET [b] = 'O''Neil', [a] = '1' WHERE id=1",
        "UPDATE [u] SET [c] = 'z' WHERE k='x'",
    };
    EXPECT_EQ(engine.statements, expected);

    // With "update fields" the engine gets the changes with their identities instead.
    engine.statements.clear();
    // Once the update-fields operation exists it is used instead of text. The changes arrive
    // newest first with their identities.
    ops[kEngUpdateFields] = reinterpret_cast<void*>(&textUpdateFields);
    cursorMoveNext(cursor.get());  // discards the pending changes
    edit({{1, "9"}, {3, "w"}});
    EXPECT_TRUE(engine.statements.empty());
    EXPECT_EQ(engine.fieldChanges, (std::vector<std::string>{"u!c / k='x' / w", "t!a / id=1 / 9"}));
}

TEST_F(DatabaseObjects, ColumnIdentitySelectsTheRow) {
    // Every key column type but boolean takes part in the identity text. Rows 1 and 2 cover a
    // negative integer, quoted text with a doubled quote, a date, a time written as '7:05' that
    // reads back as '7:5:0', and a double.
    exec("create table keyed (n integer, s varchar, d date, t time, r double, x integer,"
         " primary key (n, s, d, t, r))");
    exec("insert into keyed (n, s, d, t, r, x) values (-4, 'it''s', '2000-1-2', '7:05', 2.5, 1)");
    exec("insert into keyed (n, d, t, r, x) values (5, '1999-12-31', '0:0:1', 0.5, 2)");
    exec("create table flagged (f boolean, x integer, primary key (f))");
    exec("insert into flagged (f, x) values ('true', 3)");
    ASSERT_FALSE(databaseErrorGetter(db.get(), 0));
    struct Case { const char* sql; const char* name; const char* identity; };
    // Row 2's NULL key column s appears as "s=" with nothing after it. A table without a primary
    // key still reports success with empty identity text, and a boolean key gives no identity at
    // all.
    const Case cases[] = {
        {"select x from keyed where x = 1", "keyed!x", "n=-4 and s='it''s' and d='2000-1-2' and t='7:5:0' and r=2.5"},
        {"select x from keyed where x = 2", "keyed!x", "n=5 and s= and d='1999-12-31' and t='0:0:1' and r=0.5"},
        {"select tag from tags", "tags!tag", ""},  // no primary key
        {"select x from flagged", nullptr, nullptr},  // a boolean key has no identity
    };
    for (const auto& c : cases) {
        ObjRef cursor = select(c.sql);
        ASSERT_TRUE(cursor.get()) << c.sql;
        auto* f = fieldsOf<CursorFields>(cursor.get());
        // Fetches the typed operation from the cursor's table, or null if the table lacks it.
        auto identityOf = operation<DBCursorColumnIdentity>(f->ops, kCurColumnIdentity);
        ASSERT_NE(identityOf, nullptr);
        StringValue* name = nullptr;
        StringValue* identity = nullptr;
        bool ok = identityOf(f->engine, 0, &name, &identity);
        EXPECT_EQ(ok, c.name != nullptr) << c.sql;
        if (!ok) continue;
        EXPECT_EQ(text(name), c.name) << c.sql;
        EXPECT_EQ(text(identity), c.identity) << c.sql;
    }
}

// Cursors stay usable while the table gains a column or the transaction is
// rolled back under them.
TEST_F(DatabaseObjects, CursorsOutliveSchemaChangesAndRollback) {
    ObjRef during = select("select id, name from people");
    exec("alter table people add extra integer");
    exec("update people set extra = 5 where id = 2");
    ASSERT_FALSE(databaseErrorGetter(db.get(), 0));
    // A cursor opened before the new column still has its original fields and rows.
    EXPECT_EQ(text(cursorFieldNameGetter(field(during.get(), "name").get(), 0)), "name");
    EXPECT_EQ(cursorRows(during.get()), "1|Ann;2|Bob;3|O'Hara");

    // Editing through a cursor opened before the column came keeps the new column's value.
    ObjRef old = select("select id, name from people where id = 2");
    exec("alter table people add later integer");
    exec("update people set later = 6 where id = 2");
    cursorEdit(old.get());
    cursorFieldStringValueSetter(field(old.get(), "name").get(), 0, S("Bobby").get());
    cursorUpdate(old.get());
    // Updating through the older cursor keeps the values of both columns added after it was
    // opened.
    EXPECT_EQ(rows("select name, extra, later from people where id = 2"), "Bobby|5|6");

    databaseCommit(db.get());
    // The commit fixes the edited row. The table, row and insert that follow are all undone by the
    // rollback, which the kept cursor and the later selects confirm.
    ObjRef kept = select("select id, name from people");
    exec("create table scratch (a integer)");
    exec("insert into scratch (a) values (1)");
    exec("insert into people (id, name) values (9, 'Zoe')");
    ObjRef gone = select("select a from scratch");
    ASSERT_FALSE(cursorEOFGetter(gone.get(), 0));
    databaseRollback(db.get());
    EXPECT_EQ(cursorRows(kept.get()), "1|Ann;2|Bobby;3|O'Hara");
    cursorRows(gone.get());  // its table is gone: reads end without a crash
    EXPECT_TRUE(cursorEOFGetter(gone.get(), 0));
    EXPECT_EQ(rows("select a from scratch"), "nil");
    EXPECT_EQ(rows("select id from people"), "1;2;3");
    exec("update people set extra = 1 where id = 1");
    // Code 0 after this update shows that the cursor whose table vanished left nothing broken.
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 0);  // the ended cursor left no damage behind
}

}  // namespace

// ---- engines reached through operation tables: refusals instead of faults ----
namespace {

// A copy of the built-in cursor table without update row, given to every cursor that
// openWithoutUpdateRow returns.
void* gNoUpdateRowCursor[kCursorWords];
std::string gSeenCondition;

// Ops 64 and 65 are and/or nodes with two children. Any other op prints qualifier.column, the
// numeric op, a marker if the right side is a column, and the right text. For example, people.id =
// 1 prints ".id 0 1" once the qualifier is dropped.
std::string conditionText(const DBCondition* c) {
    if (!c) return "";
    if (c->op == 64 || c->op == 65)
        return "(" + conditionText(c->left) + (c->op == 64 ? " and " : " or ") + conditionText(c->rightSide) + ")";
    return std::string(strView(c->leftQualifier)) + "." + std::string(strView(c->leftColumn)) + " " +
           std::to_string(c->op) + " " + (c->rightIsColumn ? "column " : "") + std::string(strView(c->right));
}

// The built-in tables, but cursors with column identity and without update row.
ObjectInstance* openWithoutUpdateRow(void* db, StringValue* table, DBColumnName* columns, DBCondition* condition) {
    // Records the condition the engine was handed, then opens the cursor through the built-in
    // operation.
    gSeenCondition = conditionText(condition);
    auto open = operation<DBOpenTableCursor>(builtinEngineTable(), kEngOpenTableCursor);
    ObjectInstance* cursor = open(db, table, columns, condition);
    if (cursor) fieldsOf<CursorFields>(cursor)->ops = gNoUpdateRowCursor;
    return cursor;
}

TEST_F(DatabaseObjects, EngineThatCannotUpdateRowsReportsInsteadOfRecursing) {
    static void* engineTable[kEngineWords];
    std::memcpy(engineTable, builtinEngineTable(), sizeof engineTable);
    engineTable[kEngOpenTableCursor] = reinterpret_cast<void*>(&openWithoutUpdateRow);
    std::memcpy(gNoUpdateRowCursor, builtinCursorTable(), sizeof gNoUpdateRowCursor);
    gNoUpdateRowCursor[kCurUpdateRow] = nullptr;
    auto* d = fieldsOf<DatabaseFields>(db.get());
    d->ops = engineTable;

    // UPDATE hands the engine the single-table condition: no qualifiers, literal right sides.
    exec("update people set name = 'Zed' where people.id = 1 or name = 'Bob'");
    // Without update row, the UPDATE statement is refused with code 209 rather than issuing
    // further UPDATEs.
    EXPECT_EQ(gSeenCondition, "(.id 0 1 or .name 0 Bob)");
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 209);
    EXPECT_EQ(text(databaseErrorStringGetter(db.get(), 0)), "The database engine cannot update rows");

    // The application's own Update: the UPDATE it issues ends in the same refusal.
    ObjRef c = select("select id, name from people where id = 2");
    ASSERT_TRUE(c.get());
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 0);
    cursorEdit(c.get());
    cursorFieldStringValueSetter(field(c.get(), "name").get(), 0, S("Bo").get());
    cursorUpdate(c.get());
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 209);

    // Delete row is still in the copied table, so the delete succeeds and resets the code to 0.
    exec("delete from people where id = 3");  // delete row is there: it works
    EXPECT_EQ(databaseErrorCodeGetter(db.get(), 0), 0);
    d->ops = builtinEngineTable();
    EXPECT_EQ(rows("select name from people"), "Ann;Bob");
}

int32_t gNotCode[4];
// Word 3 points at plain data rather than code, so this table is refused.
void* gBadCursorTable[kCursorWords] = {reinterpret_cast<void*>(4), nullptr, nullptr, gNotCode};
int gEngineHandle;

ObjectInstance* selectBadCursor(void*, StringValue*) { return MORXdbCursorFromDBCursor(&gEngineHandle, gBadCursorTable); }
ObjectInstance* selectRecord(void*, StringValue*) { return newDatabaseRecord(); }

TEST(DatabasePluginTables, BadTablesAndResultsAreRefusedNamingTheModule) {
    initGlobalLock();
    buildBuiltInClasses();
    struct Case { std::vector<std::pair<int, void*>> words; const char* why; };
    // The cases are a wrong format word, a data address where select belongs, and a small integer
    // in the property word. Each still yields a Database object, with kErrRefusedPlugin and a
    // message naming the problem and the module.
    const Case cases[] = {
        {{{kEngFormat, reinterpret_cast<void*>(3)}}, "format word 3, expected 4"},
        {{{kEngFormat, reinterpret_cast<void*>(4)}, {kEngSelect, gNotCode}}, "word 5 is not an operation"},
        {{{kEngFormat, reinterpret_cast<void*>(4)}, {kEngProperty, reinterpret_cast<void*>(0x10)}}, "word 17 is not"},
    };
    for (const Case& c : cases) {
        static void* table[kEngineWords];
        // The static table is zeroed for each case, so only that case's words are set.
        std::memset(table, 0, sizeof table);
        for (auto& [word, value] : c.words) table[word] = value;
        ObjRef refused = ObjRef::adopt(MORXdbDatabaseFromDBDatabase(&gEngineHandle, table));
        ASSERT_TRUE(refused.get()) << c.why;
        EXPECT_EQ(databaseErrorCodeGetter(refused.get(), 0), kErrRefusedPlugin);
        std::string message = text(databaseErrorStringGetter(refused.get(), 0));
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_NE(message.find("unit_tests.exe"), std::string::npos) << message;
        EXPECT_EQ(databaseSQLSelect(refused.get(), S("select * from t").get()), nullptr);
    }

    // A table shorter than its words, ending where readable memory ends.
    auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_TRUE(VirtualAlloc(pages, 4096, MEM_COMMIT, PAGE_READWRITE));
    auto** shortTable = reinterpret_cast<void**>(pages + 4096 - kCursorWords * sizeof(void*));
    shortTable[0] = reinterpret_cast<void*>(4);
    ObjRef cut = ObjRef::adopt(MORXdbDatabaseFromDBDatabase(&gEngineHandle, shortTable));
    EXPECT_NE(text(databaseErrorStringGetter(cut.get(), 0)).find("cannot be read"), std::string::npos);
    ObjRef fits = ObjRef::adopt(MORXdbCursorFromDBCursor(&gEngineHandle, shortTable));
    EXPECT_TRUE(fits.get()) << "13 readable words make a cursor table";
    fits = ObjRef();
    VirtualFree(pages, 0, MEM_RELEASE);

    // Results: a refused cursor table, an object of another class.
    EXPECT_EQ(MORXdbCursorFromDBCursor(&gEngineHandle, gBadCursorTable), nullptr);
    takeCursorRefusal();
    // Opening succeeds with code 0 in both loops. A select returning a refused cursor or an object
    // of another class is then turned into a null result with kErrRefusedPlugin.
    for (void* select : {reinterpret_cast<void*>(&selectBadCursor), reinterpret_cast<void*>(&selectRecord)}) {
        static void* engine[kEngineWords];
        std::memset(engine, 0, sizeof engine);
        engine[kEngFormat] = reinterpret_cast<void*>(4);
        engine[kEngSelect] = select;
        ObjRef database = ObjRef::adopt(MORXdbDatabaseFromDBDatabase(&gEngineHandle, engine));
        ASSERT_EQ(databaseErrorCodeGetter(database.get(), 0), 0);
        EXPECT_EQ(databaseSQLSelect(database.get(), S("select * from t").get()), nullptr);
        EXPECT_EQ(databaseErrorCodeGetter(database.get(), 0), kErrRefusedPlugin);
        EXPECT_NE(text(databaseErrorStringGetter(database.get(), 0)).find("unit_tests.exe"), std::string::npos);
    }
}

// Named data sources, as plug-ins register them, opened on first use.
std::string gFactoryDescriptor;
std::string gSourcePath;

// Records the descriptor it was given. It tries createBuiltinEngine with false and, if that yields
// nothing, with true, then wraps the result with the built-in table.
ObjectInstance* goodFactory(StringValue* descriptor, ObjectInstance*) {
    gFactoryDescriptor = std::string(strView(descriptor));
    const char* message = nullptr;
    void* engine = createBuiltinEngine(gSourcePath, false, &message);
    if (!engine) engine = createBuiltinEngine(gSourcePath, true, &message);
    return MORXdbDatabaseFromDBDatabase(engine, const_cast<void**>(builtinEngineTable()));
}
ObjectInstance* silentFactory(StringValue*, ObjectInstance*) { return nullptr; }
// Puts its own error on the Database it was handed and returns no engine.
ObjectInstance* reportingFactory(StringValue*, ObjectInstance* database) {
    MORXDatabaseSetError(database, 7, S("server not reachable").get());
    return nullptr;
}

TEST(DatabaseNamedSources, OpenOnFirstUseOrReportWhyNot) {
    initGlobalLock();
    buildBuiltInClasses();
    gSourcePath = dbtest::freshPath("named.db");
    auto& sources = rt::plugins::dataSources();
    // The test sources are put at the front of the list and removed again at the end.
    sources.insert(sources.begin(), {{nullptr, "GoodSource", reinterpret_cast<void*>(&goodFactory)},
                                     {nullptr, "silent", reinterpret_cast<void*>(&silentFactory)},
                                     {nullptr, "reporting", reinterpret_cast<void*>(&reportingFactory)}});
    setNamedEngineOpener(&rt::plugins::openNamedDataSource);

    // From code, and as a project item gives it (name, 0x01, the engine's descriptor).
    ObjRef fromCode = ObjRef::adopt(databaseOpenDataSource(S("goodsource").get(), S("file=x;y").get()));
    databaseSQLExecute(fromCode.get(), S("create table t (a integer)").get());
    databaseSQLExecute(fromCode.get(), S("insert into t (a) values (5)").get());
    EXPECT_EQ(gFactoryDescriptor, "file=x;y");
    EXPECT_EQ(cursorRows(ObjRef::adopt(databaseSQLSelect(fromCode.get(), S("select a from t").get())).get()), "5");
    fromCode = ObjRef();
    // A project item carries the source name, then 0x01, then the descriptor, so the factory
    // receives "item".
    ObjRef item = ObjRef::adopt(newDeferredDatabase(std::string("GOODSOURCE\x01") + "item", 0, 0));
    ObjRef schema = ObjRef::adopt(databaseTableSchema(item.get()));
    EXPECT_EQ(gFactoryDescriptor, "item");
    EXPECT_EQ(cursorRows(schema.get()), "t");

    struct Case { const char* name; int code; const char* message; };
    for (const Case& c : {Case{"silent", 100, "Unable to open data source silent"},
                          Case{"reporting", 7, "server not reachable"},
                          Case{"nosuch", 100, "Unknown data source nosuch"}}) {
        ObjRef failed = ObjRef::adopt(databaseOpenDataSource(S(c.name).get(), S("").get()));
        EXPECT_EQ(databaseSQLSelect(failed.get(), S("select a from t").get()), nullptr);
        EXPECT_EQ(databaseErrorCodeGetter(failed.get(), 0), c.code) << c.name;
        EXPECT_EQ(text(databaseErrorStringGetter(failed.get(), 0)), c.message);
        // Still usable: every operation tries again and reports again.
        databaseSQLExecute(failed.get(), S("create table u (a integer)").get());
        EXPECT_EQ(databaseErrorCodeGetter(failed.get(), 0), c.code);
    }
    sources.erase(sources.begin(), sources.begin() + 3);
    schema = ObjRef();
    item = ObjRef();
    DeleteFileA(gSourcePath.c_str());
}

}  // namespace

namespace {
// The quick path of field number text gives what the formatted path gives.
TEST(DatabaseCursorValues, NumberTextAgreesWithFormatting) {
    // This is the reference formatting. Negative zero becomes 0. Zero and magnitudes from 1e-5 to
    // 1e6 use seven decimals with trailing zeros and the dot removed, so 0.1 gives "0.1".
    // Everything else uses %.7g.
    auto formatted = [](double x) {
        if (x == 0) x = 0;
        double a = std::fabs(x);
        bool fixed = x == 0 || (a >= 0.00001 && a <= 1000000.0);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, fixed ? "%.7f" : "%.7g", x);
        std::string s = buffer;
        if (fixed) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
        return s;
    };
    std::vector<double> values = {0.0, -0.0, 1.5, -19.5, 120.25, 0.1, 0.00001, 0.000015, 1e6, -1e6, 999999.99999995,
                                  0.00000005, 2.00000005, 1e-6, 3.14159265, 0.12345675, 1234567.0, 1e20, float(0.1f)};
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A linear congruential step. Each value is the seed as int32 divided by 2^(seed % 31).
        // Odd i keeps the value raw, even i rounds it to two decimals.
        seed = seed * 1664525u + 1013904223u;
        double x = double(int32_t(seed)) / double(1u << (seed % 31));
        values.push_back(i % 2 ? x : std::round(x * 100) / 100);
    }
    for (double x : values) EXPECT_EQ(cursorNumberText(x), formatted(x)) << x;
}
}  // namespace
