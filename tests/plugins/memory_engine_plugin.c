/* A database engine plug-in with storage of its own: tables of typed cells in
 * memory, kept per store name (the data source's descriptor), with commit and
 * rollback by snapshot. It registers the data source "MemoryEngine" and
 * supplies only table operations: field and table schema, create table,
 * insert record, open table cursor, commit, rollback and its last error; its
 * cursors read, delete and update rows. No select or execute: the runtime
 * parses the SQL and runs joins, sorting, grouping, UPDATE and DELETE over
 * these cursors. The open-table-cursor condition is not evaluated here (the
 * runtime filters the rows it gets).
 *
 * The descriptor "fail" makes opening fail with error 42 set on the Database. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin_abi.h"

/* Implements the MemoryEngine database plug-in. MORXPluginMain resolves runtime callbacks, fills
   fixed slots of an engine table and two cursor tables with the routines below, registers them and
   names openStore as the data source. openStore returns one Store per descriptor, kept for the
   life of the process, which the runtime passes back as the db argument of every eng routine.
   Tables hold heap Rows of Cells; deletes only mark rows, and commit and rollback swap whole deep
   copies of the table set. Cursors keep the table's name and the store generation and look the
   table up on each call. */
typedef void* (*DatabaseFromFn)(void*, void* const*);
typedef void (*SetErrorFn)(void*, int, StringValue*);

/* Runtime callbacks resolved in MORXPluginMain; nothing is registered when any of them is missing,
   so every routine below can call them. */
static BuildStringFn buildString;
static CStringFn cString;
static DatabaseFromFn databaseFrom, cursorFrom;
static SetErrorFn setError;

/* Fixed limits: extra columns are dropped at create, a full store refuses with error 2001, and
   openStore returns 0 once all stores are in use. */
enum { MAX_COLUMNS = 64, MAX_TABLES = 64, MAX_STORES = 16 };
/* Type codes stored in Table.types and handed back with each value; convert keeps any code not
   listed here as text. */
enum { T_NULL = 0, T_SMALLINT = 2, T_INTEGER = 3, T_VARCHAR = 5, T_FLOAT = 6, T_DOUBLE = 7, T_DATE = 8, T_TIME = 9,
       T_BOOLEAN = 12 };

/* One value; only the member for its type is used: i for integers and booleans, f, d, parts for a
   date or time, s for text, which the cell owns and freeCell frees. */
typedef struct {
    int type; /* T_NULL when the column has no value */
    int i;
    float f;
    double d;
    unsigned short parts[3];
    char* s;
} Cell;

/* A deleted Row stays in the table, so row positions and rowCount never shift under an open
   cursor. */
typedef struct {
    int deleted;
    Cell cells[MAX_COLUMNS];
} Row;

/* rows holds rowCount pointers in an array of capacity slots; keys holds primary key column
   indices, and keyCount 0 means no key check. */
typedef struct {
    char* name;
    int columnCount;
    char* columns[MAX_COLUMNS];
    int types[MAX_COLUMNS];
    int order[MAX_COLUMNS]; /* columns by upper-cased name: the order "*" lists */
    int keyCount;
    int keys[MAX_COLUMNS];
    int rowCount, capacity;
    Row** rows;
} Table;

/* tables and saved own separate deep copies; errorCode is reset at the start of create and insert,
   so it reflects only the latest of those. */
typedef struct {
    char* name;
    int tableCount, savedCount;
    Table* tables[MAX_TABLES];
    Table* saved[MAX_TABLES]; /* as of the last commit */
    int generation;           /* bumped by rollback: open cursors end */
    int errorCode;
    char errorMessage[160];
} Store;

/* columns maps each cursor column to a table column; scratch holds the bytes of the last
   fixed-size value returned. */
typedef struct {
    Store* store;
    char* table;
    int generation;
    int row; /* -1 before the first */
    int columnCount;
    int columns[MAX_COLUMNS];
    unsigned char scratch[8];
} Cursor;

/* Operation tables handed to the runtime; the first two words are preset, and MORXPluginMain fills
   the operation slots before registering them. */
PLUGIN_EXPORT void* memoryEngineTable[18] = {(void*)4, (void*)0xFFFFFFFF};
PLUGIN_EXPORT void* memoryCursorTable[13] = {(void*)4, (void*)0xFFFFFFFF};
static void* schemaCursorTable[13] = {(void*)4};

