/* What a test image read from a database, written to its report file (the
 * image opens `report`): "LABEL: N" for a number, a line "LABEL: v1|v2|..."
 * for each row of a cursor through the fields' StringValue ("LABEL: nil"
 * without a cursor), and the Database's error code and message. */
#ifndef TEST_DATABASE_REPORT_H
#define TEST_DATABASE_REPORT_H

#include "image_io.h"

static HANDLE_ report;

static inline void say_int(const char* label, long long v) {
    out_text(report, label);
    out_text(report, ": ");
    out_int(report, v);
    out_text(report, "\n");
}

static inline void dump_cursor(void* cursor, const char* label) {
    if (!cursor) {
        out_line(report, label, "nil");
        return;
    }
    while (!cursorEOFGetter(cursor, 0)) {
        int i, n = cursorFieldCount(cursor, 0);
        out_text(report, label);
        out_text(report, ": ");
        for (i = 1; i <= n; ++i) {
            void* field = cursorGetFieldByIndex(cursor, i);
            StringValue* v = cursorFieldStringValueGetter(field, 0);
            if (i > 1) out_text(report, "|");
            out_text(report, v ? StringToCString(v) : "");
            RuntimeUnlockString(v);
            RuntimeUnlockObject(field);
        }
        out_text(report, "\n");
        cursorMoveNext(cursor);
    }
    RuntimeUnlockObject(cursor);
}

/* "bof: N" for a query that gives a cursor, then its rows. */
static inline void dump_rows(void* db, StringValue* sql, const char* label) {
    void* cursor = databaseSQLSelect(db, sql);
    if (cursor) say_int("bof", cursorBOFGetter(cursor, 0));
    dump_cursor(cursor, label);
}

static inline void report_error(void* db) {
    StringValue* m = databaseErrorStringGetter(db, 0);
    say_int("error", databaseErrorCodeGetter(db, 0));
    out_line(report, "message", m ? StringToCString(m) : "");
    RuntimeUnlockString(m);
}

#endif
