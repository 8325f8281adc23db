/* An application over a database engine plug-in it carries in its image: the
 * project's Database item names the plug-in's data source "MemoryEngine", so
 * the Database opens on first use. The application makes tables, queries them
 * with a join and GROUP BY, edits rows through a cursor, and shows a query in
 * a list box bound to a DatabaseQuery; what it reads goes to "result.txt",
 * "Ready" and the rows the user picks go to trace.log. */
#include "image_io.h"
#include "image_project.h"
#include "query_report.h"

/* Builds the record that Win32InstallPlugins reads: a zero word, then the body length, which the
   assembler computes from the labels. The body holds another zero word, a length byte for the file
   name, the name itself, and the plug-in's bytes pulled in from PLUGIN_PATH. The name length byte
   limits PLUGIN_FILE_NAME to 255 characters. */
__asm__(".data\n"
        ".p2align 2\n"
        ".globl _engine_file\n"
        "_engine_file:\n"
        ".long 0\n"
        ".long engine_end - engine_body\n"
        "engine_body:\n"
        ".long 0\n"
        ".byte engine_name_end - engine_name\n"
        "engine_name: .ascii \"" PLUGIN_FILE_NAME "\"\n"
        "engine_name_end:\n"
        ".incbin \"" PLUGIN_PATH "\"\n"
        "engine_end:\n"
        ".text\n");
extern char engine_file[];
extern unsigned char engine_main[];


IMAGE_STRING(rows_name, "Rows");
IMAGE_STRING(query_name, "Query");
IMAGE_STRING(ready_line, "Ready");
IMAGE_STRING(createItems, "create table items (id integer, name varchar, price double, primary key (id))");
IMAGE_STRING(createOrders, "create table orders (item integer, qty smallint, day date)");
IMAGE_STRING(insert1, "insert into items (id, name, price) values (1, 'Lamp', 19.5)");
IMAGE_STRING(insert2, "insert into items (id, name, price) values (2, 'Desk', 120)");
IMAGE_STRING(insert3, "insert into items (id, name, price) values (3, 'Chair', 45.25)");
IMAGE_STRING(insertDup, "insert into items (id, name) values (2, 'Again')");
IMAGE_STRING(order1, "insert into orders (item, qty, day) values (1, 4, '2024-1-5')");
IMAGE_STRING(order2, "insert into orders (item, qty, day) values (3, 2, '2024-1-6')");
IMAGE_STRING(order3, "insert into orders (item, qty, day) values (1, 1, '2024-2-1')");
IMAGE_STRING(commit, "commit");
IMAGE_STRING(selectJoin, "select i.name, o.qty, o.day from items i, orders o where o.item = i.id order by 2 desc");
IMAGE_STRING(selectGroup, "select i.name, count(*), sum(o.qty) from items i, orders o where o.item = i.id group by i.name");
IMAGE_STRING(selectChair, "select id, name, price from items where name = 'CHAIR'");
IMAGE_STRING(updateDesk, "update items set price = 99.5 where id = 2");
IMAGE_STRING(deleteOrder, "delete from orders where qty < 2");
IMAGE_STRING(selectItems, "select * from items order by id");
IMAGE_STRING(selectOrders, "select count(*), sum(qty) from orders");
IMAGE_STRING(badTable, "select * from nothing");
IMAGE_STRING(badColumn, "select wrong from items");
IMAGE_STRING(listQuery, "select id, name, price from items order by price desc");
IMAGE_STRING(nameField, "name");
IMAGE_STRING(priceField, "price");
IMAGE_STRING(newName, "Armchair");
IMAGE_STRING(newPrice, "50");
/* RuntimeProjectObject(2), (3) and (4) fetch these three items in the order they are listed in
   IMAGE_ITEMS, after settings. The text before \001 names the engine and the text after it names
   the source. */
IMAGE_ITEM_DATABASE(shop_item, "MemoryEngine\001shop", 0, 0);
/* This item differs from shop_item in the case of the engine name and in the source after \001.
   Only its query result and error are reported. */
IMAGE_ITEM_DATABASE(failing_item, "memoryengine\001fail", 0, 0);
/* This item names an engine that the image does not carry. Its error is written under "unknown". */
IMAGE_ITEM_DATABASE(unknown_item, "NoSuchEngine\001x", 0, 0);

/* Set by the Open handler and also passed to RuntimeCreateWindow as its out pointer. */
static void* main_window;

/* Writes one line, "label: code message", with an empty message when the getter gives no string. */
static void say_error(void* db, const char* label) {
    StringValue* m = databaseErrorStringGetter(db, 0);
    out_text(report, label);
    out_text(report, ": ");
    out_int(report, databaseErrorCodeGetter(db, 0));
    out_text(report, " ");
    out_text(report, m ? StringToCString(m) : "");
    out_text(report, "\n");
    RuntimeUnlockString(m);
}

