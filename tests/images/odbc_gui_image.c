/* An application over a server database through the "ODBC" data source that
 * ships beside the runtime: its project Database item names the source and a
 * connection string (a DSN the test writes). Portable SQL only, so the same
 * image runs against PostgreSQL and SQLite: tables, inserts, a join, GROUP BY,
 * edits and a delete through cursors, commit and rollback, SQL errors, bad
 * connection strings, the schema cursors, and a list box bound to a query.
 * What it reads goes to "result.txt"; "Ready", the picked rows and the end of
 * a long query (started by the "Long" button) go to trace.log. */
#include "image_io.h"
#include "image_project.h"
#include "query_report.h"

extern unsigned char odbc_main[];

IMAGE_STRING(rows_name, "Rows");
IMAGE_STRING(query_name, "Query");
IMAGE_STRING(ready_line, "Ready");
IMAGE_STRING(querying_line, "Querying");
IMAGE_STRING(createItems, "create table items (id integer primary key, name varchar(30), price double precision)");
IMAGE_STRING(createOrders, "create table orders (item integer, qty integer)");
IMAGE_STRING(insert1, "insert into items (id, name, price) values (1, 'Lamp', 19.5)");
IMAGE_STRING(insert2, "insert into items (id, name, price) values (2, 'Desk', 120)");
IMAGE_STRING(insert3, "insert into items (id, name, price) values (3, 'Chair', 45.25)");
IMAGE_STRING(order1, "insert into orders (item, qty) values (1, 4)");
IMAGE_STRING(order2, "insert into orders (item, qty) values (3, 2)");
IMAGE_STRING(order3, "insert into orders (item, qty) values (1, 1)");
IMAGE_STRING(stool, "insert into items (id, name) values (4, 'Stool')");
IMAGE_STRING(selectJoin, "select i.name, o.qty from items i, orders o where o.item = i.id order by o.qty desc");
IMAGE_STRING(selectGroup,
             "select i.name, count(*), sum(o.qty) from items i, orders o where o.item = i.id group by i.name order by i.name");
IMAGE_STRING(selectChair, "select id, name, price from items where id = 3");
IMAGE_STRING(selectLamp, "select id, name from items where id = 1");
IMAGE_STRING(updateDesk, "update items set price = 99.5 where id = 2");
IMAGE_STRING(selectItems, "select id, name, price from items order by id");
IMAGE_STRING(selectBad, "select * from nosuchtable");
IMAGE_STRING(listQuery, "select name, price from items order by price desc");
IMAGE_STRING(longQuery, "select pg_sleep(60)");
IMAGE_STRING(nameField, "name");
IMAGE_STRING(priceField, "price");
IMAGE_STRING(newName, "Arm'chair");
IMAGE_STRING(newPrice, "50");
IMAGE_STRING(itemsTable, "items");
/* Texts longer than a bound column's buffer, and longer than SQLite's declared
 * width, among short and NULL ones in the same fetched block. */
#define TEXT10 "0123456789"
#define TEXT100 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10 TEXT10
#define TEXT1500 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 TEXT100 \
    TEXT100 TEXT100 TEXT100 TEXT100 TEXT100
IMAGE_STRING(createNotes, "create table notes (id integer, body varchar(2000), tag varchar(3))");
IMAGE_STRING(note1, "insert into notes (id, body, tag) values (1, '" TEXT1500 "', 'abc')");
IMAGE_STRING(note2, "insert into notes (id, body, tag) values (2, 'short', 'de')");
IMAGE_STRING(note3, "insert into notes (id, body, tag) values (3, NULL, NULL)");
IMAGE_STRING(note4, "insert into notes (id, body, tag) values (4, '" TEXT1500 TEXT100 "', 'f')");
IMAGE_STRING(selectNotes, "select id, body, tag from notes order by id");
IMAGE_STRING(dropNotes, "drop table notes");
IMAGE_STRING(dbmsName, "DBMS");
/* The text before \001 names the data source, "ODBC"; the rest is the connection string. The four
   database items become project items 2 to 5, after settings as item 1, and RuntimeProjectObject
   picks them by those numbers. */
