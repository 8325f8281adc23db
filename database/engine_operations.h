// The engine and cursor operation tables through which every database engine
// (the built-in one and those that plug-ins register) is reached, and the C
// records the operations exchange. A table is an array of pointer-sized words;
// a zero word means the operation is not supplied. All routines use the C
// calling convention; strings are string values, a returned string or object
// carries a new reference, arguments are borrowed.
#pragma once

#include <cstdint>

#include "object/object.h"
#include "object/string_value.h"

extern "C" {

// A column definition of CREATE TABLE and ALTER TABLE ADD.
struct DBColumnDefinition {
    DBColumnDefinition* next;
    StringValue* name;
    int32_t type;       // type code
    int32_t allowNull;  // 1 unless NOT NULL was given
};

// {column name, value text}: a record's entries and INSERT values.
struct DBNamedValue {
    DBNamedValue* next;
    StringValue* name;
    StringValue* value;
};

// A requested column of the open-table-cursor operation ("*" for all).
struct DBColumnName {
    DBColumnName* next;
    StringValue* name;
};

// {0-based column, new value text}: a cursor's pending changes, newest first.
struct DBColumnChange {
    DBColumnChange* next;
    int32_t column;
    StringValue* value;
};

// {name text, identity text, new value}: the update-fields operation.
struct DBFieldChange {
    DBFieldChange* next;
    StringValue* name;
    StringValue* identity;
    StringValue* value;
};

// A WHERE node: a comparison or, for operators 64 ("and") and 65 ("or"), a
// connective of left and right.
struct DBCondition {
    int32_t op;
    StringValue* leftColumn;
    StringValue* leftQualifier;
    StringValue* leftResolved;
    int32_t rightIsColumn;
    StringValue* right;
    StringValue* rightQualifier;
    DBCondition* left;
    DBCondition* rightSide;
};

typedef void (*DBCloseDatabase)(void* db);
typedef ObjectInstance* (*DBTableSchema)(void* db);
typedef ObjectInstance* (*DBFieldSchema)(void* db, StringValue* table);
typedef ObjectInstance* (*DBSelect)(void* db, StringValue* sql);
typedef void (*DBExecute)(void* db, StringValue* sql);
typedef void (*DBCreateTable)(void* db, StringValue* name, DBColumnDefinition* columns, const uint8_t* primaryKey,
                              int32_t keyCount);
typedef void (*DBInsertRecord)(void* db, StringValue* table, DBNamedValue* values);
typedef ObjectInstance* (*DBOpenTableCursor)(void* db, StringValue* table, DBColumnName* columns,
                                             DBCondition* condition);
typedef void (*DBUpdateFields)(void* db, DBFieldChange* changes);
typedef void (*DBAddColumn)(void* db, StringValue* table, DBColumnDefinition* column);
typedef int32_t (*DBLastErrorCode)(void* db);
typedef StringValue* (*DBLastErrorMessage)(void* db);
typedef void (*DBCommit)(void* db);
typedef void (*DBRollback)(void* db);
typedef StringValue* (*DBProperty)(void* db, StringValue* name);

typedef void (*DBCursorClose)(void* cursor);
typedef int32_t (*DBCursorColumnCount)(void* cursor);
typedef StringValue* (*DBCursorColumnName)(void* cursor, int32_t column);
// *bytes points at the native value (valid until release value), *type is its
// type code (0 for NULL), *length its byte count.
typedef void (*DBCursorColumnValue)(void* cursor, int32_t column, const void** bytes, int32_t* type,
                                    int32_t* length);
typedef void (*DBCursorReleaseValue)(void* cursor);
typedef int32_t (*DBCursorNext)(void* cursor);
typedef void (*DBCursorDeleteRow)(void* cursor);
typedef int32_t (*DBCursorColumnIdentity)(void* cursor, int32_t column, StringValue** name, StringValue** identity);
typedef void (*DBCursorUpdateRow)(void* cursor, DBColumnChange* changes);

}  // extern "C"

namespace rt::db {

constexpr uint32_t kOperationTableFormat = 4;

enum EngineWord {
    kEngFormat = 0, kEngRuntimeWord = 1, kEngClose = 2, kEngTableSchema = 3, kEngFieldSchema = 4,
    kEngSelect = 5, kEngExecute = 6, kEngCreateTable = 7, kEngInsertRecord = 8, kEngOpenTableCursor = 9,
    kEngUpdateFields = 10, kEngAddColumn = 11, kEngUnused12 = 12, kEngLastErrorCode = 13,
    kEngLastErrorMessage = 14, kEngCommit = 15, kEngRollback = 16, kEngProperty = 17,
    kEngineWords = 18,
};

enum CursorWord {
    kCurFormat = 0, kCurRuntimeWord = 1, kCurClose = 2, kCurColumnCount = 3, kCurColumnName = 4,
    kCurUnused5 = 5, kCurColumnValue = 6, kCurReleaseValue = 7, kCurNext = 8, kCurDeleteRow = 9,
    kCurUnused10 = 10, kCurColumnIdentity = 11, kCurUpdateRow = 12,
    kCursorWords = 13,
};

using OperationTable = void* const*;

// The operation at a word, or null when the table does not supply it.
template <typename F>
F operation(OperationTable table, int word) {
    return table ? reinterpret_cast<F>(table[word]) : nullptr;
}

}  // namespace rt::db
