/*
 * Turns engine values into outside text and back: SQL literals, CSV fields, JSON and type names
 * going out, and type names, CSV records and column text coming in. Every conversion between the
 * file's single-byte text and UTF-8 passes through UTF-16 with the Win32 code page calls, and pure
 * ASCII is handed through untouched. On the way in, checkTextForType judges text before
 * valueFromText builds the value, since the engine's own conversion accepts text that is not a
 * number.
 */
#include "dbtool/tool_values.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "database/server_engine.h"

namespace dbtool {

using namespace rt::db;

std::vector<const TableSchema*> tablesInCreationOrder(DatabaseEngine& engine) {
    std::vector<const TableSchema*> tables;
    // Inserting each entry at the front reverses the order all() yields, so the last table listed
    // comes first here.
    for (const auto& t : engine.currentTables().all()) tables.insert(tables.begin(), &t);
    return tables;
}

std::vector<ColumnSchema> columnsInOrder(const TableSchema& table) {
    std::vector<ColumnSchema> columns = table.columns;
    // std::sort is not stable, so two columns sharing an index come out in no fixed order.
    std::sort(columns.begin(), columns.end(),
              [](const ColumnSchema& a, const ColumnSchema& b) { return a.index < b.index; });
    return columns;
}

const char* portableTypeName(uint8_t type) {
    const char* name = serverTypeName(type);  // the names a mapped database's tables use
    return name ? name : "unknown";
}

const char* engineTypeName(uint8_t type) {
    switch (type) {
    case kTypeFloat: return "float";
    case kTypeDouble: return "double";
    case kTypeLongVarChar: return "long varchar";
    case kTypeLongVarBinary: return "long varbinary";
    default: return portableTypeName(type);
    }
}

uint8_t typeFromName(std::string name) {
    // Lowercased, then cut at the first '(' and stripped of trailing spaces: "VARCHAR (40)"
    // becomes "varchar (", then "varchar", which maps to kTypeVarChar. Leading spaces are not
    // stripped, so " int" finds no match and returns 0.
    for (auto& c : name) c = char(std::tolower(uint8_t(c)));
    // "varchar(40)", "character varying(10)": the length is not kept.
    if (size_t open = name.find('('); open != std::string::npos) name.erase(open);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    static const struct { const char* name; uint8_t type; } names[] = {
        {"smallint", kTypeSmallInt}, {"int2", kTypeSmallInt},
        {"integer", kTypeInteger}, {"int", kTypeInteger}, {"int4", kTypeInteger},
        {"varchar", kTypeVarChar}, {"char", kTypeVarChar}, {"character", kTypeVarChar},
        {"character varying", kTypeVarChar},
        {"real", kTypeFloat}, {"float", kTypeFloat}, {"float4", kTypeFloat},
        {"double precision", kTypeDouble}, {"double", kTypeDouble}, {"float8", kTypeDouble},
        {"date", kTypeDate}, {"time", kTypeTime}, {"boolean", kTypeBoolean}, {"bool", kTypeBoolean},
        {"text", kTypeLongVarChar}, {"long varchar", kTypeLongVarChar},
        {"bytea", kTypeLongVarBinary}, {"blob", kTypeLongVarBinary}, {"long varbinary", kTypeLongVarBinary},
    };
    for (const auto& n : names)
        if (name == n.name) return n.type;
    return 0;
}

std::string sqlName(const std::string& name) {
    // A name stays bare only when it is non-empty, starts with something other than a digit, holds
    // nothing but ASCII letters, digits and '_', and matches no reserved word under foldedCompare.
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) plain = false;
    // Words the other databases reserve that make good column names here.
    static const char* reserved[] = {"order", "group", "select", "from", "where", "table", "user", "check",
                                     "default", "primary", "key", "references", "end", "time", "date", "to",
                                     "desc", "asc", "index", "values", "limit", "offset", "column", "when"};
    for (const char* r : reserved)
        if (foldedCompare(name, r) == 0) plain = false;
    if (plain) return name;
    std::string out = "\"";
    for (char c : name) {
        // Inner double quotes are doubled, so my"col becomes "my""col". An empty name comes out as
        // "".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {
std::string quoted(const std::string& bytes) {
    std::string out = "'";
    for (char c : bytes) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string realText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buffer[40];
    // Seventeen significant digits are enough for any double to read back to the same bits. The
    // 40-byte buffer holds the longest %.17g output, which is about 24 characters.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
}  // namespace

std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // The high nibble comes first, in lowercase: byte 0xA5 becomes "a5".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool unhex(const std::string& hex, std::string& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Odd lengths are refused before out is touched. On a bad digit, out keeps the bytes decoded
    // before it.
    if (hex.size() % 2) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi << 4 | lo);
    }
    return true;
}

