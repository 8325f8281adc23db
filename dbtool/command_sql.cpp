// sql: one statement, or an interactive shell.
#include <io.h>

#include <algorithm>
#include <cstring>

#include "database/sql_parser.h"
#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

namespace dbtool {

using namespace rt::db;

namespace {

// Output formats of a SELECT; the shell's `.mode` switches between them.
enum class Mode { Table, Csv, Json };

// Skips blanks and opening parentheses, then compares the next six characters case-folded, so
// "(SELECT" counts as a SELECT. Anything else, "with ..." included, goes through `execute` and a
// commit.
bool isSelect(const std::string& sql) {
    size_t i = sql.find_first_not_of(" \t\r\n(");
    return i != std::string::npos && sql.size() - i >= 6 && foldedCompare(sql.substr(i, 6), "select") == 0;
}

// CSV and JSON stream each row as the cursor yields it. The table format buffers every row first.
void printRows(RowCursor& cursor, Mode mode, FILE* out) {
    int n = cursor.columnCount();
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(cursor.columnName(i));
    Value v;
    if (mode == Mode::Csv) {
        // Header names go through `csvField` with the NULL flag false, so a header is never
        // written as a NULL field.
        for (int i = 0; i < n; ++i) std::fprintf(out, "%s%s", i ? "," : "", csvField(names[i], false).c_str());
        std::fputs("\r\n", out);
        while (cursor.next()) {
            for (int i = 0; i < n; ++i) {
                cursor.columnValue(i, v);
                // The NULL flag lets `csvField` tell NULL apart from an empty text.
                std::fprintf(out, "%s%s", i ? "," : "", csvField(unicodeText(v), v.isNull()).c_str());
            }
            std::fputs("\r\n", out);
        }
        return;
    }
    if (mode == Mode::Json) {
        std::fputs("[", out);
        bool first = true;
        while (cursor.next()) {
            // `first` puts a comma before every object but the first; with no rows the output is
            // just "[]".
            std::fputs(first ? "\n  {" : ",\n  {", out);
            first = false;
            for (int i = 0; i < n; ++i) {
                cursor.columnValue(i, v);
                std::fprintf(out, "%s%s: %s", i ? ", " : "", jsonString(names[i]).c_str(), jsonValue(v).c_str());
            }
            std::fputs("}", out);
        }
        std::fputs(first ? "]\n" : "\n]\n", out);
        return;
    }
    // A table: every row is read first so that the columns can be aligned.
    std::vector<std::vector<std::string>> rows;
    // Each column is as wide as its header or its widest cell, but a cell counts as at most 60
    // characters. With header "id", a cell "7" and a 100-character cell, the width is 60: the long
    // cell is still printed whole and runs past the column, while shorter cells are padded.
    std::vector<size_t> width(n);
    for (int i = 0; i < n; ++i) width[i] = names[i].size();
    while (cursor.next()) {
        rows.emplace_back();
        for (int i = 0; i < n; ++i) {
            cursor.columnValue(i, v);
            rows.back().push_back(v.isNull() ? "NULL" : unicodeText(v));
            width[i] = std::max(width[i], std::min<size_t>(rows.back().back().size(), 60));
        }
    }
    auto line = [&](const std::vector<std::string>& cells) {
        for (int i = 0; i < n; ++i)
            std::fprintf(out, "%s%-*s", i ? " | " : "", int(width[i]), cells[i].c_str());
        std::fputs("\n", out);
    };
    line(names);
    // The separator joins with "-+-", which is as wide as the " | " between cells, so the dashes
    // line up under the header.
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s%s", i ? "-+-" : "", std::string(width[i], '-').c_str());
    std::fputs("\n", out);
    for (const auto& r : rows) line(r);
}

// Runs one statement; a change is committed. Prints errors; false on failure.
bool run(DatabaseEngine& engine, const std::string& sql, Mode mode) {
    // Cleared so that `lastErrorCode` afterwards reflects only this statement.
    engine.clearLastError();
    if (isSelect(sql)) {
        SqlError error;
        auto cursor = engine.select(sql, &error);
        if (!cursor) {
            if (error.code) std::fprintf(stderr, "error %d: %s\n", error.code, error.message.c_str());
            else reportEngineError(engine);
            return false;
        }
        printRows(*cursor, mode, stdout);
        // The cursor is released before the engine's error is read. An error met while stepping
        // rows shows only there, so output already printed can still end in failure.
        cursor.reset();
        if (engine.lastErrorCode()) return reportEngineError(engine), false;
        return true;
    }
    // `execute` reports statement errors in its result. An engine error set during an otherwise
    // accepted change rolls the change back instead of committing it.
    SqlError error = engine.execute(sql);
    if (error.code) {
        std::fprintf(stderr, "error %d: %s\n", error.code, error.message.c_str());
        return false;
    }
    if (engine.lastErrorCode()) {
        reportEngineError(engine);
        engine.rollback();
        return false;
    }
    // Each successful change is committed at once, so statements never share a transaction.
    if (!engine.commit()) return reportEngineError(engine), false;
    return true;
}

// An empty `only` prints every table; otherwise the name is matched case-folded. Key columns are
// printed in `keyColumns` order through `columnByIndex`.
void printSchema(DatabaseEngine& engine, const std::string& only) {
    for (const auto& t : engine.currentTables().all()) {
        if (!only.empty() && foldedCompare(only, t.name) != 0) continue;
        std::printf("CREATE TABLE %s (", t.name.c_str());
        bool first = true;
        for (const auto& c : columnsInOrder(t)) {
            std::printf("%s%s %s%s", first ? "" : ", ", c.name.c_str(), engineTypeName(c.type),
                        c.allowNull ? "" : " NOT NULL");
            first = false;
        }
        if (!t.keyColumns.empty()) {
            std::printf(", PRIMARY KEY (");
            for (size_t k = 0; k < t.keyColumns.size(); ++k)
                std::printf("%s%s", k ? ", " : "", t.columnByIndex(t.keyColumns[k])->name.c_str());
            std::printf(")");
        }
        std::printf(");\n");
    }
}

int shell(DatabaseEngine& engine, Mode mode) {
    // Whether stdin is a terminal decides both the prompts and the exit code: an interactive
    // session always ends with 0.
    bool terminal = _isatty(_fileno(stdin));
    std::string pending;
    char buffer[65536];
    bool failed = false;
    if (terminal) std::printf("Enter statements ended by ';', or .help\n");
    for (;;) {
        if (terminal) {
            std::printf(pending.empty() ? "dbtool> " : "   ...> ");
            std::fflush(stdout);
        }
        if (!std::fgets(buffer, sizeof buffer, stdin)) break;
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Dot commands are recognised only at the start of a line when no statement is pending.
        // Inside a multi-line statement, a line starting with '.' is SQL.
        if (pending.empty() && !line.empty() && line[0] == '.') {
            char word[32] = {}, argument[256] = {};
            // `sscanf` takes at most two words, bounded to the buffers. A missing argument leaves
            // `argument` empty, so a bare `.schema` prints every table.
            std::sscanf(line.c_str(), "%31s %255s", word, argument);
            if (!std::strcmp(word, ".quit") || !std::strcmp(word, ".exit")) break;
            if (!std::strcmp(word, ".tables")) {
                std::vector<std::string> names;
                for (const auto& t : engine.currentTables().all()) names.push_back(t.name);
                std::sort(names.begin(), names.end());
                for (const auto& n : names) std::printf("%s\n", n.c_str());
            } else if (!std::strcmp(word, ".schema")) {
                printSchema(engine, argument);
            } else if (!std::strcmp(word, ".mode")) {
                if (!std::strcmp(argument, "csv")) mode = Mode::Csv;
                else if (!std::strcmp(argument, "json")) mode = Mode::Json;
                else if (!std::strcmp(argument, "table")) mode = Mode::Table;
                else std::fprintf(stderr, "modes: csv, table, json\n");
            } else if (!std::strcmp(word, ".help")) {
                std::printf(".tables           the tables\n.schema [TABLE]   their CREATE TABLE statements\n"
                            ".mode csv|table|json\n.quit\nStatements end with ';' and may span lines.\n");
            } else {
                std::fprintf(stderr, "unknown command %s (try .help)\n", word);
            }
            continue;
        }
        // The newline is kept so that words on adjacent lines of one statement stay apart.
        pending += line;
        pending += '\n';
        // A statement ends at a ';' outside quotes.
        for (;;) {
            // Each pass rescans `pending` from the start with quotes off, since the previous
            // statement has been erased. A doubled quote toggles twice and stays balanced: in
            // "values ('a;b');" only the last ';' ends the statement.
            bool quoted = false;
            size_t end = std::string::npos;
            for (size_t i = 0; i < pending.size(); ++i) {
                if (pending[i] == '\'') quoted = !quoted;
                else if (pending[i] == ';' && !quoted) { end = i; break; }
            }
            if (end == std::string::npos) break;
            std::string statement = pending.substr(0, end);
            // The ';' is erased with the statement, and the loop runs again, so "select 1; select
            // 2;" on one line runs both.
            pending.erase(0, end + 1);
            // Blank statements, such as those between ";;", are skipped, not run.
            if (statement.find_first_not_of(" \t\r\n") != std::string::npos && !run(engine, statement, mode))
                failed = true;
            std::fflush(stdout);
        }
        // Leftover whitespace is dropped so the next prompt is "dbtool> " rather than a
        // continuation.
        if (pending.find_first_not_of(" \t\r\n") == std::string::npos) pending.clear();
    }
    // At end of input, text without a final ';' still runs as one statement.
    if (!pending.empty() && !run(engine, pending, mode)) failed = true;
    // Failures change the exit code only when input is not a terminal, as with a piped script.
    return failed && !terminal ? kExitFailed : kExitOk;
}

}  // namespace

// All three flags are checked, so when several are given the later check wins: "--csv --table"
// gives a table. What remains must be FILE and an optional STATEMENT.
int commandSql(Args args) {
    Mode mode = Mode::Table;
    if (takeFlag(args, "--csv")) mode = Mode::Csv;
    if (takeFlag(args, "--json")) mode = Mode::Json;
    if (takeFlag(args, "--table")) mode = Mode::Table;
    if (args.empty() || args.size() > 2) return kExitUsage;
    DatabaseEngine engine;
    if (!openExisting(engine, args[0])) return kExitFailed;
    // Without a statement the shell reads from standard input.
    if (args.size() == 1) return shell(engine, mode);
    return run(engine, args[1], mode) ? kExitOk : kExitFailed;
}

}  // namespace dbtool
