// export and import: a table as CSV (RFC 4180) and back.
#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

namespace dbtool {

using namespace rt::db;

// Expects a database path, a table name and an output path, where "-" means stdout. Writes a
// header of column names, then one CRLF-ended line per row, with columns in columnsInOrder order.
int commandExport(Args args) {
    if (args.size() != 3) return kExitUsage;
    DatabaseEngine engine;
    if (!openExisting(engine, args[0])) return kExitFailed;
    const TableSchema* table = engine.currentTables().find(args[1]);
    if (!table) {
        std::fprintf(stderr, "error %d: Unknown table %s\n", int(kErrUnknownTable), args[1].c_str());
        return kExitFailed;
    }
    FILE* out = args[2] == "-" ? stdout : std::fopen(args[2].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "dbtool: %s cannot be written\n", args[2].c_str());
        return kExitFailed;
    }
    auto columns = columnsInOrder(*table);
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) line += (i ? "," : "") + csvField(columns[i].name, false);
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    long long rows = 0;
    bool read = forEachRow(engine, *table, columns, [&](const std::vector<Value>& row) {
        line.clear();
        // csvField gets each row's isNull flag along with the text, because import tells a NULL
        // (an unquoted empty field) from empty text (a quoted empty field).
        for (size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + csvField(unicodeText(row[i]), row[i].isNull());
        line += "\r\n";
        ++rows;
        // The callback returns whether the whole line was written, so a short write is handed back
        // to forEachRow. rows counts the row even when that write fell short.
        return std::fwrite(line.data(), 1, line.size(), out) == line.size();
    });
    // The file is closed, or stdout flushed, before either failure is checked, so it is released
    // on every path. A read failure is reported ahead of a write failure.
    bool written = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
    if (!read) return reportEngineError(engine, "table " + table->name);
    if (!written) {
        std::fprintf(stderr, "dbtool: %s could not be written whole\n", args[2].c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "%lld rows exported\n", rows);
    return kExitOk;
}

// Expects a database path, a table name and an input path ("-" means stdin). The first record
// names columns in any order, and each later record becomes one insert. The inserts are committed
// together at the end or rolled back at the first bad record.
int commandImport(Args args) {
    if (args.size() != 3) return kExitUsage;
    DatabaseEngine engine;
    if (!openExisting(engine, args[0])) return kExitFailed;
    const TableSchema* found = engine.currentTables().find(args[1]);
    if (!found) {
        std::fprintf(stderr, "error %d: Unknown table %s\n", int(kErrUnknownTable), args[1].c_str());
        return kExitFailed;
    }
    const TableSchema table = *found;
    FILE* in = args[2] == "-" ? stdin : std::fopen(args[2].c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "dbtool: %s cannot be opened\n", args[2].c_str());
        return kExitFailed;
    }
    // readCsvRecord advances this counter. A record is reported at the line after the one where
    // the previous record ended, which matters when quoted fields span lines.
    int line = 0;
    // Every failure path goes through here. It rolls back the rows inserted so far, closes a file
    // input and returns kExitFailed for the caller to return.
    auto bad = [&](int at, const std::string& why) {
        engine.rollback();
        if (in != stdin) std::fclose(in);
        std::fprintf(stderr, "%s:%d: %s\nnothing was imported\n", args[2].c_str(), at, why.c_str());
        return kExitFailed;
    };
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    std::string error;
    if (!readCsvRecord(in, fields, quoted, &line, &error) || !error.empty())
        return bad(1, error.empty() ? "no header line" : error);
    std::vector<const ColumnSchema*> columns;
    for (const auto& name : fields) {
        const ColumnSchema* c = table.column(name);
        if (!c) return bad(1, "table " + table.name + " has no column '" + name + "'");
        columns.push_back(c);
    }
    long long rows = 0;
    for (;;) {
        int start = line + 1;
        if (!readCsvRecord(in, fields, quoted, &line, &error)) break;
        if (!error.empty()) return bad(start, error);
        // A blank line at the very end is no record.
        if (fields.size() == 1 && fields[0].empty() && !quoted[0] && columns.size() > 1) continue;
        if (fields.size() != columns.size())
            return bad(start, std::to_string(fields.size()) + " fields where the header names " +
                                  std::to_string(columns.size()));
        std::vector<NamedValue> values;
        for (size_t i = 0; i < fields.size(); ++i) {
            const ColumnSchema& c = *columns[i];
            // An unquoted empty field is NULL and its column is left out of the insert. A quoted
            // "" is empty text.
            bool isNull = fields[i].empty() && !quoted[i];
            if (isNull) {
                if (!c.allowNull) return bad(start, "column " + c.name + " may not be empty (NOT NULL)");
                continue;
            }
            std::string problem = checkTextForType(fields[i], c.type);
            if (!problem.empty()) return bad(start, "column " + c.name + ": " + problem);
            std::string text = fields[i];
            // "1" or "true" in any case gives "true". Any other text that passed checkTextForType
            // gives "false", for example "0".
            if (c.type == kTypeBoolean) text = (text == "1" || foldedCompare(text, "true") == 0) ? "true" : "false";
            Value value;
            if (!valueFromText(engine, c, std::move(text), value, &problem)) return bad(start, problem);
            values.emplace_back(c.name, std::move(value));
        }
        // This catches NOT NULL columns that are missing from the header or left empty, before the
        // engine sees the row.
        for (const auto& c : table.columns) {
            bool given = false;
            for (const auto& v : values) given |= foldedCompare(v.first, c.name) == 0;
            if (!c.allowNull && !given) return bad(start, "column " + c.name + " may not be NULL");
        }
        // The last error is cleared first, so a code left by an earlier call is not taken as this
        // insert's failure.
        engine.clearLastError();
        if (!engine.insertValues(table.name, values) || engine.lastErrorCode())
            return bad(start, "error " + std::to_string(engine.lastErrorCode()) + ": " + engine.lastErrorMessage());
        ++rows;
    }
    if (in != stdin) std::fclose(in);
    if (!engine.commit()) return reportEngineError(engine, "commit");
    std::fprintf(stderr, "%lld rows imported\n", rows);
    return kExitOk;
}

}  // namespace dbtool
