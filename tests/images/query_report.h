/* What a database query gives, written to "result.txt" by the database
 * images (database_report.h): a line "LABEL: v1|v2|..." a row, or
 * "LABEL: nil" when the query gives no cursor. Also a list box bound to a
 * DatabaseQuery: the rows it shows once the query has run, and its Change
 * event traced. */
#pragma once

#include "database_report.h"

void Query_AddReceiver(void* query, void* receiver) IMAGE_DEFERRED("M", "DatabaseQuery", "addListDataNotificationReceiver");

static void dump(void* db, StringValue* sql, const char* label) { dump_cursor(databaseSQLSelect(db, sql), label); }

/* Binds the window's list to its query, runs SQL on db through the query and
 * writes "list rows: N", then "list: c1|c2|..." for each row the list shows. */
static void report_bound_list(void* window, StringValue* query_name, StringValue* list_name, void* db,
                              StringValue* sql, int columns) {
    void* query = RuntimeControlFetch(window, query_name);
    void* list = RuntimeControlFetch(window, list_name);
    int row, column, count;
    objSetter(query, 24, db);
    stringSetter(query, 28, sql);
    Query_AddReceiver(query, list);
    databaseQueryRunQuery(query);
    count = listCountGetter(list, 0);
    say_int("list rows", count);
    for (row = 0; row < count; ++row) {
        out_text(report, "list: ");
        for (column = 0; column < columns; ++column) {
            StringValue* cell = listGetCell(list, row, column);
            if (column) out_text(report, "|");
            out_text(report, cell ? StringToCString(cell) : "");
            RuntimeUnlockString(cell);
        }
        out_text(report, "\n");
    }
    RuntimeUnlockObject(query);
    RuntimeUnlockObject(list);
}

/* The list's Change event: a line "Change", then the selected row's text. */
static void on_list_change(void* list) {
    StringValue* text;
    lineTrace(IMAGE_TEXT("Change"));
    text = listTextGetter(list, 0);
    lineTrace(text);
    RuntimeUnlockString(text);
}
