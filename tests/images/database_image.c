/* Uses a database as an application would: creates the file beside the
 * program, makes tables, inserts rows, edits one through a cursor, rolls a
 * change back, reopens the file and runs queries; every field value read
 * (through its StringValue) goes to "result.txt". */
#include "database_report.h"

/* This file is created here and reopened later through the same folder item, so the second open
   sees what the first session committed. */
IMAGE_STRING(fileName, "shop.db");
IMAGE_STRING(createItems, "create table items (id integer, name varchar(30), price double, added date, "
                          "stocked boolean, note varchar, primary key (id))");
IMAGE_STRING(createOrders, "create table orders (item integer, qty smallint)");
IMAGE_STRING(insert1, "insert into items (id, name, price, added, stocked) values (1, 'Lamp', 19.5, '2001-2-3', 'true')");
IMAGE_STRING(insert2, "insert into items (id, name, price, added, stocked, note) values (2, 'Desk', 120, '1999-12-31', 'false', 'it''s big')");
IMAGE_STRING(insert3, "insert into items (id, name, price, stocked) values (3, 'Chair', 45.25, 'true')");
/* This insert reuses id 1, which the primary key on items already holds, so it fails and
   report_error has an error to write. */
IMAGE_STRING(insertDup, "insert into items (id, name) values (1, 'Again')");
IMAGE_STRING(order1, "insert into orders (item, qty) values (1, 4)");
IMAGE_STRING(order2, "insert into orders (item, qty) values (3, 2)");
IMAGE_STRING(order3, "insert into orders (item, qty) values (1, 1)");
IMAGE_STRING(commit, "commit");
IMAGE_STRING(deleteAll, "delete from orders");
IMAGE_STRING(rollback, "rollback");
IMAGE_STRING(badSelect, "select name items");
IMAGE_STRING(selectAll, "select * from items");
IMAGE_STRING(selectJoin, "select i.name, o.qty from items i, orders o where o.item = i.id order by 2 desc");
IMAGE_STRING(selectGroup, "select item, count(*), sum(qty) from orders group by item");
/* The stored name is 'Chair', so this finds the row only if the engine compares text without
   regard to case. */
IMAGE_STRING(selectChair, "select id, name from items where name = 'CHAIR'");
IMAGE_STRING(selectNone, "select * from items where price > 1000");
/* The name is looked up in upper case while the column is declared as name, so the field lookup
   also depends on case being ignored. */
IMAGE_STRING(nameField, "NAME");
IMAGE_STRING(newName, "Armchair");

void ImageMain(void) {
    void *file, *db, *cursor, *field;
    StringValue* heading;
    report = out_open("result.txt");
    file = RuntimeGetFolderItem(&fileName);
    db = newMORXDatabase(file);
    /* Writes "created: 1" when the error getter reports no error after the file is created. */
    say_int("created", !databaseErrorGetter(db, 0));
    databaseSQLExecute(db, &createItems);
    databaseSQLExecute(db, &createOrders);
    databaseSQLExecute(db, &insert1);
    databaseSQLExecute(db, &insert2);
    databaseSQLExecute(db, &insert3);
    databaseSQLExecute(db, &insertDup);
    report_error(db);
    databaseSQLExecute(db, &order1);
    databaseSQLExecute(db, &order2);
    databaseSQLExecute(db, &order3);
    /* Commits the three items and three orders before the cursor edit, so the later rollback
       cannot undo them. */
    databaseSQLExecute(db, &commit);

    /* Edit one row through a cursor: Edit, set the StringValue, Update. */
    cursor = databaseSQLSelect(db, &selectChair);
    field = cursorGetFieldByName(cursor, &nameField);
    heading = cursorFieldNameGetter(field, 0);
    out_line(report, "field", StringToCString(heading));
    RuntimeUnlockString(heading);
    cursorEdit(cursor);
    cursorFieldStringValueSetter(field, 0, &newName);
    cursorUpdate(cursor);
    /* The field is released before its cursor is closed and unlocked. */
    RuntimeUnlockObject(field);
    cursorClose(cursor);
    RuntimeUnlockObject(cursor);
    databaseCommit(db);

    databaseSQLExecute(db, &deleteAll);
    /* Undoes the delete, so after reopening, orders still holds its three rows. */
    databaseSQLExecute(db, &rollback);
    /* The query has no FROM; if it yields no cursor, dump_rows writes only "bad: nil", and
       report_error then writes the code and message. */
    dump_rows(db, &badSelect, "bad");
    report_error(db);
    RuntimeUnlockObject(db);

    /* Reopened: everything committed is there. */
    db = openMORXDatabase(file);
    say_int("opened", !databaseErrorGetter(db, 0));
    dump_rows(db, &selectAll, "item");
    /* With orders intact, sorting by qty descending gives Lamp|4, Armchair|2, Lamp|1. */
    dump_rows(db, &selectJoin, "join");
    /* Item 1 gives 1|2|5 (two orders, 4 + 1) and item 3 gives 3|1|2. */
    dump_rows(db, &selectGroup, "group");
    /* No price is above 1000 (the highest is 120), so only the bof line is written. */
    dump_rows(db, &selectNone, "none");
    RuntimeUnlockObject(db);
    RuntimeUnlockObject(file);
    CloseHandle_(report);
}