IMAGE_ITEM_DATABASE(server_item, "ODBC\001DSN=rt_e2e", 0, 0);
/* Names a DSN that the test does not write; it is used only for the "missing dsn" lines. */
IMAGE_ITEM_DATABASE(missing_dsn_item, "ODBC\001DSN=rt_no_such_dsn", 0, 0);
IMAGE_ITEM_DATABASE(bad_driver_item, "ODBC\001DRIVER={No Such Driver};Database=x", 0, 0);
/* Same connection string as server_item but a separate object, used only by on_long_action. */
IMAGE_ITEM_DATABASE(long_item, "ODBC\001DSN=rt_e2e", 0, 0);

static void* main_window;

/* The code as "set" or "none" and the message's SQLSTATE part: the same for every driver. */
static void say_error(void* db, const char* label) {
    StringValue* m = databaseErrorStringGetter(db, 0);
    const char* text = m ? StringToCString(m) : "";
    int i;
    out_text(report, label);
    out_text(report, databaseErrorCodeGetter(db, 0) ? ": set " : ": none ");
    /* Copies at most seven characters, one at a time through a two-byte string; a shorter message
       stops at its terminator. For a null error string the text is "", so only the "set"/"none"
       part appears. */
    for (i = 0; text[i] && i < 7; ++i) {
        char c[2] = {text[i], 0};
        out_text(report, c);
    }
    out_text(report, "\n");
    /* The full message follows on its own line. */
    out_line(report, "message", text);
    RuntimeUnlockString(m);
}

/* Each note's id, text length, whether the text is the one inserted, and tag. */
static void long_texts(void* db) {
    void* cursor;
    /* note1 and note4 carry 1500 and 1600 characters of the repeating digits, note2 a short text
       and note3 NULLs. All four are committed before reading. */
    databaseSQLExecute(db, &createNotes);
    databaseSQLExecute(db, &note1);
    databaseSQLExecute(db, &note2);
    databaseSQLExecute(db, &note3);
    databaseSQLExecute(db, &note4);
    databaseCommit(db);
    say_error(db, "notes");
    cursor = databaseSQLSelect(db, &selectNotes);
    /* A null cursor skips the loop entirely. Fields are fetched by 1-based index. */
    while (cursor && !cursorEOFGetter(cursor, 0)) {
        void* fields[3];
        StringValue* v[3];
        int i, n;
        const char* body;
        for (i = 0; i < 3; ++i) {
            fields[i] = cursorGetFieldByIndex(cursor, i + 1);
            v[i] = cursorFieldStringValueGetter(fields[i], 0);
        }
        body = v[1] ? StringToCString(v[1]) : "";
        /* n counts the leading characters that follow the 0123456789 cycle. For note1 all 1500 do
           and body[1500] is the terminator, giving "note: 1|1500|same|abc". "short" differs at
           once, giving "2|0|differs|de". A NULL body reads as "" and gives 0 and same. */
        for (n = 0; body[n]; ++n)
            if (body[n] != TEXT10[n % 10]) break;
        out_text(report, "note: ");
        out_text(report, v[0] ? StringToCString(v[0]) : "");
        out_text(report, "|");
        out_int(report, n);
        out_text(report, body[n] ? "|differs|" : "|same|");
        out_text(report, v[2] ? StringToCString(v[2]) : "");
        out_text(report, "\n");
        /* Every value and field is released on each row before the cursor moves on. */
        for (i = 0; i < 3; ++i) {
            RuntimeUnlockString(v[i]);
            RuntimeUnlockObject(fields[i]);
        }
        cursorMoveNext(cursor);
    }
    RuntimeUnlockObject(cursor);
    /* The table is dropped and the drop committed, so the notes table does not stay behind. */
    databaseSQLExecute(db, &dropNotes);
    databaseCommit(db);
}