/* Stores are never freed, so data outlives every Database object opened on them. */
static Store* stores[MAX_STORES];
static int storeCount;

/* ---- small helpers ---- */
static const char* text(StringValue* s) {
    /* A null string, or a null C string from the runtime, becomes empty text, so the lookups below
       never receive null. */
    const char* t = s ? cString(s) : "";
    return t ? t : "";
}
static char* copyText(const char* s) {
    size_t n = strlen(s);
    /* Copies the terminator too: n + 1 bytes. */
    char* c = malloc(n + 1);
    memcpy(c, s, n + 1);
    return c;
}
/* ASCII only: characters outside a to z come back unchanged. */
static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
static int compareNoCase(const char* a, const char* b) {
    while (*a && upper((unsigned char)*a) == upper((unsigned char)*b)) ++a, ++b;
    /* Returns a signed difference like strcmp, so it serves both equality and the name sort; "id"
       against "Name" compares 'I' (73) with 'N' (78) and gives -5. */
    return upper((unsigned char)*a) - upper((unsigned char)*b);
}
static void fail(Store* s, int code, const char* message) {
    s->errorCode = code;
    /* The last byte is never written here and the Store starts zeroed by calloc, so the message
       stays terminated even when cut at 159 characters. */
    strncpy(s->errorMessage, message, sizeof s->errorMessage - 1);
}

/* Table names match regardless of case, unlike store names in openStore. */
static Table* findTable(Store* s, const char* name) {
    for (int i = 0; i < s->tableCount; ++i)
        if (compareNoCase(s->tables[i]->name, name) == 0) return s->tables[i];
    return 0;
}
static int findColumn(const Table* t, const char* name) {
    for (int i = 0; i < t->columnCount; ++i)
        if (compareNoCase(t->columns[i], name) == 0) return i;
    return -1;
}

/* Text into a cell of the column's type, as the built-in engine converts it. */
static int convert(int type, const char* s, Cell* out) {
    /* Returns 0 only for a date with fewer than three numbers or a time with fewer than two; other
       types always succeed, atoi and strtod giving 0 for unreadable text. "12:30" as a time gives
       parts 12, 30, 0. */
    int a = 0, b = 0, c = 0, n;
    memset(out, 0, sizeof *out);
    out->type = type;
    switch (type) {
    case T_SMALLINT: case T_INTEGER: out->i = atoi(s); return 1;
    case T_FLOAT: out->f = (float)strtod(s, 0); return 1;
    case T_DOUBLE: out->d = strtod(s, 0); return 1;
    case T_DATE: case T_TIME:
        n = sscanf(s, type == T_DATE ? "%d-%d-%d" : "%d:%d:%d", &a, &b, &c);
        if (n < (type == T_DATE ? 3 : 2)) return 0;
        out->parts[0] = (unsigned short)a, out->parts[1] = (unsigned short)b, out->parts[2] = (unsigned short)c;
        return 1;
    /* Only "true", in any case, becomes 1; every other text becomes 0. */
    case T_BOOLEAN: out->i = compareNoCase(s, "true") == 0; return 1;
    default: out->s = copyText(s); return 1;
    }
}

static void freeCell(Cell* c) {
    free(c->s);
    c->s = 0;
}

/* Starts from a shallow copy, then replaces every owned pointer (name, column names, row array,
   each Row and its text cells), so copy and source can be freed independently; deleted rows keep
   their mark. */
static Table* copyTable(const Table* t) {
    Table* c = malloc(sizeof *c);
    *c = *t;
    c->name = copyText(t->name);
    for (int i = 0; i < t->columnCount; ++i) c->columns[i] = copyText(t->columns[i]);
    /* A table with capacity 0 still gets a one-slot array, so a copy's rows is never null. */
    c->rows = malloc(sizeof(Row*) * (size_t)(t->capacity ? t->capacity : 1));
    for (int r = 0; r < t->rowCount; ++r) {
        c->rows[r] = malloc(sizeof(Row));
        *c->rows[r] = *t->rows[r];
        for (int i = 0; i < t->columnCount; ++i)
            if (t->rows[r]->cells[i].s) c->rows[r]->cells[i].s = copyText(t->rows[r]->cells[i].s);
    }
    return c;
}