/* Both fields are set between Edit and Update, so the row is saved once as Armchair with price 50.
   Both fields are released before the cursor is closed. */
static void edit_through_cursor(void* db) {
    void* cursor = databaseSQLSelect(db, &selectChair);
    void* name = cursorGetFieldByName(cursor, &nameField);
    void* price = cursorGetFieldByName(cursor, &priceField);
    cursorEdit(cursor);
    cursorFieldStringValueSetter(name, 0, &newName);
    cursorFieldStringValueSetter(price, 0, &newPrice);
    cursorUpdate(cursor);
    RuntimeUnlockObject(name);
    RuntimeUnlockObject(price);
    cursorClose(cursor);
    RuntimeUnlockObject(cursor);
}

static void on_window_open(void* w) {
    /* Fetches the shop Database. The handler releases it only after the bound list is reported. */
    void* db = RuntimeProjectObject(2);
    void* other;
    main_window = w;
    /* The report is opened inside the Open handler, because all the database work runs here once
       the event loop has started. */
    report = out_open("result.txt");

    databaseSQLExecute(db, &createItems);
    databaseSQLExecute(db, &createOrders);
    databaseSQLExecute(db, &insert1);
    databaseSQLExecute(db, &insert2);
    databaseSQLExecute(db, &insert3);
    /* Id 2 is already taken, so the insert fails and say_error writes the code and message on a
       "duplicate" line. */
    databaseSQLExecute(db, &insertDup);
    say_error(db, "duplicate");
    databaseSQLExecute(db, &order1);
    databaseSQLExecute(db, &order2);
    databaseSQLExecute(db, &order3);
    databaseSQLExecute(db, &commit);
    /* Rows come out with qty 4, 2 and 1, which is Lamp, Chair, Lamp. */
    dump(db, &selectJoin, "join");
    /* Chair gives count 1 and sum 2; Lamp gives count 2 and sum 5 (4 + 1). */
    dump(db, &selectGroup, "group");
    /* Each bad query is followed by say_error, so the error written is the one that query set. */
    dump(db, &badTable, "bad table");
    say_error(db, "error");
    dump(db, &badColumn, "bad column");
    say_error(db, "error");

    edit_through_cursor(db);
    databaseSQLExecute(db, &updateDesk);
    /* Commits the cursor edit and the Desk price of 99.5 before the delete that gets rolled back. */
    databaseCommit(db);
    databaseSQLExecute(db, &deleteOrder);
    /* After the qty-1 order is deleted, count is 2 and sum is 6; after the rollback it is 3 and 7
       again. */
    dump(db, &selectOrders, "orders before rollback");
    databaseRollback(db);
    dump(db, &selectOrders, "orders after rollback");
    /* In id order the items are Lamp 19.5, Desk 99.5 and Armchair 50. */
    dump(db, &selectItems, "item");

    /* The same variable holds each of the other two Databases in turn and is released after each. */
    other = RuntimeProjectObject(3);
    dump(other, &selectItems, "failing");
    say_error(other, "failing");
    RuntimeUnlockObject(other);
    other = RuntimeProjectObject(4);
    dump(other, &selectItems, "unknown");
    say_error(other, "unknown");
    RuntimeUnlockObject(other);

    /* The bound list shows the query's rows once it has run. */
    report_bound_list(w, &query_name, &rows_name, db, &listQuery, 3);
    /* The report is closed before the Database is released, and Ready is traced last. */
    CloseHandle_(report);
    RuntimeUnlockObject(db);
    lineTrace(&ready_line);
}

/* These reference classes take table indexes 0 to 3. EngineWindow names index 0 (Window) as its
   superclass, and RowList names index 1 (Listbox). */
IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(query_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseQuery")));
IMAGE_CLASS(binder_ref, IMAGE_REFERENCE(IMAGE_STR("listBinder")));
IMAGE_CLASS(engine_window, IMAGE_DEFINED(112, IMAGE_STR("EngineWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_window_open, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(row_list, IMAGE_DEFINED(332, IMAGE_STR("RowList"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Change"), on_list_change, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define ENGINE_SETTINGS(X)                                                            \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Engine GUI")
IMAGE_SETTINGS_ITEM(settings, ENGINE_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, listbox_ref, query_ref, binder_ref, engine_window, row_list),
              IMAGE_ITEMS(&settings, &shop_item, &failing_item, &unknown_item));

void ImageMain(void) {
    /* The plug-in is installed before RuntimeInit receives the project, whose Database items name
       the engine it carries. */
    Win32InstallPlugins(engine_file);
    RuntimeInit(project);
    /* The returned window is released at once. main_window is filled in through the out pointer. */
    RuntimeUnlockObject(RuntimeCreateWindow(engine_main, &main_window));
    RuntimeRun();
}