static void edit_through_cursors(void* db) {
    /* Row 3, Chair: its name and price are set in edit mode and written by cursorUpdate, then
       committed below. */
    void* cursor = databaseSQLSelect(db, &selectChair);
    void* name = cursorGetFieldByName(cursor, &nameField);
    void* price = cursorGetFieldByName(cursor, &priceField);
    cursorEdit(cursor);
    /* The new name holds an apostrophe, which an SQL string literal has to double. */
    cursorFieldStringValueSetter(name, 0, &newName);
    cursorFieldStringValueSetter(price, 0, &newPrice);
    cursorUpdate(cursor);
    say_error(db, "update through cursor");
    RuntimeUnlockObject(name);
    RuntimeUnlockObject(price);
    cursorClose(cursor);
    RuntimeUnlockObject(cursor);
    databaseCommit(db);

    cursor = databaseSQLSelect(db, &selectLamp);
    /* Deletes Lamp (row 1) without a commit. The rollback after the "before rollback" dump in
       on_window_open brings it back. */
    cursorDeleteRecord(cursor);
    say_error(db, "delete through cursor");
    RuntimeUnlockObject(cursor);

    /* A join's rows belong to no one table: the edit is refused, not guessed. */
    cursor = databaseSQLSelect(db, &selectJoin);
    /* Column 1 of the join is the item name. */
    name = cursorGetFieldByIndex(cursor, 1);
    cursorEdit(cursor);
    cursorFieldStringValueSetter(name, 0, &newName);
    cursorUpdate(cursor);
    say_error(db, "join edit");
    RuntimeUnlockObject(name);
    RuntimeUnlockObject(cursor);
}

static void on_window_open(void* w) {
    void* db = RuntimeProjectObject(2);
    void* other;
    StringValue* dbms;
    /* main_window is set here as well as through RuntimeCreateWindow. */
    main_window = w;
    /* report is the shared handle that dump and say_error write to. It is opened here and closed
       just before "Ready" is traced. */
    report = out_open("result.txt");

    databaseSQLExecute(db, &createItems);
    databaseSQLExecute(db, &createOrders);
    say_error(db, "create");
    databaseCommit(db);
    databaseSQLExecute(db, &insert1);
    databaseSQLExecute(db, &insert2);
    databaseSQLExecute(db, &insert3);
    /* Inserting id 1 a second time breaks the primary key, so the next line reads "duplicate key:
       set". */
    databaseSQLExecute(db, &insert1);
    say_error(db, "duplicate key");
    databaseRollback(db); /* a failed statement may end the transaction: start clean */
    /* The rollback undid all three rows, so they go in again together with the three orders. */
    databaseSQLExecute(db, &insert1);
    databaseSQLExecute(db, &insert2);
    databaseSQLExecute(db, &insert3);
    databaseSQLExecute(db, &order1);
    databaseSQLExecute(db, &order2);
    databaseSQLExecute(db, &order3);
    databaseCommit(db);
    say_error(db, "commit");
    /* The join, by qty descending, gives Lamp|4, Chair|2, Lamp|1. The group gives Chair with one
       order of 2 and Lamp with two orders summing 5. */
    dump(db, &selectJoin, "join");
    dump(db, &selectGroup, "group");

    edit_through_cursors(db);
    /* Shows Arm'chair at 50 and no Lamp, because the cursor delete is still uncommitted. */
    dump(db, &selectItems, "before rollback");
    databaseRollback(db);
    /* Desk's new price and the Stool row with no price appear only in the "item" dump. The
       rollback leaves "after rollback" with the committed Lamp, Desk at 120 and Arm'chair at 50. */
    databaseSQLExecute(db, &updateDesk);
    databaseSQLExecute(db, &stool);
    dump(db, &selectItems, "item");
    databaseRollback(db);
    dump(db, &selectItems, "after rollback");

    /* The table does not exist, so dump writes "bad query: nil" and say_error reports the error
       code as set. */
    dump(db, &selectBad, "bad query");
    say_error(db, "bad query");
    databaseRollback(db);
    /* Table schema first, then the fields of items. */
    dump_cursor(databaseTableSchema(db), "table");
    dump_cursor(databaseFieldSchema(db, &itemsTable), "field");
    /* A null property prints as an empty "dbms" value. */
    dbms = getDatabaseProperty(db, &dbmsName);
    out_line(report, "dbms", dbms ? StringToCString(dbms) : "");
    RuntimeUnlockString(dbms);

    /* Items 3 and 4 each get a dump and an error line, then are released. */
    other = RuntimeProjectObject(3);
    dump(other, &selectItems, "missing dsn");
    say_error(other, "missing dsn");
    RuntimeUnlockObject(other);
    other = RuntimeProjectObject(4);
    dump(other, &selectItems, "bad driver");
    say_error(other, "bad driver");
    RuntimeUnlockObject(other);
    long_texts(db);

    /* Binds the window's "Query" control and "Rows" list to listQuery, two columns, name and
       price. The highest price comes first: Desk, Arm'chair, Lamp. */
    report_bound_list(w, &query_name, &rows_name, db, &listQuery, 2);
    /* The report is closed before "Ready" is traced, so result.txt is complete by the time that
       line appears. */
    CloseHandle_(report);
    RuntimeUnlockObject(db);
    lineTrace(&ready_line);
}

