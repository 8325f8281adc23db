/* What a test image read from a database, written to its report file: every
 * row of a query through the fields' StringValue, and the Database's error. */
#ifndef TEST_DATABASE_REPORT_H
#define TEST_DATABASE_REPORT_H

#include "image_io.h"

static HANDLE_ report;

static void sayInt(const char* label, long long v) {
    out_text(report, label);
    out_text(report, ": ");
    out_int(report, v);
    out_text(report, "\n");
}

/* Every row as "label: v1|v2|..." through the fields' StringValue. */
static void dump(void* db, StringValue* sql, const char* label) {
    void* cursor = databaseSQLSelect(db, sql);
    if (!cursor) {
        out_line(report, label, "nil");
        return;
    }
    sayInt("bof", cursorBOFGetter(cursor, 0));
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

static void sayError(void* db) {
    StringValue* m = databaseErrorStringGetter(db, 0);
    sayInt("error", databaseErrorCodeGetter(db, 0));
    out_line(report, "message", m ? StringToCString(m) : "");
    RuntimeUnlockString(m);
}

#endif