namespace {
// Dates as YYYY-MM-DD and times as HH:MM:SS, the forms every SQL engine reads.
std::string isoDateOrTime(const Value& v) {
    char buffer[40];
    const char* form = v.type == kTypeDate ? "%04u-%02u-%02u" : "%02u:%02u:%02u";
    // Parts are taken in order as year, month, day or as hour, minute, second: time parts {9,5,0}
    // print as "09:05:00".
    std::snprintf(buffer, sizeof buffer, form, v.parts[0], v.parts[1], v.parts[2]);
    return buffer;
}
}  // namespace

std::string sqlLiteral(const Value& v, BinaryLiteral binary) {
    const bool sqlite = binary == BinaryLiteral::SqliteBlob;
    switch (v.type) {
    case kTypeSmallInt: case kTypeInteger: return std::to_string(v.integer);
    // Quoted: PostgreSQL and SQLite both convert number text by the column's type,
    // and our own SQL has no exponent form in bare numbers.
    case kTypeFloat: case kTypeDouble:
        // 9e999 overflows to an infinity when SQLite reads it, because SQLite has no literal
        // spelling of infinity.
        if (sqlite && std::isinf(v.real)) return v.real > 0 ? "9e999" : "-9e999";
        if (sqlite && std::isnan(v.real)) return "NULL";
        // In the PostgreSQL form, a NaN or infinity is the quoted text 'NaN', 'Infinity' or
        // '-Infinity', which PostgreSQL casts for float columns.
        return "'" + realText(v.real) + "'";
    case kTypeDate: case kTypeTime: return "'" + isoDateOrTime(v) + "'";
    case kTypeBoolean: return v.integer ? "TRUE" : "FALSE";
    case kTypeLongVarBinary: case kTypeBinary:
        return sqlite ? "X'" + hexBytes(v.text) + "'" : "'\\x" + hexBytes(v.text) + "'";
    // Every other type, including texts, is converted to UTF-8 and single-quoted with inner quotes
    // doubled.
    default: return quoted(fileTextToUtf8(v.text));
    }
}

std::string plainText(const Value& v) {
    switch (v.type) {
    case kTypeNull: return "";
    case kTypeFloat: case kTypeDouble: return realText(v.real);
    case kTypeDate: case kTypeTime: return isoDateOrTime(v);
    default: return valueText(v);
    }
}

std::string unicodeText(const Value& v) {
    // Only the two text types pass through the code page conversion. Other values are ASCII as
    // plainText spells them.
    if (v.type == kTypeVarChar || v.type == kTypeLongVarChar) return fileTextToUtf8(v.text);
    return plainText(v);
}

namespace {
bool isAscii(const std::string& text) {
    for (char c : text)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

std::wstring wideOf(const std::string& text, UINT codePage, DWORD flags) {
    // The first call only measures the output. A failed conversion, which includes invalid input
    // under MB_ERR_INVALID_CHARS, returns an empty string.
    int n = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), wide.data(), n);
    return wide;
}
}  // namespace

std::wstring fileTextToWide(const std::string& text) {
    // ASCII bytes widen one to one, which is the same result the code page conversion would give,
    // so it is skipped.
    if (isAscii(text)) return std::wstring(text.begin(), text.end());
    return wideOf(text, CP_ACP, 0);
}

