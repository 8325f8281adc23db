// Values as the tool writes and reads them outside the engine: SQL literals
// that this engine (through `dbtool load`), SQLite and PostgreSQL all read
// back to the same value, CSV fields (RFC 4180), and the column type names
// those databases use.
#pragma once

#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/text_values.h"

namespace dbtool {

using rt::db::Value;

// How long varbinary values are spelled in SQL text: '\x0102' is PostgreSQL's
// bytea text (and what `load` reads back); X'0102' is SQLite's blob literal.
enum class BinaryLiteral { PostgresHex, SqliteBlob };

// The file's tables in the order they were created (the schema cache holds them newest first).
std::vector<const rt::db::TableSchema*> tablesInCreationOrder(rt::db::DatabaseEngine& engine);

// A table's columns in declaration (record column number) order.
std::vector<rt::db::ColumnSchema> columnsInOrder(const rt::db::TableSchema& table);

// Our type code as the portable type name of a dump ("double precision", "text", "bytea").
const char* portableTypeName(uint8_t type);
// Our own SQL spelling of a type ("double", "long varchar").
const char* engineTypeName(uint8_t type);
// A type name read from SQL text (any of the above, PostgreSQL's and SQLite's
// usual names); 0 when unknown.
uint8_t typeFromName(std::string name);

// A name as SQL text: plain names as they are, others in double quotes.
std::string sqlName(const std::string& name);
// The literal of a non-NULL value; doubles with 17 digits, so they read back to the same bits.
std::string sqlLiteral(const Value& v, BinaryLiteral binary);
// The text of a value in a CSV field or a result table; NULL is the empty text.
std::string plainText(const Value& v);
// A CSV field: quoted when it holds a separator, quote, line end, or is an empty text.
std::string csvField(const std::string& text, bool isNull);
// A JSON value.
std::string jsonValue(const Value& v);
std::string jsonString(const std::string& bytes);

// Reads one CSV record; false at the end of input. *line advances over the
// physical lines read; *error is set for an unterminated quoted field.
bool readCsvRecord(FILE* in, std::vector<std::string>& fields, std::vector<bool>& quoted, int* line,
                   std::string* error);

// Checks that text converts to the column's type without loss of meaning
// (the engine itself takes "abc" as 0); an empty text is a problem message.
std::string checkTextForType(const std::string& text, uint8_t type);

std::string hexBytes(const std::string& bytes);
bool unhex(const std::string& hex, std::string& out);

}  // namespace dbtool