static void freeTable(Table* t) {
    for (int r = 0; r < t->rowCount; ++r) {
        for (int i = 0; i < t->columnCount; ++i) freeCell(&t->rows[r]->cells[i]);
        free(t->rows[r]);
    }
    for (int i = 0; i < t->columnCount; ++i) free(t->columns[i]);
    free(t->rows);
    free(t->name);
    free(t);
}

/* Text keys compare regardless of case, other cells by every numeric member; with no key columns
   it never reports a duplicate, so such tables accept any rows. */
static int sameKey(const Table* t, const Row* a, const Row* b) {
    for (int k = 0; k < t->keyCount; ++k) {
        const Cell* x = &a->cells[t->keys[k]];
        const Cell* y = &b->cells[t->keys[k]];
        if (x->type != y->type) return 0;
        if (x->s || y->s) {
            if (!x->s || !y->s || compareNoCase(x->s, y->s) != 0) return 0;
        } else if (x->i != y->i || x->f != y->f || x->d != y->d || memcmp(x->parts, y->parts, sizeof x->parts) != 0) {
            return 0;
        }
    }
    return t->keyCount > 0;
}

/* ---- engine operations ---- */
static void engClose(void* db) { (void)db; /* the store outlives its Database objects */ }

/* A cursor over rows held by a schema query: one column of texts, or four. */
typedef struct {
    int columnCount, rowCount, row;
    const char* names[4];
    Cell cells[MAX_COLUMNS * 4];
    unsigned char scratch[8];
} SchemaCursor;

/* Starts before the first row, so the first schemaNext moves to row 0. */
static void* newSchemaCursor(SchemaCursor* c) {
    c->row = -1;
    return cursorFrom(c, schemaCursorTable);
}

/* One text column of table names, at most MAX_COLUMNS * 4 of them, the capacity of cells. */
static void* engTableSchema(void* db) {
    Store* s = db;
    SchemaCursor* c = calloc(1, sizeof *c);
    c->columnCount = 1;
    c->names[0] = "TableName";
    for (int i = 0; i < s->tableCount && i < MAX_COLUMNS * 4; ++i) {
        c->cells[c->rowCount].type = T_VARCHAR;
        c->cells[c->rowCount++].s = copyText(s->tables[i]->name);
    }
    return newSchemaCursor(c);
}

/* Two cells per row, name then type code, in the sorted order "*" uses; an unknown table returns 0
   without setting an error. */
static void* engFieldSchema(void* db, StringValue* name) {
    Table* t = findTable(db, text(name));
    if (!t) return 0;
    SchemaCursor* c = calloc(1, sizeof *c);
    c->columnCount = 2;
    c->names[0] = "ColumnName";
    c->names[1] = "FieldType";
    for (int i = 0; i < t->columnCount; ++i) {
        Cell* row = &c->cells[2 * c->rowCount++];
        row[0].type = T_VARCHAR;
        row[0].s = copyText(t->columns[t->order[i]]);
        row[1].type = T_INTEGER;
        row[1].i = t->types[t->order[i]];
    }
    return newSchemaCursor(c);
}

/* Lists the runtime passes in, each walked from its head through next until null. */
typedef struct ColumnDefinition {
    struct ColumnDefinition* next;
    StringValue* name;
    int type;
    int allowNull;
} ColumnDefinition;
typedef struct NamedValue {
    struct NamedValue* next;
    StringValue* name;
    StringValue* value;
} NamedValue;
typedef struct ColumnName {
    struct ColumnName* next;
    StringValue* name;
} ColumnName;
typedef struct ColumnChange {
    struct ColumnChange* next;
    int column;
    StringValue* value;
} ColumnChange;

/* key arrives as one byte per column index; an index past the last column is dropped rather than
   refused. */
static void engCreateTable(void* db, StringValue* name, ColumnDefinition* columns, const unsigned char* key, int keyCount) {
    Store* s = db;
    s->errorCode = 0;
    if (findTable(s, text(name))) return fail(s, 2000, "Table already exists");
    if (s->tableCount == MAX_TABLES) return fail(s, 2001, "Too many tables");
    Table* t = calloc(1, sizeof *t);
    t->name = copyText(text(name));
    /* Columns beyond MAX_COLUMNS are dropped. */
    for (ColumnDefinition* c = columns; c && t->columnCount < MAX_COLUMNS; c = c->next) {
        t->columns[t->columnCount] = copyText(text(c->name));
        t->types[t->columnCount++] = c->type;
    }
    for (int i = 0; i < t->columnCount; ++i) t->order[i] = i;
    for (int i = 1; i < t->columnCount; ++i) /* insertion sort by upper-cased name */
        for (int j = i; j > 0 && compareNoCase(t->columns[t->order[j - 1]], t->columns[t->order[j]]) > 0; --j) {
            int x = t->order[j];
            t->order[j] = t->order[j - 1];
            t->order[j - 1] = x;
        }
    for (int k = 0; k < keyCount && k < MAX_COLUMNS; ++k)
        if (key[k] < t->columnCount) t->keys[t->keyCount++] = key[k];
    s->tables[s->tableCount++] = t;
}