std::string fileTextToUtf8(const std::string& text) {
    if (isAscii(text)) return text;
    std::wstring wide = wideOf(text, CP_ACP, 0);
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    // If the conversion fails, n is not positive and the result is an empty string rather than an
    // error.
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

bool utf8ToFileText(const std::string& utf8, std::string& text) {
    if (isAscii(utf8)) {
        text = utf8;
        return true;
    }
    // The input holds a byte of 0x80 or above, so an empty result here can only mean the bytes are
    // not valid UTF-8.
    std::wstring wide = wideOf(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty()) {
        text = utf8;  // not UTF-8: the file's own bytes
        return true;
    }
    BOOL lost = FALSE;
    // WC_NO_BEST_FIT_CHARS together with the lost flag turns any character without an exact byte
    // into a failure instead of a look-alike substitute.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    text.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), text.data(), n, nullptr, nullptr);
    return true;
}

bool valueFromText(DatabaseEngine& engine, const ColumnSchema& column, std::string text, Value& out,
                   std::string* problem) {
    out = Value();
    out.type = column.type;
    switch (column.type) {
    // strtod's result is used as it is: text that is not a number gives 0. The checking belongs to
    // checkTextForType.
    case kTypeFloat: case kTypeDouble: out.real = std::strtod(text.c_str(), nullptr); return true;
    case kTypeLongVarBinary: out.text = std::move(text); return true;
    case kTypeVarChar: case kTypeLongVarChar:
        // On failure, *problem is written without a null check, so callers must pass a real
        // string.
        if (!utf8ToFileText(text, out.text)) {
            *problem = "column " + column.name + ": a character the system's code page (" + std::to_string(GetACP()) +
                       ") cannot hold";
            return false;
        }
        return true;
    default:
        // Clearing first means the code and message reported below come from this convert call
        // alone.
        engine.clearLastError();
        if (engine.tables().convert(column, text, out)) return true;
        *problem = "column " + column.name + ": error " + std::to_string(engine.lastErrorCode()) + ": " +
                   engine.lastErrorMessage();
        return false;
    }
}

std::string csvField(const std::string& text, bool isNull) {
    if (isNull) return "";
    // Quoting an empty text keeps it apart from NULL, which is written as an empty field with no
    // quotes. Leading and trailing spaces are quoted so that readers which trim spaces keep them.
    bool quote = text.empty() || text.find_first_of(",\"\r\n") != std::string::npos || text.front() == ' ' ||
                 text.back() == ' ';
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonValue(const Value& v) {
    switch (v.type) {
    case kTypeNull: return "null";
    case kTypeSmallInt: case kTypeInteger: return std::to_string(v.integer);
    case kTypeBoolean: return v.integer ? "true" : "false";
    case kTypeFloat: case kTypeDouble:
        // JSON has no numbers for NaN or the infinities, so they are written as strings.
        if (std::isnan(v.real) || std::isinf(v.real)) return jsonString(realText(v.real));
        return realText(v.real);
    case kTypeLongVarBinary: case kTypeBinary: return jsonString(hexBytes(v.text));
    default: return jsonString(unicodeText(v));
    }
}

bool readCsvRecord(FILE* in, std::vector<std::string>& fields, std::vector<bool>& quoted, int* line,
                   std::string* error) {
    fields.clear();
    quoted.clear();
    int c = std::fgetc(in);
    // Only end of input before a record's first character returns false. Every error returns true
    // with *error set and fields holding what was read so far.
    if (c == EOF) return false;
    // The count goes up once per record, and once more for each newline inside quotes.
    ++*line;
    std::string field;
    bool inQuotes = false, wasQuoted = false;
    for (;; c = std::fgetc(in)) {
        if (inQuotes) {
            if (c == EOF) {
                *error = "a quoted field is not closed";
                return true;
            }
            if (c == '"') {
                int after = std::fgetc(in);
                // A doubled quote inside quotes is one literal quote. Any other character after a
                // quote closes the field and is then handled by the code below.
                if (after == '"') {
                    field += '"';
                    continue;
                }
                inQuotes = false;
                c = after;
            } else {
                if (c == '\n') ++*line;
                field += char(c);
                continue;
            }
        }
        // A quote opens quoting only at the very start of a field. In the middle of unquoted text
        // it is kept as an ordinary character.
        if (c == '"' && field.empty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
            continue;
        }
        if (c == ',' || c == '\n' || c == '\r' || c == EOF) {
            fields.push_back(field);
            // Passing back whether each field was quoted lets the caller tell "" apart from an
            // empty unquoted field.
            quoted.push_back(wasQuoted);
            field.clear();
            wasQuoted = false;
            if (c == ',') continue;
            if (c == '\r') {
                int after = std::fgetc(in);
                // CRLF is taken as a single line end, and a lone CR also ends the record. The
                // character after a lone CR is pushed back for the next read.
                if (after != '\n' && after != EOF) std::ungetc(after, in);
            }
            return true;
        }
        if (wasQuoted) {
            *error = "text after a quoted field";
            // Skip to the end of the line so that reading can report it once.
            while (c != '\n' && c != EOF) c = std::fgetc(in);
            return true;
        }
        field += char(c);
    }
}

std::string checkTextForType(const std::string& text, uint8_t type) {
    switch (type) {
    case kTypeSmallInt: case kTypeInteger: {
        errno = 0;
        char* end = nullptr;
        // Leading whitespace is accepted by strtoll. The end check rejects any trailing text, and
        // errno catches values beyond long long.
        long long v = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end || errno) return "'" + text + "' is not a whole number";
        long long lo = type == kTypeSmallInt ? -32768 : INT32_MIN, hi = type == kTypeSmallInt ? 32767 : INT32_MAX;
        if (v < lo || v > hi) return "'" + text + "' is out of range";
        return {};
    }
    case kTypeFloat: case kTypeDouble: {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        // Anything strtod consumes whole passes this check, including "inf", "nan" and hexadecimal
        // forms.
        if (text.empty() || *end) return "'" + text + "' is not a number";
        return {};
    }
    case kTypeBoolean: {
        if (foldedCompare(text, "true") == 0 || foldedCompare(text, "false") == 0 || text == "1" || text == "0")
            return {};
        return "'" + text + "' is not true or false";
    }
    case kTypeDate: case kTypeTime: {
        int parts[3];
        char sep = type == kTypeDate ? '-' : ':';
        bool ok = splitParts(text, sep, type == kTypeDate ? 3 : 2, 3, parts);
        // Only digits and the separator are allowed, so signs, spaces and a wrong separator are
        // all rejected, whatever splitParts accepts.
        for (char c : text)
            if (!(c >= '0' && c <= '9') && c != sep) ok = false;
        if (!ok) return "'" + text + "' is not a " + (type == kTypeDate ? "date (YYYY-MM-DD)" : "time (HH:MM:SS)");
        return {};
    }
    // Texts and long values accept any text.
    default: return {};
    }
}

}  // namespace dbtool
