/* What a database query gives, written to "result.txt" by the database
 * images: a line "LABEL: v1|v2|..." a row, or "LABEL: nil" when the query
 * gives no cursor; and "LABEL: N" for a number. The image opens `report`. */
#pragma once

#include "image_io.h"

static HANDLE_ report;

static void say_int(const char* label, long long v) {
    out_text(report, label);
    out_text(report, ": ");
    out_int(report, v);
    out_text(report, "\n");
}

static void dump_cursor(void* cursor, const char* label) {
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

static void dump(void* db, StringValue* sql, const char* label) { dump_cursor(databaseSQLSelect(db, sql), label); }
