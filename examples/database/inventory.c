/* A small inventory kept in a database file beside the program: the image
 * creates the file, fills two tables, raises a price through a cursor, asks a
 * few questions and writes every answer to "trace.log" with lineTrace. */
#include "image.h"

/* Runs in a fixed order: both tables are created, the seven rows inserted and committed, then one
   row is changed through a cursor and committed again, and only then are the four reports traced,
   so every report sees the stored price. traceRows is the one reading path. It turns each row into
   a single string and unlocks every string and object it gets once used. The database is unlocked
   before the folder item it was opened on. */
IMAGE_STRING(fileName, "inventory.db");
IMAGE_STRING(separator, " | ");
IMAGE_STRING(createParts, "create table parts (id integer, name varchar, price double, primary key (id))");
IMAGE_STRING(createStock, "create table stock (part integer, shelf varchar, qty integer)");
IMAGE_STRING(part1, "insert into parts (id, name, price) values (1, 'bolt', 0.25)");
IMAGE_STRING(part2, "insert into parts (id, name, price) values (2, 'nut', 0.1)");
IMAGE_STRING(part3, "insert into parts (id, name, price) values (3, 'hinge', 3.5)");
IMAGE_STRING(stock1, "insert into stock (part, shelf, qty) values (1, 'A1', 500)");
IMAGE_STRING(stock2, "insert into stock (part, shelf, qty) values (2, 'A1', 800)");
IMAGE_STRING(stock3, "insert into stock (part, shelf, qty) values (1, 'B7', 120)");
IMAGE_STRING(stock4, "insert into stock (part, shelf, qty) values (3, 'C2', 40)");
IMAGE_STRING(commit, "commit");
IMAGE_STRING(hinge, "select id, price from parts where name = 'HINGE'");
IMAGE_STRING(priceField, "price");
IMAGE_STRING(newPrice, "3.75");
IMAGE_STRING(titleParts, "parts by price:");
IMAGE_STRING(byPrice, "select name, price from parts order by price desc");
IMAGE_STRING(titleShelves, "what is on each shelf:");
IMAGE_STRING(shelves, "select s.shelf, p.name, s.qty from stock s, parts p where s.part = p.id order by 1");
IMAGE_STRING(titleTotals, "units per part:");
IMAGE_STRING(totals, "select part, sum(qty), count(*) from stock group by part");
IMAGE_STRING(titleError, "a mistyped query reports:");
IMAGE_STRING(mistyped, "select name form parts");

/* One line per row: the fields' StringValues joined by " | ". */
static void traceRows(void* db, StringValue* title, StringValue* sql) {
    /* A select that yields no cursor, such as a malformed one, traces the database's error string
       under the title instead of rows. */
    void* cursor = databaseSQLSelect(db, sql);
    lineTrace(title);
    if (!cursor) {
        StringValue* message = databaseErrorStringGetter(db, 0);
        lineTrace(message);
        RuntimeUnlockString(message);
        return;
    }
    while (!cursorEOFGetter(cursor, 0)) {
        StringValue* line = 0;
        /* Fields are numbered from 1, and the line grows one field at a time. For a row of bolt
           and 0.25, the first pass makes "bolt" and the second makes "bolt | " and then "bolt |
           0.25". Each shorter string is unlocked once the longer one exists, so only the finished
           line is left to trace. */
        int i, n = cursorFieldCount(cursor, 0);
        for (i = 1; i <= n; ++i) {
            void* field = cursorGetFieldByIndex(cursor, i);
            StringValue* value = cursorFieldStringValueGetter(field, 0);
            StringValue* joined = i == 1 ? RuntimeAddString(0, value) : RuntimeAddString(line, &separator);
            if (i > 1) {
                StringValue* more = RuntimeAddString(joined, value);
                RuntimeUnlockString(joined);
                joined = more;
            }
            RuntimeUnlockString(line);
            line = joined;
            RuntimeUnlockString(value);
            RuntimeUnlockObject(field);
        }
        lineTrace(line);
        RuntimeUnlockString(line);
        /* Advancing after tracing is what ends the loop; without it the first row would be traced
           forever. */
        cursorMoveNext(cursor);
    }
    RuntimeUnlockObject(cursor);
}

void ImageMain(void) {
    void* file = RuntimeGetFolderItem(&fileName);
    void* db = newMORXDatabase(file);
    void *cursor, *field;
    databaseSQLExecute(db, &createParts);
    databaseSQLExecute(db, &createStock);
    databaseSQLExecute(db, &part1);
    databaseSQLExecute(db, &part2);
    databaseSQLExecute(db, &part3);
    databaseSQLExecute(db, &stock1);
    databaseSQLExecute(db, &stock2);
    databaseSQLExecute(db, &stock3);
    databaseSQLExecute(db, &stock4);
    databaseSQLExecute(db, &commit);

    /* The editing cycle: Edit, set a field's StringValue, Update. */
    cursor = databaseSQLSelect(db, &hinge);
    /* The field is fetched before Edit and unlocked only after Update, and the cursor is unlocked
       after its field. The commit follows so the new price is stored before any report reads it. */
    field = cursorGetFieldByName(cursor, &priceField);
    cursorEdit(cursor);
    cursorFieldStringValueSetter(field, 0, &newPrice);
    cursorUpdate(cursor);
    RuntimeUnlockObject(field);
    RuntimeUnlockObject(cursor);
    databaseCommit(db);

    traceRows(db, &titleParts, &byPrice);
    traceRows(db, &titleShelves, &shelves);
    traceRows(db, &titleTotals, &totals);
    traceRows(db, &titleError, &mistyped);
    RuntimeUnlockObject(db);
    RuntimeUnlockObject(file);
}
