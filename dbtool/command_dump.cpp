// dump and load: SQL text that this engine, SQLite and PostgreSQL all read.
//
// The dump uses the type names the other databases know (real, double
// precision, text, bytea); `load` reads them, and the engine's own names, back
// into our types, and feeds rows to the engine directly rather than through
// our SQL, whose bare numbers have no exponent form.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dbtool/tool_command.h"
#include "dbtool/tool_values.h"

namespace dbtool {

using namespace rt::db;

// Writes the database to stdout as SQL between BEGIN and COMMIT: every CREATE TABLE first, then
// one INSERT per row. BLOBs use SQLite's literal form with --sqlite-blobs and PostgreSQL hex
// otherwise.
int commandDump(Args args) {
    BinaryLiteral binary = takeFlag(args, "--sqlite-blobs") ? BinaryLiteral::SqliteBlob : BinaryLiteral::PostgresHex;
    if (args.size() != 1) return kExitUsage;
    DatabaseEngine engine;
    if (!openExisting(engine, args[0])) return kExitFailed;
    const std::vector<const TableSchema*> tables = tablesInCreationOrder(engine);
    std::string out;
    // Text builds up in out. It is written whenever it passes 1048576 bytes at the end of a row,
    // and once more at the end.
    out.reserve(1 << 20);
    auto flush = [&]() {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    out += "BEGIN;\n";
    for (const TableSchema* t : tables) {
        auto columns = columnsInOrder(*t);
        out += "CREATE TABLE " + sqlName(t->name) + " (";
        for (size_t i = 0; i < columns.size(); ++i) {
            out += (i ? ", " : "") + sqlName(columns[i].name) + " " + portableTypeName(columns[i].type);
            if (!columns[i].allowNull) out += " NOT NULL";
        }
        // keyColumns holds column indexes, which columnByIndex turns back into names. A table
        // without a key gets no PRIMARY KEY clause.
        if (!t->keyColumns.empty()) {
            out += ", PRIMARY KEY (";
            for (size_t k = 0; k < t->keyColumns.size(); ++k)
                out += (k ? ", " : "") + sqlName(t->columnByIndex(t->keyColumns[k])->name);
            out += ")";
        }
        out += ");\n";
    }
    for (const TableSchema* t : tables) {
        auto columns = columnsInOrder(*t);
        std::vector<std::string> names;
        for (const auto& c : columns) names.push_back(sqlName(c.name));
        const std::string head = "INSERT INTO " + sqlName(t->name) + " (";
        // Each row gets its own INSERT that names only its non-NULL columns, so the column list
        // can differ from row to row. Loader also leaves an omitted column out of its insert.
        bool read = forEachRow(engine, *t, columns, [&](const std::vector<Value>& row) {
            std::string values;
            out += head;
            bool first = true;
            for (size_t i = 0; i < row.size(); ++i) {
                // NULL is a column left out: the one spelling all three read the same way.
                if (row[i].isNull()) continue;
                out += (first ? "" : ", ") + names[i];
                values += (first ? "" : ", ") + sqlLiteral(row[i], binary);
                first = false;
            }
            // first is still true only if no value was written, because an INSERT with an empty
            // column list would not parse. Loader turns this NULL back into an omitted column.
            if (first) {
                // Every column NULL: name the first one as NULL explicitly.
                out += names[0];
                values = "NULL";
            }
            out += ") VALUES (" + values + ");\n";
            if (out.size() > (1 << 20)) flush();
            return true;
        });
        // The buffered text is written before the error is reported, so stdout ends with a dump
        // cut off before its COMMIT.
        if (!read) {
            flush();
            return reportEngineError(engine, "table " + t->name);
        }
    }
    out += "COMMIT;\n";
    flush();
    return kExitOk;
}

namespace {

// Tokens of SQL text as the three databases write it.
struct Token {
    // End comes once the text runs out. Name is a quoted identifier, Blob is the hex digits of
    // X'...', and Punct is one character.
    enum Kind { End, Word, Name, String, Blob, Number, Punct } kind = End;
    std::string text;
    // This is the line where the token starts, after blanks and comments have been skipped.
    int line = 0;
};

// Splits the whole text into tokens on demand, keeping the position pos_ and the line count line_
// in step. restOfStatement lets a caller take raw text for the engine instead of tokens.
class SqlText {
public:
    explicit SqlText(std::string text) : text_(std::move(text)) {}

    Token next() {
        skipBlanks();
        Token t;
        t.line = line_;
        if (pos_ >= text_.size()) return t;
        char c = text_[pos_];
        // A quote starts a string. An x or X followed directly by a quote starts a blob; the x is
        // stepped over so quotedRun starts at the quote. A lone x is a word.
        if (c == '\'' || ((c == 'x' || c == 'X') && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'')) {
            t.kind = c == '\'' ? Token::String : Token::Blob;
            if (c != '\'') ++pos_;
            t.text = quotedRun('\'');
        } else if (c == '"') {
            t.kind = Token::Name;
            t.text = quotedRun('"');
        } else if (c == '[') {
            t.kind = Token::Name;
            size_t close = text_.find(']', pos_);
            if (close == std::string::npos) close = text_.size();
            t.text = text_.substr(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
        } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            t.kind = Token::Number;
            size_t start = pos_++;
            while (pos_ < text_.size() && (std::isalnum(uint8_t(text_[pos_])) || text_[pos_] == '.' ||
                                           ((text_[pos_] == '-' || text_[pos_] == '+') &&
                                            (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))))
                ++pos_;
            t.text = text_.substr(start, pos_ - start);
        } else if (std::isalpha(uint8_t(c)) || c == '_' || uint8_t(c) >= 0x80) {
            t.kind = Token::Word;
            size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(uint8_t(text_[pos_])) || text_[pos_] == '_' ||
                                           text_[pos_] == '$' || text_[pos_] == '#' || uint8_t(text_[pos_]) >= 0x80))
                ++pos_;
            t.text = text_.substr(start, pos_ - start);
        } else {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++pos_;
        }
        return t;
    }
    // The statement from `from` up to the next ';' outside quotes, for the engine's own parser.
    size_t position() const { return pos_; }
    // Scans from `from` to the first ';' outside single quotes; a doubled '' flips the flag twice
    // and leaves it unchanged. Newlines passed over are counted into line_ and the ';' is
    // consumed. With no ';', the rest of the text is returned.
    std::string restOfStatement(size_t from) {
        size_t i = from;
        bool quoted = false;
        for (; i < text_.size(); ++i) {
            if (text_[i] == '\n') ++line_;
            if (text_[i] == '\'') quoted = !quoted;
            else if (text_[i] == ';' && !quoted) break;
        }
        std::string s = text_.substr(from, i - from);
        pos_ = i < text_.size() ? i + 1 : i;
        return s;
    }
    int line() const { return line_; }

private:
    // Bytes up to 0x20 count as blank, and "--" starts a comment that runs to the end of the line.
    // The loop repeats, so consecutive comment lines are all skipped, and the newline ending each
    // comment is counted on the next pass.
    void skipBlanks() {
        for (;;) {
            while (pos_ < text_.size() && uint8_t(text_[pos_]) <= 0x20) {
                if (text_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (text_.compare(pos_, 2, "--") != 0) return;
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        }
    }
    // Starts with pos_ on the opening quote and leaves it after the closing one. A doubled quote
    // gives one quote, so 'it''s' yields it's. An unclosed run takes the rest of the text.
    std::string quotedRun(char quote) {
        std::string out;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            if (text_[pos_] == quote) {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                    out += quote;
                    ++pos_;
                    continue;
                }
                ++pos_;
                return out;
            }
            if (text_[pos_] == '\n') ++line_;
            out += text_[pos_];
        }
        return out;
    }

    std::string text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Only unquoted words match, in any case, so a quoted "begin" is a name and not a keyword.
bool isWord(const Token& t, const char* word) { return t.kind == Token::Word && foldedCompare(t.text, word) == 0; }

struct LoadError {
    int line;
    std::string message;
};

// Reads one statement per call. CREATE TABLE and INSERT are parsed here and applied through
// engine_ calls, and transaction and setting statements are skipped. Any other statement goes to
// the engine's parser as raw text.
class Loader {
public:
    Loader(DatabaseEngine& engine, SqlText& sql) : engine_(engine), sql_(sql) {}

    // One statement; false at the end of the text. Failures land in error.
    bool statement(std::unique_ptr<LoadError>& error) {
        // The start is kept so text handed to the engine begins at the first word, e.g. the CREATE
        // of a CREATE INDEX whose CREATE has already been read.
        size_t start = sql_.position();
        Token first = sql_.next();
        if (first.kind == Token::End) return false;
        line_ = first.line;
        // An empty statement such as a stray ';' is skipped.
        if (first.kind == Token::Punct && first.text == ";") return true;
        if (isWord(first, "begin") || isWord(first, "commit") || isWord(first, "end") || isWord(first, "start") ||
            isWord(first, "pragma") || isWord(first, "set")) {
            // The whole text is one transaction, committed at its end.
            sql_.restOfStatement(sql_.position());
            return true;
        }
        if (isWord(first, "create")) {
            size_t afterCreate = sql_.position();
            // A CREATE of anything but a table falls through to restOfStatement(start), which
            // re-reads it from CREATE.
            if (isWord(sql_.next(), "table")) return createTable(error);
            (void)afterCreate;
        } else if (isWord(first, "insert")) {
            return insert(error);
        }
        std::string text = sql_.restOfStatement(start);
        engine_.clearLastError();
        // Failure can arrive as the returned SqlError or as the engine's last error, so both are
        // checked.
        SqlError e = engine_.execute(text);
        if (e.code) return fail(error, e.code, e.message);
        if (engine_.lastErrorCode()) return fail(error, engine_.lastErrorCode(), engine_.lastErrorMessage());
        return true;
    }
    long long rows() const { return rows_; }

private:
    bool fail(std::unique_ptr<LoadError>& error, int code, const std::string& message) {
        // Engine failures read "error <code>: <message>", the same form commandImport prints.
        error = std::make_unique<LoadError>(LoadError{line_, "error " + std::to_string(code) + ": " + message});
        return false;
    }
    bool syntax(std::unique_ptr<LoadError>& error, const std::string& what) {
        error = std::make_unique<LoadError>(LoadError{line_, what});
        return false;
    }
    // The end of the text also ends a statement, so the last statement needs no ';'.
    bool endOfStatement(std::unique_ptr<LoadError>& error) {
        Token t = sql_.next();
        if (t.kind == Token::End || (t.kind == Token::Punct && t.text == ";")) return true;
        return syntax(error, "unexpected '" + t.text + "' at the end of the statement");
    }
    static bool isNameToken(const Token& t) { return t.kind == Token::Word || t.kind == Token::Name; }

    // Called after '(' has been read. It appends names up to ')'. An empty list fails, because ')'
    // is not a name.
    bool nameList(std::vector<std::string>& names, std::unique_ptr<LoadError>& error) {
        for (;;) {
            Token n = sql_.next();
            if (!isNameToken(n)) return syntax(error, "expected a column name");
            names.push_back(n.text);
            Token sep = sql_.next();
            if (sep.text == ")") return true;
            if (sep.text != ",") return syntax(error, "expected ',' or ')'");
        }
    }

    bool createTable(std::unique_ptr<LoadError>& error) {
        Token name = sql_.next();
        if (!isNameToken(name)) return syntax(error, "expected a table name");
        if (sql_.next().text != "(") return syntax(error, "expected '('");
        std::vector<ColumnDefinition> columns;
        std::vector<std::string> keyNames;
        // Each entry is either a table-level PRIMARY KEY (...) or a column definition.
        for (;;) {
            Token first = sql_.next();
            if (isWord(first, "primary")) {
                if (!isWord(sql_.next(), "key") || sql_.next().text != "(") return syntax(error, "expected KEY (");
                if (!nameList(keyNames, error)) return false;
            } else {
                if (!isNameToken(first)) return syntax(error, "expected a column name");
                ColumnDefinition c;
                c.name = first.text;
                std::string type;
                Token t = sql_.next();
                int depth = 0;
                // The type is every token up to a ',', ')', NOT, PRIMARY or NULL at depth 0. depth
                // follows parentheses, so "numeric(10, 2)" stays whole. A space goes only before a
                // Word that is not the first token: "double precision" keeps its space, while
                // "varchar(20)" gets none.
                for (;; t = sql_.next()) {
                    if (t.kind == Token::End) return syntax(error, "the column list is not closed");
                    if (depth == 0 && (t.text == "," || t.text == ")" || isWord(t, "not") || isWord(t, "primary") ||
                                       isWord(t, "null")))
                        break;
                    if (t.text == "(") ++depth;
                    if (t.text == ")") --depth;
                    if (!type.empty() && t.kind == Token::Word) type += ' ';
                    type += t.text;
                }
                // typeFromName gives 0 for a name it does not know, which fails the column.
                c.type = typeFromName(type);
                if (!c.type) return syntax(error, "column " + c.name + ": unknown type '" + type + "'");
                // Constraints may come in any order. NOT NULL clears allowNull, PRIMARY KEY adds
                // the column to the key, and a bare NULL is ignored. The first other token ends
                // the loop and must be ',' or ')'.
                for (;; t = sql_.next()) {
                    if (isWord(t, "not") && isWord(sql_.next(), "null")) c.allowNull = 0;
                    else if (isWord(t, "primary") && isWord(sql_.next(), "key")) keyNames.push_back(c.name);
                    else if (!isWord(t, "null")) break;
                }
                columns.push_back(c);
                if (t.text == ")") break;
                if (t.text != ",") return syntax(error, "expected ',' or ')' after column " + c.name);
                // The separator after a column has already been read, so the check below applies
                // only to PRIMARY KEY entries.
                continue;
            }
            Token t = sql_.next();
            if (t.text == ")") break;
            if (t.text != ",") return syntax(error, "expected ',' or ')'");
        }
        // Key names become indexes into columns by case-folded name, in the order they were
        // listed.
        std::vector<uint8_t> key;
        for (const auto& k : keyNames) {
            size_t i = 0;
            while (i < columns.size() && foldedCompare(columns[i].name, k) != 0) ++i;
            if (i == columns.size()) return syntax(error, "key column " + k + " is not a column");
            key.push_back(uint8_t(i));
        }
        engine_.clearLastError();
        if (!engine_.createTable(name.text, columns, key))
            return fail(error, engine_.lastErrorCode(), engine_.lastErrorMessage());
        return endOfStatement(error);
    }

    bool insert(std::unique_ptr<LoadError>& error) {
        if (!isWord(sql_.next(), "into")) return syntax(error, "expected INTO");
        Token name = sql_.next();
        if (!isNameToken(name)) return syntax(error, "expected a table name");
        TableSchema* table = engine_.currentTables().find(name.text);
        if (!table) return fail(error, kErrUnknownTable, "Unknown table " + name.text);
        std::vector<std::string> names;
        // Without a column list, the values must cover every column in columnsInOrder order, which
        // is the order dump writes.
        Token t = sql_.next();
        if (t.text == "(") {
            if (!nameList(names, error)) return false;
            t = sql_.next();
        } else {
            for (const auto& c : columnsInOrder(*table)) names.push_back(c.name);
        }
        std::vector<const ColumnSchema*> columns;
        for (const auto& n : names) {
            const ColumnSchema* c = table->column(n);
            if (!c) return syntax(error, "table " + table->name + " has no column " + n);
            columns.push_back(c);
        }
        if (!isWord(t, "values")) return syntax(error, "expected VALUES");
        // Each parenthesised tuple is checked and inserted before the next one is read, so rows_
        // grows by one per tuple.
        for (;;) {
            if (sql_.next().text != "(") return syntax(error, "expected '('");
            std::vector<NamedValue> values;
            for (size_t i = 0;; ++i) {
                Token v = sql_.next();
                // This is checked after the token is read, so one value too many fails before
                // valueText sees it.
                if (i >= columns.size()) return syntax(error, "more values than columns");
                std::string text;
                if (!valueText(v, *columns[i], text, error)) return false;
                // A NULL value leaves the column out of the insert, matching how dump writes
                // NULLs.
                if (!isWord(v, "null")) {
                    Value value;
                    std::string problem;
                    if (!valueFromText(engine_, *columns[i], std::move(text), value, &problem))
                        return syntax(error, problem);
                    values.emplace_back(columns[i]->name, std::move(value));
                }
                Token sep = sql_.next();
                if (sep.text == ")") {
                    if (i + 1 != columns.size()) return syntax(error, "fewer values than columns");
                    break;
                }
                if (sep.text != ",") return syntax(error, "expected ',' or ')'");
            }
            // Catches NOT NULL columns that were left out of the column list or given NULL.
            for (const auto& c : table->columns) {
                bool given = false;
                for (const auto& v : values) given |= foldedCompare(v.first, c.name) == 0;
                if (!c.allowNull && !given) return syntax(error, "column " + c.name + " may not be NULL");
            }
            engine_.clearLastError();
            if (!engine_.insertValues(table->name, values) || engine_.lastErrorCode())
                return fail(error, engine_.lastErrorCode(), engine_.lastErrorMessage());
            ++rows_;
            // After a tuple, ';' or the end of the text ends the statement, and ',' starts another
            // tuple.
            Token sep = sql_.next();
            if (sep.kind == Token::End || sep.text == ";") return true;
            if (sep.text != ",") return syntax(error, "expected ';'");
        }
    }

    // The text the engine converts by the column's type.
    bool valueText(const Token& v, const ColumnSchema& column, std::string& text, std::unique_ptr<LoadError>& error) {
        // For NULL, text is left as it came in and the caller skips the conversion.
        if (isWord(v, "null")) return true;
        if (isWord(v, "true") || isWord(v, "false")) {
            text = isWord(v, "true") ? "true" : "false";
            return true;
        }
        if (v.kind == Token::Blob) {
            if (!unhex(v.text, text)) return syntax(error, "bad hexadecimal in X'...'");
            return true;
        }
        if (v.kind != Token::String && v.kind != Token::Number) return syntax(error, "expected a value, found '" + v.text + "'");
        text = v.text;
        // A string starting with \x in a binary column is PostgreSQL hex and is decoded by unhex.
        // For booleans, 'true', 't' or '1' in any case gives true and any other text gives false.
        // Other strings and numbers pass through as written, for valueFromText to convert.
        if (column.type == kTypeLongVarBinary && text.compare(0, 2, "\\x") == 0) {
            std::string bytes;
            if (!unhex(text.substr(2), bytes)) return syntax(error, "bad hexadecimal in '\\x...'");
            text = std::move(bytes);
        } else if (column.type == kTypeBoolean) {
            // PostgreSQL's spellings: 't', 'f', '1', '0'.
            text = (foldedCompare(text, "true") == 0 || foldedCompare(text, "t") == 0 || text == "1") ? "true" : "false";
        }
        return true;
    }

    DatabaseEngine& engine_;
    SqlText& sql_;
    int line_ = 0;
    // Counts only rows from INSERT statements; statements passed to execute add nothing here.
    long long rows_ = 0;
};

}  // namespace

// Expects a database path and an optional SQL file; without the file it reads stdin. The whole
// input is read into memory before the database is opened.
int commandLoad(Args args) {
    if (args.empty() || args.size() > 2) return kExitUsage;
    FILE* in = stdin;
    if (args.size() == 2 && !(in = std::fopen(args[1].c_str(), "rb"))) {
        std::fprintf(stderr, "dbtool: %s cannot be opened\n", args[1].c_str());
        return kExitFailed;
    }
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    if (in != stdin) std::fclose(in);

    DatabaseEngine engine;
    // If the path can be opened for reading, the existing database is opened; otherwise a new one
    // is created.
    FILE* exists = std::fopen(args[0].c_str(), "rb");
    if (exists) std::fclose(exists);
    if (exists ? !openExisting(engine, args[0]) : !engine.create(args[0]))
        return exists ? kExitFailed : reportEngineError(engine, args[0]);
    SqlText sql(std::move(text));
    Loader loader(engine, sql);
    std::unique_ptr<LoadError> error;
    // statement returns false both at the end of the text and on failure; error tells the two
    // apart.
    while (loader.statement(error)) {}
    if (error) {
        // Everything loaded is rolled back, because nothing is committed before the end.
        engine.rollback();
        std::fprintf(stderr, "line %d: %s\nnothing was loaded\n", error->line, error->message.c_str());
        return kExitFailed;
    }
    if (!engine.commit()) return reportEngineError(engine, "commit");
    std::fprintf(stderr, "%lld rows loaded\n", loader.rows());
    return kExitOk;
}

}  // namespace dbtool
