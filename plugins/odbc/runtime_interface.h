// What the ODBC data source plug-in uses of the runtime: the routines it asks
// the resolver for, and the records the engine and cursor operations
// exchange. The plug-in links nothing of the runtime; everything arrives
// through MORXPluginMain's resolver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern "C" {
struct StringValue;
struct RuntimeObject;

// {0-based column, new value text}, newest first: a cursor's pending changes.
struct ColumnChange {
    ColumnChange* next;
    int32_t column;
    StringValue* value;
};
}

namespace odbcsource {

struct Runtime {
    RuntimeObject* (*databaseFrom)(void* engine, void* const* operations) = nullptr;  // MORXdbDatabaseFromDBDatabase
    RuntimeObject* (*cursorFrom)(void* engine, void* const* operations) = nullptr;    // MORXdbCursorFromDBCursor
    void (*setError)(RuntimeObject* database, int32_t code, StringValue* message) = nullptr;
    StringValue* (*buildString)(const char* bytes, int32_t length) = nullptr;
    const char* (*cString)(StringValue* s) = nullptr;
    int32_t (*length)(StringValue* s) = nullptr;
    void (*unlockString)(StringValue* s) = nullptr;
    void (*registerEngine)(void* table) = nullptr;
    void (*registerCursor)(void* table) = nullptr;
    void (*registerDataSource)(const char* name, void* factory) = nullptr;
};

Runtime& runtime();

inline std::string text(StringValue* s) {
    if (!s) return {};
    return std::string(runtime().cString(s), size_t(runtime().length(s)));
}
inline StringValue* newString(std::string_view v) { return runtime().buildString(v.data(), int32_t(v.size())); }

// Type codes of the runtime's cursor values.
enum TypeCode : int32_t {
    kNull = 0, kSmallInt = 2, kInteger = 3, kVarChar = 5, kFloat = 6, kDouble = 7, kDate = 8, kTime = 9,
    kBoolean = 12, kLongVarChar = 15, kLongVarBinary = 16,
};

}  // namespace odbcsource