/* Fills a zeroed Row, so unnamed columns stay T_NULL; the row is freed and nothing inserted on an
   unknown column, a value convert rejects, or a key a live row already holds. */
static void engInsertRecord(void* db, StringValue* table, NamedValue* values) {
    Store* s = db;
    s->errorCode = 0;
    Table* t = findTable(s, text(table));
    if (!t) return fail(s, 2003, "Unknown table");
    Row* row = calloc(1, sizeof *row);
    for (NamedValue* v = values; v; v = v->next) {
        int c = findColumn(t, text(v->name));
        /* Once the column is found only convert can fail, and only for dates and times, hence the
           message with 2004. */
        if (c < 0 || !convert(t->types[c], text(v->value), &row->cells[c])) {
            for (int i = 0; i < t->columnCount; ++i) freeCell(&row->cells[i]);
            free(row);
            if (c >= 0) fail(s, 2004, "Invalid date format");
            return;
        }
    }
    /* Deleted rows are skipped, so a key freed by a delete can be inserted again. */
    for (int r = 0; r < t->rowCount; ++r)
        if (!t->rows[r]->deleted && sameKey(t, t->rows[r], row)) {
            for (int i = 0; i < t->columnCount; ++i) freeCell(&row->cells[i]);
            free(row);
            return fail(s, 2003, "Insert failed: primary key violation");
        }
    if (t->rowCount == t->capacity) {
        /* Capacity grows 0, 16, 32, 64 and so on. */
        t->capacity = t->capacity ? 2 * t->capacity : 16;
        t->rows = realloc(t->rows, sizeof(Row*) * (size_t)t->capacity);
    }
    t->rows[t->rowCount++] = row;
}

/* Each "*" adds every column in sorted order and names may repeat; an unknown name, or more than
   MAX_COLUMNS columns, frees the cursor and returns 0. */
static void* engOpenTableCursor(void* db, StringValue* table, ColumnName* columns, void* condition) {
    Store* s = db;
    Table* t = findTable(s, text(table));
    (void)condition;
    if (!t) return 0;
    Cursor* c = calloc(1, sizeof *c);
    c->store = s;
    c->table = copyText(t->name);
    /* Recorded so a later rollback can be detected by cursorTable. */
    c->generation = s->generation;
    c->row = -1;
    for (ColumnName* n = columns; n; n = n->next) {
        if (strcmp(text(n->name), "*") == 0) {
            for (int i = 0; i < t->columnCount && c->columnCount < MAX_COLUMNS; ++i)
                c->columns[c->columnCount++] = t->order[i];
            continue;
        }
        int i = findColumn(t, text(n->name));
        if (i < 0 || c->columnCount == MAX_COLUMNS) {
            free(c->table);
            free(c);
            return 0;
        }
        c->columns[c->columnCount++] = i;
    }
    return cursorFrom(c, memoryCursorTable);
}

static int engLastErrorCode(void* db) { return ((Store*)db)->errorCode; }
static StringValue* engLastErrorMessage(void* db) {
    Store* s = db;
    /* A fresh runtime string each call, and only while errorCode is nonzero. */
    return s->errorCode ? buildString(s->errorMessage, (int)strlen(s->errorMessage)) : 0;
}

/* Replaces the snapshot with deep copies of the live tables; the generation stays, so open cursors
   keep working. */
static void engCommit(void* db) {
    Store* s = db;
    for (int i = 0; i < s->savedCount; ++i) freeTable(s->saved[i]);
    for (int i = 0; i < s->tableCount; ++i) s->saved[i] = copyTable(s->tables[i]);
    s->savedCount = s->tableCount;
}

/* Rebuilds the live tables from the snapshot; before any commit the snapshot is empty and the
   store ends with no tables. Bumping generation makes every earlier cursor see no table. */
