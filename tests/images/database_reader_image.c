/* Uses a database file that already exists, as an application whose data was
 * moved does: opens "shop.db" beside the program, reads it, raises a price
 * through a cursor, deletes and adds rows, tries a duplicate key, rolls one
 * change back and reads again; every value read goes to "result.txt". */
#include "database_report.h"

IMAGE_STRING(fileName, "shop.db");
IMAGE_STRING(selectAll, "select * from items");
IMAGE_STRING(selectJoin, "select i.name, o.qty from items i, orders o where o.item = i.id order by 2 desc");
IMAGE_STRING(selectGroup, "select item, count(*), sum(qty), avg(qty) from orders group by item");
IMAGE_STRING(selectCheap, "select name, price, added from items where price < 50 and added > '2000-1-1' or name like 'D%'");
IMAGE_STRING(selectLamp, "select id, price from items where name = 'lamp'");
IMAGE_STRING(priceField, "Price");
IMAGE_STRING(newPrice, "21.75");
IMAGE_STRING(deleteSmall, "delete from orders where qty < 2");
IMAGE_STRING(insertItem, "insert into items (id, name, price, added, stocked) values (4, 'Shelf', 60, '2010-5-6', 'false')");
IMAGE_STRING(insertDup, "insert into items (id, name) values (2, 'Again')");
IMAGE_STRING(updateNote, "update items set note = 'moved' where stocked = 'true' or id >= 3");
IMAGE_STRING(rollback, "rollback");
IMAGE_STRING(missing, "select * from nothing");

void ImageMain(void) {
    void *file, *db, *cursor, *field;
    report = out_open("result.txt");
    file = RuntimeGetFolderItem(&fileName);
    db = openMORXDatabase(file);
    say_int("opened", !databaseErrorGetter(db, 0));
    dump_rows(db, &selectAll, "item");
    dump_rows(db, &selectJoin, "join");
    dump_rows(db, &selectGroup, "group");
    dump_rows(db, &selectCheap, "cheap");

    cursor = databaseSQLSelect(db, &selectLamp);
    field = cursorGetFieldByName(cursor, &priceField);
    cursorEdit(cursor);
    cursorFieldStringValueSetter(field, 0, &newPrice);
    cursorUpdate(cursor);
    RuntimeUnlockObject(field);
    RuntimeUnlockObject(cursor);
    databaseSQLExecute(db, &deleteSmall);
    databaseSQLExecute(db, &insertItem);
    databaseSQLExecute(db, &insertDup);
    report_error(db);
    databaseCommit(db);
    databaseSQLExecute(db, &updateNote);
    databaseSQLExecute(db, &rollback);
    dump_rows(db, &missing, "missing");
    report_error(db);
    RuntimeUnlockObject(db);

    db = openMORXDatabase(file);
    dump_rows(db, &selectAll, "item");
    dump_rows(db, &selectJoin, "join");
    dump_rows(db, &selectGroup, "group");
    RuntimeUnlockObject(db);
    RuntimeUnlockObject(file);
    CloseHandle_(report);
}