/* A query that outlives the server: it must come back with an error. */
static void on_long_action(void* button) {
    /* Project item 5, long_item. */
    void* db = RuntimeProjectObject(5);
    void* cursor;
    StringValue* m;
    lineTrace(&querying_line);
    /* pg_sleep(60) waits sixty seconds on PostgreSQL. The cursor is released unread; only the
       error state is checked after it. */
    cursor = databaseSQLSelect(db, &longQuery);
    RuntimeUnlockObject(cursor);
    /* Repoints the shared report at gone.txt for the single say_error line. */
    report = out_open("gone.txt");
    say_error(db, "server gone");
    CloseHandle_(report);
    m = databaseErrorStringGetter(db, 0);
    /* Traces the error message when an error code is set, otherwise "Querying" a second time. */
    lineTrace(databaseErrorCodeGetter(db, 0) ? m : &querying_line);
    RuntimeUnlockString(m);
    RuntimeUnlockObject(db);
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(query_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseQuery")));
IMAGE_CLASS(binder_ref, IMAGE_REFERENCE(IMAGE_STR("listBinder")));
/* The window's Open event runs on_window_open. */
IMAGE_CLASS(odbc_window, IMAGE_DEFINED(112, IMAGE_STR("OdbcWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_window_open, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
/* RowList's Change event goes to on_list_change from query_report.h. */
IMAGE_CLASS(row_list, IMAGE_DEFINED(332, IMAGE_STR("RowList"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Change"), on_list_change, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(pushbutton_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
/* LongButton's Action event goes to on_long_action. */
IMAGE_CLASS(long_button, IMAGE_DEFINED(116, IMAGE_STR("LongButton"), 6), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Action"), on_long_action, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define ODBC_SETTINGS(X)                                                              \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "ODBC GUI")
IMAGE_SETTINGS_ITEM(settings, ODBC_SETTINGS);
/* Item order fixes the numbers used with RuntimeProjectObject: 2 server, 3 missing DSN, 4 bad
   driver, 5 long query. */
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, listbox_ref, query_ref, binder_ref, odbc_window, row_list, pushbutton_ref,
                            long_button),
              IMAGE_ITEMS(&settings, &server_item, &missing_dsn_item, &bad_driver_item, &long_item));

/* The database work runs in the window's Open handler and the Long button's Action handler, not
   here. */
void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(odbc_main, &main_window));
    RuntimeRun();
}