static void engRollback(void* db) {
    Store* s = db;
    for (int i = 0; i < s->tableCount; ++i) freeTable(s->tables[i]);
    for (int i = 0; i < s->savedCount; ++i) s->tables[i] = copyTable(s->saved[i]);
    s->tableCount = s->savedCount;
    ++s->generation;
}

/* ---- cursor operations ---- */
static Table* cursorTable(Cursor* c) {
    /* Looks the table up by name each call because rollback replaces every Table object; 0 once
       the generation has moved on or the table is gone. */
    return c->generation == c->store->generation ? findTable(c->store, c->table) : 0;
}
static Row* currentRow(Cursor* c) {
    Table* t = cursorTable(c);
    /* 0 before the first curNext, past the end, or on a deleted row. */
    return t && c->row >= 0 && c->row < t->rowCount && !t->rows[c->row]->deleted ? t->rows[c->row] : 0;
}

static void curClose(void* cursor) {
    Cursor* c = cursor;
    free(c->table);
    free(c);
}
static int curColumnCount(void* cursor) { return ((Cursor*)cursor)->columnCount; }
static StringValue* curColumnName(void* cursor, int column) {
    Cursor* c = cursor;
    Table* t = cursorTable(c);
    if (!t || column < 0 || column >= c->columnCount) return 0;
    const char* name = t->columns[c->columns[column]];
    return buildString(name, (int)strlen(name));
}

/* The native form of a cell: 16- and 32-bit integers, float, double, three
 * 16-bit parts, a boolean byte, text bytes. */
static void cellValue(const Cell* cell, unsigned char* scratch, const void** bytes, int* type, int* length) {
    *type = cell->type;
    *bytes = scratch;
    /* Fixed-size values point into scratch, so the next value read from the same cursor overwrites
       them; text points at the cell's own string. */
    switch (cell->type) {
    case T_NULL: *length = 0; break;
    case T_SMALLINT: { short x = (short)cell->i; memcpy(scratch, &x, 2); *length = 2; break; }
    case T_INTEGER: memcpy(scratch, &cell->i, 4); *length = 4; break;
    case T_FLOAT: memcpy(scratch, &cell->f, 4); *length = 4; break;
    case T_DOUBLE: memcpy(scratch, &cell->d, 8); *length = 8; break;
    case T_DATE: case T_TIME: memcpy(scratch, cell->parts, 6); *length = 6; break;
    case T_BOOLEAN: scratch[0] = (unsigned char)(cell->i != 0); *length = 1; break;
    default: *bytes = cell->s; *length = cell->s ? (int)strlen(cell->s) : 0; break;
    }
}

/* A bad column or no current row reads the zeroed static none, which is T_NULL with length 0. */
static void curColumnValue(void* cursor, int column, const void** bytes, int* type, int* length) {
    Cursor* c = cursor;
    static const Cell none;
    Row* row = currentRow(c);
    cellValue(row && column >= 0 && column < c->columnCount ? &row->cells[c->columns[column]] : &none, c->scratch,
              bytes, type, length);
}
/* Nothing to release: values live in the cursor's scratch or the table's cells. */
static void curReleaseValue(void* cursor) { (void)cursor; }

/* Skips deleted rows; starting from -1, the first call lands on row 0. */
static int curNext(void* cursor) {
    Cursor* c = cursor;
    Table* t = cursorTable(c);
    if (!t) return 0;
    while (++c->row < t->rowCount)
        if (!t->rows[c->row]->deleted) return 1;
    return 0;
}

/* Only marks the row; its slot and cells stay. */
static void curDeleteRow(void* cursor) {
    Row* row = currentRow(cursor);
    if (row) row->deleted = 1;
}

/* ch->column is a cursor column, mapped to a table column through c->columns; a value convert
   rejects leaves that cell unchanged. */
static void curUpdateRow(void* cursor, ColumnChange* changes) {
    Cursor* c = cursor;
    Row* row = currentRow(c);
    Table* t = cursorTable(c);
    if (!row) return;
    /* Newest first: a column changed twice keeps its newest value. */
    int done[MAX_COLUMNS] = {0};
    for (ColumnChange* ch = changes; ch; ch = ch->next) {
        /* done stops an older change from overwriting a newer one to the same column. */
        if (ch->column < 0 || ch->column >= c->columnCount || done[ch->column]) continue;
        done[ch->column] = 1;
        int i = c->columns[ch->column];
        Cell cell;
        if (!convert(t->types[i], text(ch->value), &cell)) continue;
        freeCell(&row->cells[i]);
        row->cells[i] = cell;
    }
}

