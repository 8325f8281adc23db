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
// The literal of a non-NULL value; doubles with 17 digits, so they read back to
// the same bits; texts in UTF-8. SQLite's spelling has blobs as X'...' and the
// infinities as numbers too large for a double (it has no NaN: that is NULL).
std::string sqlLiteral(const Value& v, BinaryLiteral binary);
// The text of a value in a CSV field or a result table; NULL is the empty text.
// Texts are the file's bytes: in the single-byte code page of the system.
std::string plainText(const Value& v);
// The same, with texts in UTF-8: what the tool writes for other programs.
std::string unicodeText(const Value& v);

// Text of the file (the system's single-byte code page) as UTF-8, and back.
// Back fails for a character that code page has no byte for; bytes that are
// not UTF-8 at all are taken as they are (dumps written by older versions).
std::string fileTextToUtf8(const std::string& text);
bool utf8ToFileText(const std::string& utf8, std::string& text);
// Text of the file as UTF-16, for ODBC drivers to convert to their own encoding.
std::wstring fileTextToWide(const std::string& text);

// The value of a column's type that a text from outside reads as: doubles by
// strtod (the engine's number text has no NaN or Infinity), texts from UTF-8,
// long values keeping their bytes for the engine to store. False with
// *problem set when the text cannot be held.
bool valueFromText(rt::db::DatabaseEngine& engine, const rt::db::ColumnSchema& column, std::string text, Value& out,
                   std::string* problem);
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