/* Schema cursors. */
static void schemaClose(void* cursor) {
    /* Frees the text of every filled cell, rowCount times columnCount of them. */
    SchemaCursor* c = cursor;
    for (int i = 0; i < c->rowCount * c->columnCount; ++i) freeCell(&c->cells[i]);
    free(c);
}
static int schemaColumnCount(void* cursor) { return ((SchemaCursor*)cursor)->columnCount; }
static StringValue* schemaColumnName(void* cursor, int column) {
    SchemaCursor* c = cursor;
    if (column < 0 || column >= c->columnCount) return 0;
    return buildString(c->names[column], (int)strlen(c->names[column]));
}
static void schemaColumnValue(void* cursor, int column, const void** bytes, int* type, int* length) {
    SchemaCursor* c = cursor;
    static const Cell none;
    int ok = c->row >= 0 && c->row < c->rowCount && column >= 0 && column < c->columnCount;
    /* Cells are row by row: row 1, column 1 of a two-column cursor is cell 3. */
    cellValue(ok ? &c->cells[c->row * c->columnCount + column] : &none, c->scratch, bytes, type, length);
}
static int schemaNext(void* cursor) {
    SchemaCursor* c = cursor;
    return ++c->row < c->rowCount;
}

/* ---- the data source ---- */
static void* openStore(StringValue* descriptor, void* database) {
    /* "fail" sets error 42 on the Database and returns 0; otherwise the store with exactly this
       name is reused, tables and all, or a new one made, and with MAX_STORES in use a new name
       returns 0 without an error. */
    const char* name = text(descriptor);
    if (strcmp(name, "fail") == 0) {
        setError(database, 42, buildString("MemoryEngine: no such store", 27));
        return 0;
    }
    Store* s = 0;
    for (int i = 0; i < storeCount; ++i)
        if (strcmp(stores[i]->name, name) == 0) s = stores[i];
    if (!s && storeCount < MAX_STORES) {
        s = calloc(1, sizeof *s);
        s->name = copyText(name);
        stores[storeCount++] = s;
    }
    return s ? databaseFrom(s, memoryEngineTable) : 0;
}

PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    RegisterDataSourceFn source = (RegisterDataSourceFn)resolve("RegisterDataSource");
    RegisterRecordFn dbEngine = (RegisterRecordFn)resolve("PluginRegisterDBEngine");
    RegisterRecordFn dbCursor = (RegisterRecordFn)resolve("PluginRegisterDBCursor");
    buildString = (BuildStringFn)resolve("MORXBuildString");
    cString = (CStringFn)resolve("StringGetCString");
    databaseFrom = (DatabaseFromFn)resolve("MORXdbDatabaseFromDBDatabase");
    cursorFrom = (DatabaseFromFn)resolve("MORXdbCursorFromDBCursor");
    setError = (SetErrorFn)resolve("MORXDatabaseSetError");
    /* If any needed routine is missing, nothing is registered. */
    if (!source || !dbEngine || !dbCursor || !buildString || !cString || !databaseFrom || !cursorFrom || !setError) return;

    /* Slots not assigned here stay null. */
    void** e = memoryEngineTable;
    e[2] = engClose, e[3] = engTableSchema, e[4] = engFieldSchema, e[7] = engCreateTable, e[8] = engInsertRecord;
    e[9] = engOpenTableCursor, e[13] = engLastErrorCode, e[14] = engLastErrorMessage, e[15] = engCommit;
    e[16] = engRollback;
    void** k = memoryCursorTable;
    k[2] = curClose, k[3] = curColumnCount, k[4] = curColumnName, k[6] = curColumnValue, k[7] = curReleaseValue;
    k[8] = curNext, k[9] = curDeleteRow, k[12] = curUpdateRow;
    void** m = schemaCursorTable;
    m[2] = schemaClose, m[3] = schemaColumnCount, m[4] = schemaColumnName, m[6] = schemaColumnValue, m[8] = schemaNext;
    /* Each table is registered only after its slots are filled. */
    dbEngine(memoryEngineTable);
    dbCursor(memoryCursorTable);
    dbCursor(schemaCursorTable);
    source("MemoryEngine", (void*)openStore);
}
