// dbtool.exe started as a separate process, as a user starts it, on real
// database files made and read back with the engine itself.
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "database/database_engine.h"
#include "database/integrity_check.h"
#include "database/text_values.h"
#include "../database_crash/damage_mutations.h"
#include "../campaign_seed.h"

#if HAVE_SQLITE_REFERENCE
#include "sqlite3.h"
#endif

namespace {

using rt::db::DatabaseEngine;
using rt::db::Value;

// The exit code and the complete standard output and standard error of one dbtool run.
struct ToolRun {
    DWORD exitCode = 0;
    std::string out, err;
};

// Reads the whole file as bytes.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder per test process under the temp folder. Creating a folder that already exists does
// nothing, and the trailing backslash lets names be appended directly.
std::string tempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + "dbtool_test_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Made once, on first use.
const std::string& dir() {
    static std::string d = tempDir();
    return d;
}

// A handle that a child can inherit. Writing creates or truncates the file, and reading needs the
// file to exist.
HANDLE inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts dbtool with the arguments; standard input from a file when given.
PROCESS_INFORMATION start(const std::string& args, const std::string& stdinPath, const std::string& tag) {
    // Without a stdin file the child reads an empty file, so a command that reads standard input
    // finds its end at once. Output goes to <tag>.out and <tag>.err. The parent closes its copies
    // as soon as the child has started, and the child keeps the inherited ones.
    std::string empty = dir() + "empty.txt";
    if (stdinPath.empty()) std::ofstream(empty, std::ios::binary).flush();
    HANDLE in = inheritable(stdinPath.empty() ? empty : stdinPath, false);
    HANDLE out = inheritable(dir() + tag + ".out", true), err = inheritable(dir() + tag + ".err", true);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    std::string command = std::string("\"") + DBTOOL_EXE + "\" " + args;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        << command;
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    return pi;
}

// Waits without a time limit, then reads the files that start wrote for the same tag.
ToolRun finish(PROCESS_INFORMATION pi, const std::string& tag) {
    ToolRun r;
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    r.out = readAll(dir() + tag + ".out");
    r.err = readAll(dir() + tag + ".err");
    return r;
}

// Every run uses the tag "run", so each run overwrites the previous run's output files. This is
// fine only because these runs are sequential.
ToolRun dbtool(const std::string& args, const std::string& stdinPath = {}) {
    return finish(start(args, stdinPath, "run"), "run");
}

std::string quote(const std::string& path) { return "\"" + path + "\""; }

// Drops trailing CR and LF characters and returns the text after the last newline. For example,
// "a\nok\r\n" gives "ok".
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Rows of a table as the engine reads them, by their first column (the key).
using Rows = std::map<std::string, std::vector<Value>>;

// Reads the given columns of every row through a table cursor and keys each row by the text of its
// first column. A table that cannot be opened is a failure and gives no rows.
Rows engineRows(DatabaseEngine& db, const std::string& table, const std::vector<std::string>& columns) {
    Rows rows;
    auto cursor = db.openTableCursor(table, columns, nullptr);
    EXPECT_TRUE(cursor) << table;
    while (cursor && cursor->next()) {
        std::vector<Value> row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) cursor->columnValue(int(i), row[i]);
        rows[rt::db::valueText(row[0])] = row;
    }
    return rows;
}

// Values of different types are never equal.
bool sameValue(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case rt::db::kTypeFloat: case rt::db::kTypeDouble:
        // Bit-for-bit comparison, so -0.0 and 0.0 differ, while any two NaNs count as equal.
        return std::memcmp(&a.real, &b.real, sizeof a.real) == 0 || (std::isnan(a.real) && std::isnan(b.real));
    case rt::db::kTypeDate: case rt::db::kTypeTime:
        return a.parts[0] == b.parts[0] && a.parts[1] == b.parts[1] && a.parts[2] == b.parts[2];
    case rt::db::kTypeNull: return true;
    case rt::db::kTypeSmallInt: case rt::db::kTypeInteger: case rt::db::kTypeBoolean: return a.integer == b.integer;
    // Every other type, texts and byte values alike, compares by its text.
    default: return a.text == b.text;  // a long value's id may differ; its bytes may not
    }
}

// Text in the system's code page, as the runtime stores it, and as UTF-8.
std::string codePageText(const std::wstring& text, UINT codePage = CP_ACP) {
    // A first call measures the converted size and a second one converts into a string of exactly
    // that size.
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// UTF-8 converted through wide characters into the system code page, the form in which the
// engine's texts are compared.
std::string fromUtf8(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return codePageText(wide);
}

// The reverse direction: code-page text as stored in the file, converted to UTF-8 for comparison
// with SQLite.
std::string utf8Of(const std::string& fileText) {
    int n = MultiByteToWideChar(CP_ACP, 0, fileText.data(), int(fileText.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, fileText.data(), int(fileText.size()), wide.data(), n);
    return codePageText(wide, CP_UTF8);
}

// Column order as in the everything table. Index i of every row vector is column kAllColumns[i].
const std::vector<std::string> kAllColumns = {"k", "s", "i", "v", "f", "d", "dt", "tm", "b", "lt", "lb"};

// A file with every column type, long values past several chunk lists (one of
// 2.1 MB needs a nested list), deleted entries and a tree of several levels.
std::string makeSample(const std::string& name) {
    // Deleted first, so the sample is always built afresh.
    std::string path = dir() + name;
    DeleteFileA(path.c_str());
    DatabaseEngine db;
    EXPECT_TRUE(db.create(path));
    EXPECT_EQ(0, db.execute("create table everything (k integer not null, s smallint, i integer, v varchar, f float, "
                            "d double, dt date, tm time, b boolean, lt long varchar, lb long varbinary, primary key (k))")
                     .code);
    EXPECT_EQ(0, db.execute("create table [odd name] (x varchar, [order] integer)").code);
    // -0.0 multiplied by k + 1 stays -0.0, so every key with k % 7 == 6 holds a negative zero.
    // 5e-324 times k + 1 gives subnormals.
    const double doubles[] = {0.1, -1e300, 3.141592653589793, 1.0 / 3, 5e-324, 123456789.125, -0.0};
    // Keys 0 to 1599. s is null when k % 7 == 0 and negative for odd k. v is null when k % 5 == 0
    // and holds quotes, a comma and CRLF when k % 3 != 0. f and d are written with 9 and 17
    // significant digits, enough to round-trip a float and a double.
    for (int k = 0; k < 1600; ++k) {
        std::vector<rt::db::NamedText> values = {{"k", std::to_string(k)}};
        char text[64];
        if (k % 7) values.push_back({"s", std::to_string(k % 2 ? -k : k)});
        values.push_back({"i", std::to_string(k * 104729 - 80000000)});
        if (k % 5) values.push_back({"v", "row " + std::to_string(k) + (k % 3 ? " it's, \"quoted\"\r\nline" : "") +
                                              std::string(size_t(k % 90), 'x')});
        std::snprintf(text, sizeof text, "%.9g", k * 0.3f);
        values.push_back({"f", text});
        std::snprintf(text, sizeof text, "%.17g", doubles[k % 7] * (k + 1));
        values.push_back({"d", text});
        values.push_back({"dt", std::to_string(1990 + k % 40) + "-" + std::to_string(1 + k % 12) + "-" +
                                    std::to_string(1 + k % 28)});
        values.push_back({"tm", std::to_string(k % 24) + ":" + std::to_string(k % 60) + ":" + std::to_string(k % 59)});
        values.push_back({"b", k % 2 ? "true" : "false"});
        // Keys 1, 401, 801 and 1201 get one repeated letter: 2,100,000 characters for key 1 and
        // 9000 + k for the others, for example 10201 for key 1201. Other multiples of 3 get a
        // short long text.
        if (k % 400 == 1) values.push_back({"lt", std::string(k == 1 ? 2100000 : 9000 + k, char('a' + k % 26))});
        else if (k % 3 == 0) values.push_back({"lt", "short long text " + std::to_string(k)});
        // Keys 2, 252, 502 and so on up to 1502 get 5000 + k bytes.
        if (k % 250 == 2) {
            std::string bytes(5000 + k, '\0');
            // The byte pattern j*31 + k runs through every byte value, zero included.
            for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = char(j * 31 + k);
            values.push_back({"lb", bytes});
        }
        EXPECT_TRUE(db.insertRecord("everything", values)) << db.lastErrorMessage();
    }
    // Doubles no number text gives, and texts beyond ASCII in the code page.
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    // Keys 1600 to 1602 are inserted as Values rather than as text: NaN, +infinity and -infinity,
    // with non-ASCII code-page texts in v and lt.
    for (int k = 1600; k < 1603; ++k) {
        Value d = Value::ofReal(specials[k - 1600], rt::db::kTypeDouble);
        Value v = Value::ofText(codePageText(L"M\u00fcller, caf\u00e9 " + std::to_wstring(k)), rt::db::kTypeVarChar);
        Value lt = Value::ofText(codePageText(std::wstring(3000, L'\u00e5') + L" \u00c6"), rt::db::kTypeLongVarChar);
        EXPECT_TRUE(db.insertValues("everything", {{"k", Value::ofInteger(k)}, {"d", d}, {"v", v}, {"lt", lt}}))
            << db.lastErrorMessage();
    }
    // The table's name is given without brackets. The brackets are only needed in SQL.
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE(db.insertRecord("odd name", {{"x", "x" + std::to_string(x)}, {"order", std::to_string(x)}}));
    EXPECT_TRUE(db.commit());
    // Deleted entries, committed and so left on their pages until they are read again.
    EXPECT_EQ(0, db.execute("delete from everything where i < -79000000").code);
    // The delete matches keys 0 to 9 only: 9*104729 - 80000000 = -79057439 is below -79000000,
    // while key 10 gives -78952710.
    EXPECT_TRUE(db.commit());
    db.close();
    return path;
}

// Made once per test process and shared by every test that reads it.
const std::string& sample() {
    static std::string path = makeSample("sample.db");
    return path;
}

// Every command's --help exits 0 with "usage: dbtool <command>" on standard output.
TEST(Dbtool, EveryCommandHasHelpAndUsageMistakesExitWith2) {
    for (const char* command : {"info", "check", "sql", "dump", "load", "export", "import", "backup", "recover", "copy"}) {
        ToolRun help = dbtool(std::string(command) + " --help");
        EXPECT_EQ(0u, help.exitCode) << command;
        EXPECT_NE(std::string::npos, help.out.find(std::string("usage: dbtool ") + command)) << command;
    }
    // Both an unknown command and an export without its table and output file are usage mistakes,
    // which exit 2.
    EXPECT_EQ(2u, dbtool("frobnicate").exitCode);
    EXPECT_EQ(2u, dbtool("export " + quote(sample())).exitCode);
}

// The tool's report is compared with what the engine itself reads: the page count from its store
// and the row count through a cursor.
TEST(Dbtool, InfoListsTablesColumnsKeysAndRowCounts) {
    ToolRun r = dbtool("info " + quote(sample()));
    ASSERT_EQ(0u, r.exitCode) << r.err;
    DatabaseEngine db;
    ASSERT_TRUE(db.open(sample()));
    long long rows = 0;
    // The row count is taken after the committed delete, so deleted entries are not counted.
    for (auto c = db.openTableCursor("everything", {"k"}, nullptr); c->next();) ++rows;
    EXPECT_NE(std::string::npos, r.out.find("page size: 8192"));
    EXPECT_NE(std::string::npos, r.out.find("page count: " + std::to_string(db.store().pageCount())));
    EXPECT_NE(std::string::npos, r.out.find("table everything (id ")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::to_string(rows) + " rows"));
    EXPECT_NE(std::string::npos, r.out.find("long varbinary"));
    EXPECT_NE(std::string::npos, r.out.find("not null (key 1)"));
    EXPECT_NE(std::string::npos, r.out.find("table odd name (id "));
}

// The query selects rows 3 and 4 of the table with the bracketed names.
TEST(Dbtool, SqlPrintsResultsInEachModeAndReportsErrors) {
    std::string file = quote(sample());
    struct Case { const char* mode; const char* expected; };
    // CSV ends its lines with CRLF. JSON writes numbers unquoted. The table mode pads each column
    // to its widest cell, and since "order" is 5 wide, "3" becomes "3    ".
    const Case cases[] = {
        {"--csv", "x,order\r\nx3,3\r\nx4,4\r\n"},
        {"--json", "[\n  {\"x\": \"x3\", \"order\": 3},\n  {\"x\": \"x4\", \"order\": 4}\n]\n"},
        {"--table", "x  | order\n---+------\nx3 | 3    \nx4 | 4    \n"},
    };
    for (const auto& c : cases) {
        ToolRun r = dbtool("sql " + file + " \"select x, [order] from [odd name] where [order] >= 3 and [order] < 5\" " + c.mode);
        EXPECT_EQ(0u, r.exitCode) << c.mode << r.err;
        EXPECT_EQ(c.expected, r.out) << c.mode;
    }
    // An incomplete statement is a parse error: exit 1, with stderr beginning "error 2".
    ToolRun parseError = dbtool("sql " + file + " \"create table\"");
    EXPECT_EQ(1u, parseError.exitCode);
    EXPECT_EQ(0u, parseError.err.find("error 2")) << parseError.err;
    ToolRun engineError = dbtool("sql " + file + " \"create table everything (a integer)\"");
    EXPECT_EQ(1u, engineError.exitCode);
    EXPECT_NE(std::string::npos, engineError.err.find("error 2000: Unable to create everything because it already exists"));
}

// A script on standard input: statements may span several lines and end only at a ";" that is
// outside quotes, with dot commands in between.
TEST(Dbtool, ShellRunsStatementsOverSeveralLinesAndDotCommands) {
    std::string path = dir() + "shell.db";
    DeleteFileA(path.c_str());
    { DatabaseEngine db; ASSERT_TRUE(db.create(path)); }
    std::string script = dir() + "shell.sql";
    // The ";" inside 'one; two' must not end the insert.
    std::ofstream(script, std::ios::binary) << "create table t (a integer,\n b varchar);\n"
                                               "insert into t (a, b)\n values (1, 'one; two');\n"
                                               ".mode csv\n.tables\nselect * from t;\n.schema t\n.quit\n";
    ToolRun r = dbtool("sql " + quote(path), script);
    EXPECT_EQ(0u, r.exitCode) << r.err;
    // The expected output, in order: .tables gives "t", the CSV header and row use CRLF, and
    // .schema prints the CREATE TABLE on one line with the column list rejoined.
    EXPECT_EQ("t\na,b\r\n1,one; two\r\nCREATE TABLE t (a integer, b varchar);\n", r.out);
}

#if HAVE_SQLITE_REFERENCE
// A SQLite value as our engine would hold it, for the column's type.
Value fromSqlite(sqlite3_stmt* s, int i, uint8_t type) {
    // A SQL NULL becomes the engine's null Value whatever the column's type.
    if (sqlite3_column_type(s, i) == SQLITE_NULL) return Value();
    auto text = [&] { return std::string(reinterpret_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)); };
    int parts[3] = {};
    switch (type) {
    case rt::db::kTypeSmallInt: case rt::db::kTypeInteger: case rt::db::kTypeBoolean:
        return Value::ofInteger(sqlite3_column_int(s, i), type);
    case rt::db::kTypeFloat: case rt::db::kTypeDouble: return Value::ofReal(sqlite3_column_double(s, i), type);
    case rt::db::kTypeDate: rt::db::splitParts(text(), '-', 3, 3, parts); return Value::ofParts(type, parts[0], parts[1], parts[2]);
    case rt::db::kTypeTime: rt::db::splitParts(text(), ':', 3, 3, parts); return Value::ofParts(type, parts[0], parts[1], parts[2]);
    default: {
        // Texts and byte values are taken as the column's bytes, exactly.
        Value v = Value::ofText(text(), type);
        // Blobs must come back as blobs, texts as texts.
        if ((type == rt::db::kTypeLongVarBinary) != (sqlite3_column_type(s, i) == SQLITE_BLOB)) v.type = 255;
        return v;
    }
    }
}

// Every SQLite row must match the row of expected with the same key, value by value, and the row
// counts must be equal.
void expectSqliteHolds(const std::string& sqlitePath, const Rows& expected, const std::string& what) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(sqlitePath.c_str(), &db));
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "select k, s, i, v, f, d, dt, tm, b, lt, lb from everything", -1, &s, nullptr))
        << sqlite3_errmsg(db);
    const uint8_t types[] = {3, 2, 3, 5, 6, 7, 8, 9, 12, 15, 16};
    size_t rows = 0;
    // Columns are converted in kAllColumns order, by the types listed above.
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        std::vector<Value> row;
        for (int i = 0; i < 11; ++i) row.push_back(fromSqlite(s, i, types[i]));
        auto it = expected.find(rt::db::valueText(row[0]));
        ASSERT_NE(expected.end(), it) << what;
        for (int i = 0; i < 11; ++i) {
            // Before comparing, the expected value is adjusted to what SQLite can hold. The test
            // == 0 is also true for -0.0, which turns it into +0.0.
            Value want = it->second[size_t(i)];
            // SQLite keeps no negative zero: it reads '-0' as 0; and no NaN: that is NULL.
            if (want.type == rt::db::kTypeDouble && want.real == 0) want.real = 0;
            if (want.type == rt::db::kTypeDouble && std::isnan(want.real)) want = Value();
            // Its texts are UTF-8.
            if (want.type == rt::db::kTypeVarChar || want.type == rt::db::kTypeLongVarChar) want.text = utf8Of(want.text);
            // A float widens to the same double in SQLite; booleans are 0 and 1 there.
            EXPECT_TRUE(sameValue(want, row[size_t(i)])) << what << ": key " << it->first << " column " << kAllColumns[size_t(i)]
                                                         << " type " << int(row[size_t(i)].type);
        }
    }
    EXPECT_EQ(expected.size(), rows) << what;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Three round trips: the SQLite dump run by sqlite3_exec, the portable dump loaded back by dbtool
// load, and copy --to sqlite.
TEST(Dbtool, DumpLoadsIntoSqliteAndBackWithTheSameValues) {
    Rows original;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(sample()));
        original = engineRows(db, "everything", kAllColumns);
    }
    // A guard that the sample really holds its rows before the values are compared.
    ASSERT_GT(original.size(), 1000u);
    // SQLite's own loader reads the dump written for it.
    ToolRun dump = dbtool("dump " + quote(sample()) + " --sqlite-blobs");
    // The dump text is given to sqlite3_exec whole, as one script.
    ASSERT_EQ(0u, dump.exitCode) << dump.err;
    std::string sqlitePath = dir() + "dump.sqlite";
    DeleteFileA(sqlitePath.c_str());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(sqlitePath.c_str(), &db));
        char* message = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, dump.out.c_str(), nullptr, nullptr, &message)) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    expectSqliteHolds(sqlitePath, original, "dump");

    // The portable dump (PostgreSQL's bytea text) loads back into this engine.
    ToolRun portable = dbtool("dump " + quote(sample()));
    // The portable dump is written to a file, because load reads its script from standard input.
    ASSERT_EQ(0u, portable.exitCode) << portable.err;
    std::string dumpPath = dir() + "dump.sql", loaded = dir() + "loaded.db";
    std::ofstream(dumpPath, std::ios::binary) << portable.out;
    DeleteFileA(loaded.c_str());
    // The target file was deleted, so load creates it.
    ToolRun load = dbtool("load " + quote(loaded), dumpPath);
    ASSERT_EQ(0u, load.exitCode) << load.err;
    DatabaseEngine db;
    ASSERT_TRUE(db.open(loaded));
    Rows back = engineRows(db, "everything", kAllColumns);
    ASSERT_EQ(original.size(), back.size());
    for (const auto& [key, row] : original)
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_TRUE(sameValue(row[i], back[key][i])) << "key " << key << " column " << kAllColumns[i];
    EXPECT_EQ(30u, engineRows(db, "odd name", {"x", "order"}).size());
    // The primary key and the not-null rule also have to survive the dump and the load.
    const rt::db::TableSchema* t = db.currentTables().find("everything");
    ASSERT_TRUE(t);
    ASSERT_EQ(1u, t->keyColumns.size());
    EXPECT_EQ("k", t->columnByIndex(t->keyColumns[0])->name);
    EXPECT_FALSE(t->column("k")->allowNull);

    // copy --to sqlite: the same rows, through SQLite's C API.
    std::string copied = dir() + "copy.sqlite";
    DeleteFileA(copied.c_str());
    // The target is named as "sqlite:" followed by the path.
    ToolRun copy = dbtool("copy " + quote(sample()) + " --to " + quote("sqlite:" + copied));
    ASSERT_EQ(0u, copy.exitCode) << copy.err;
    EXPECT_NE(std::string::npos, copy.out.find("table everything: " + std::to_string(original.size()) + " rows copied\n"));
    expectSqliteHolds(copied, original, "copy");
}
#endif

TEST(Dbtool, LoadStopsAtABadStatementAndKeepsNothing) {
    std::string path = dir() + "badload.db", script = dir() + "bad.sql";
    DeleteFileA(path.c_str());
    std::ofstream(script, std::ios::binary) << "BEGIN;\nCREATE TABLE t (a integer, PRIMARY KEY (a));\n"
                                               "INSERT INTO t (a) VALUES (1);\nINSERT INTO t (a) VALUES (2);\n"
                                               "INSERT INTO t (a)\n  VALUES (1);\nCOMMIT;\n";
    ToolRun r = dbtool("load " + quote(path), script);
    EXPECT_EQ(1u, r.exitCode);
    EXPECT_EQ(0u, r.err.find("line 5: error 2003")) << r.err;
    DatabaseEngine db;
    ASSERT_TRUE(db.open(path));
    auto rows = db.openTableCursor("t", {"a"}, nullptr);
    // Either the table does not exist or it is empty.
    EXPECT_TRUE(!rows || !rows->next());
}

// Export, then import into an empty copy of the table, must give back every value. Bad CSV files
// must then fail with their file name and line number and import nothing at all.
TEST(Dbtool, ImportOfExportGivesTheSameRowsAndABadLineImportsNothing) {
    std::string csv = dir() + "everything.csv";
    ToolRun exported = dbtool("export " + quote(sample()) + " everything " + quote(csv));
    ASSERT_EQ(0u, exported.exitCode) << exported.err;
    // An empty copy of the table: the dump's CREATE TABLE lines only.
    std::string schemaOnly = dir() + "schema.sql", target = dir() + "import.db";
    {
        // Each CREATE TABLE in the portable dump sits on a single line, so keeping those lines
        // rebuilds the empty schema with its key.
        std::string dump = dbtool("dump " + quote(sample())).out, creates;
        std::istringstream lines(dump);
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, 12, "CREATE TABLE") == 0) creates += line + "\n";
        std::ofstream(schemaOnly, std::ios::binary) << creates;
    }
    DeleteFileA(target.c_str());
    // The schema is loaded from a script on standard input, like any dump.
    ASSERT_EQ(0u, dbtool("load " + quote(target), schemaOnly).exitCode);
    // The "odd name" table from the same schema stays empty, ready for the bad cases.
    ToolRun imported = dbtool("import " + quote(target) + " everything " + quote(csv));
    ASSERT_EQ(0u, imported.exitCode) << imported.err;
    Rows original, back;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(sample()));
        original = engineRows(db, "everything", kAllColumns);
    }
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(target));
        back = engineRows(db, "everything", kAllColumns);
    }
    ASSERT_EQ(original.size(), back.size());
    for (const auto& [key, row] : original)
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_TRUE(sameValue(row[i], back[key][i])) << "key " << key << " column " << kAllColumns[i];

    struct Bad { const char* lines; int line; const char* says; };
    const Bad cases[] = {
        {"x,order\r\nnew1,1\r\nnew2,2\r\nnew3,three\r\n", 4, "not a whole number"},
        {"x,order\r\n\"new1\r\nspans\",1\r\nnew2,2,7\r\n", 4, "3 fields"},
        {"x,order\r\nnew1,1\r\n\"open,2\r\n", 3, "not closed"},
        {"x,nope\r\nnew1,1\r\n", 1, "no column 'nope'"},
    };
    for (const auto& c : cases) {
        std::string path = dir() + "bad.csv";
        std::ofstream(path, std::ios::binary) << c.lines;
        // The quoted table name keeps the space as one argument.
        ToolRun r = dbtool("import " + quote(target) + " \"odd name\" " + quote(path));
        EXPECT_EQ(1u, r.exitCode) << c.lines;
        EXPECT_NE(std::string::npos, r.err.find("bad.csv:" + std::to_string(c.line) + ": ")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
        DatabaseEngine db;
        ASSERT_TRUE(db.open(target));
        // Even after good rows such as new1 and new2 come before the bad line, the table stays
        // empty.
        EXPECT_EQ(0u, engineRows(db, "odd name", {"x", "order"}).size()) << c.lines;
    }
}

// Page numbers of a table's leaves and interior pages, read from the file.
struct TablePages {
    std::vector<uint32_t> leaves, interiors;
};

// The file is read as a 64-byte header followed by 8192-byte pages. Each page starts with its
// 4-byte kind, holds its used byte count at 16 and its entries from 18, and each entry starts with
// its own 16-bit length. The table's root is found from the catalog, then its tree is walked.
TablePages pagesOf(const std::string& path, const std::string& table) {
    DatabaseEngine db;
    EXPECT_TRUE(db.open(path));
    uint32_t id = db.currentTables().find(table)->id;
    uint32_t pageCount = db.store().pageCount();
    db.close();
    std::string bytes = readAll(path);
    // The table's pages are those whose records decode against its columns; the
    // simplest sure way is the tree itself: walk it from the catalog entry.
    TablePages pages;
    // The address of page n within the copy of the file.
    auto page = [&](uint32_t n) { return reinterpret_cast<const uint8_t*>(bytes.data()) + 64 + size_t(n) * 8192; };
    // Catalog entries are matched by the table's id written in decimal.
    uint32_t root = 0xFFFFFFFF;
    std::string storage = std::to_string(id);
    for (uint32_t n = 0; n < pageCount; ++n) {
        const uint8_t* p = page(n);
        if (rt::db::getU32(p) != rt::db::kCatalogLeafPage) continue;
        // The walk steps from entry to entry by each entry's own length until the used count is
        // reached.
        for (uint32_t at = 0; at < rt::db::getU16(p + 16); at += rt::db::getU16(p + 18 + at)) {
            const uint8_t* e = p + 18 + at;
            // A catalog entry holds its name's 32-bit length at 14, the name bytes from 18, and
            // the root page number at 10.
            if (std::string(reinterpret_cast<const char*>(e) + 18, rt::db::getU32(e + 14)) == storage) root = rt::db::getU32(e + 10);
        }
    }
    // Depth first, from the root.
    std::vector<uint32_t> todo = {root};
    while (!todo.empty()) {
        uint32_t n = todo.back();
        todo.pop_back();
        const uint8_t* p = page(n);
        // A page of the leaf kind ends its branch.
        if (rt::db::getU32(p) == rt::db::kTableLeafPage) { pages.leaves.push_back(n); continue; }
        pages.interiors.push_back(n);
        // Every other page is treated as interior, and each of its entries names a child page at
        // entry offset 8.
        for (uint32_t at = 0; at < rt::db::getU16(p + 16); at += rt::db::getU16(p + 18 + at))
            todo.push_back(rt::db::getU32(p + 18 + at + 8));
    }
    return pages;
}

// Returns the keys on one leaf that a damaged copy of that leaf would take with it.
std::set<std::string> keysOnLeaf(const std::string& path, uint32_t leaf) {
    std::string bytes = readAll(path);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 64 + size_t(leaf) * 8192;
    std::set<std::string> keys;
    for (uint32_t at = 0; at < rt::db::getU16(p + 16); at += rt::db::getU16(p + 18 + at)) {
        const uint8_t* e = p + 18 + at;
        Value k;
        // Only entries whose state byte at offset 2 is 'A' count. The key is column 0, read within
        // the entry's length.
        if (e[2] == 'A' && rt::db::readColumn(e, rt::db::getU16(e), 0, k)) keys.insert(rt::db::valueText(k));
    }
    return keys;
}

// Writes a copy of from with the bytes replaced at header + page*8192 + offset. The source file is
// not changed.
void damage(const std::string& from, const std::string& to, uint32_t page, uint32_t offset, const std::string& bytes) {
    std::string file = readAll(from);
    file.replace(64 + size_t(page) * 8192 + offset, bytes.size(), bytes);
    std::ofstream(to, std::ios::binary) << file;
}

// A sound file passes with the last line "ok". Each damaged copy must exit 1, name the table and
// the page, and end with a line starting "damaged: ".
TEST(Dbtool, CheckPassesASoundFileAndNamesDamageInDamagedOnes) {
    ToolRun sound = dbtool("check " + quote(sample()));
    EXPECT_EQ(0u, sound.exitCode) << sound.out;
    EXPECT_EQ("ok", lastLine(sound.out));
    TablePages pages = pagesOf(sample(), "everything");
    ASSERT_GE(pages.interiors.size(), 1u);
    ASSERT_GE(pages.leaves.size(), 10u);
    // A leaf from the middle of the tree and the first interior page.
    uint32_t leaf = pages.leaves[pages.leaves.size() / 2], interior = pages.interiors.front();
    struct Case { const char* what; uint32_t page; uint32_t offset; std::string bytes; const char* says; };
    // The offsets follow the page layout that pagesOf reads: kind at 0, page number at 4, used
    // count at 16, the first entry's length at 18 and its state at 20. The interior case
    // overwrites the first entry's child page at 26 with 0x0FFFFFFF, which is 268435455.
    const Case cases[] = {
        {"leaf kind", leaf, 0, std::string("\x12\x34\x56\x78", 4), "wrong page kind"},
        {"leaf number", leaf, 4, std::string("\0\0\0\x01", 4), "page number field"},
        {"entry length", leaf, 18, std::string("\x7f\xff", 2), "entry length out of bounds"},
        {"entry state", leaf, 20, std::string("Q", 1), "unknown entry state"},
        {"used count", leaf, 16, std::string("\x7f\xff", 2), "used count past the page"},
        {"interior child", interior, 18 + 8, std::string("\x0f\xff\xff\xff", 4), "separator names page 268435455 past the file's end"},
    };
    // Every case starts again from the sound sample, so each copy carries exactly one damage.
    for (const auto& c : cases) {
        std::string path = dir() + "damaged.db";
        damage(sample(), path, c.page, c.offset, c.bytes);
        ToolRun r = dbtool("check " + quote(path));
        EXPECT_EQ(1u, r.exitCode) << c.what << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find("table everything: page " + std::to_string(c.page) + ": " + c.says))
            << c.what << "\n" << r.out;
        EXPECT_EQ(0u, lastLine(r.out).find("damaged: ")) << c.what;
    }
}

// Damaging a leaf's kind loses exactly that leaf's live rows. Damaging an interior page's kind
// loses none, because recover finds the leaves beneath it anyway. In both cases one page is given
// up, the recovered file passes check, and every other row keeps all its values.
TEST(Dbtool, RecoverKeepsEveryRowOutsideTheDamagedPages) {
    Rows original;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(sample()));
        original = engineRows(db, "everything", kAllColumns);
    }
    TablePages pages = pagesOf(sample(), "everything");
    // A leaf a third of the way along, whose live keys make up the rows expected to be lost.
    uint32_t leaf = pages.leaves[pages.leaves.size() / 3];
    std::set<std::string> lost = keysOnLeaf(sample(), leaf);
    ASSERT_FALSE(lost.empty());
    struct Case { const char* what; uint32_t page; uint32_t offset; std::string bytes; size_t rowsLost; };
    const Case cases[] = {
        {"a leaf", leaf, 0, std::string("\x12\x34\x56\x78", 4), lost.size()},
        // The leaves under a broken interior page are found by walking the file's pages.
        {"an interior page", pages.interiors.front(), 0, std::string("\x12\x34\x56\x78", 4), 0},
    };
    for (const auto& c : cases) {
        std::string damaged = dir() + "recover_in.db", out = dir() + "recover_out.db";
        damage(sample(), damaged, c.page, c.offset, c.bytes);
        DeleteFileA(out.c_str());
        ToolRun r = dbtool("recover " + quote(damaged) + " " + quote(out));
        ASSERT_EQ(0u, r.exitCode) << c.what << r.err;
        // For example, 1593 original rows with 150 keys on the leaf would expect 1443 in the leaf
        // case and 1593 in the interior case.
        size_t expectRows = original.size() - c.rowsLost;
        EXPECT_NE(std::string::npos, r.out.find("table everything: " + std::to_string(expectRows) + " rows recovered, 1 pages given up"))
            << c.what << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find("table odd name: 30 rows recovered, 0 pages given up")) << r.out;
        EXPECT_EQ(0u, dbtool("check " + quote(out)).exitCode) << c.what;
        DatabaseEngine db;
        ASSERT_TRUE(db.open(out));
        Rows back = engineRows(db, "everything", kAllColumns);
        EXPECT_EQ(expectRows, back.size()) << c.what;
        for (const auto& [key, row] : original) {
            auto it = back.find(key);
            // In the interior case rowsLost is 0, so every original row must come back, even those
            // on that leaf.
            if (c.rowsLost && lost.count(key)) continue;
            ASSERT_NE(back.end(), it) << c.what << ": row " << key << " lost";
            for (size_t i = 0; i < row.size(); ++i)
                EXPECT_TRUE(sameValue(row[i], it->second[i])) << c.what << ": key " << key << " column " << kAllColumns[i];
        }
    }
}

// The damage campaign's files (seeded mutations of a sound file). Whenever the
// engine itself meets damage, `check` exits 1 naming it; `check` never passes
// a file the engine finds damaged. `recover` always writes a sound file, and
// when the damage lies in t1's own tree, every t1 row on a page the mutation
// left alone comes back with all its values.
TEST(Dbtool, CheckAndRecoverOnTheDamageCampaignsFiles) {
    using namespace damagecampaign;
    // The scoped trace puts the seed in every failure message, so a failing campaign can be rerun
    // with it.
    const uint32_t seed = testseed::campaignSeed("DBTOOL_DAMAGE_SEED", "dbtool on damaged files");
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string soundPath = dir() + "campaign_sound.db", path = dir() + "campaign.db", out = dir() + "campaign_out.db";
    const std::vector<uint8_t> sound = soundFile(soundPath);
    const FileMap map(sound);
    const std::vector<std::string> t1Columns = {"name", "n", "body"};
    std::string t1Tree;
    Rows t1;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(soundPath));
        t1Tree = std::to_string(db.currentTables().find("t1")->id);
        t1 = engineRows(db, "t1", t1Columns);
    }
    // The leaf page each live t1 row lives on.
    std::map<std::string, uint32_t> leafOf;
    // Each live t1 row is mapped by name to its leaf in the sound file, so a row can be skipped
    // only when its own leaf was mutated.
    for (uint32_t n : map.pagesOf(t1Tree, true))
        for (const auto& e : map.pages[n].entries) {
            Value name;
            if (sound[e.offset + 2] == rt::db::kLive && rt::db::readColumn(sound.data() + e.offset, e.length, 0, name))
                leafOf[rt::db::valueText(name)] = n;
        }
    // Every row the engine reads has to be found on some leaf.
    ASSERT_EQ(t1.size(), leafOf.size());

    // The same seed yields the same series of mutated files.
    Mutator mutator(sound, seed);
    int engineFoundDamage = 0, rowChecks = 0;
    // 32 files, and more until one had its damage in t1's tree alone.
    int files = 0;
    // At least 32 files, more until some row check has happened, at most 200, and none once a
    // fatal failure has occurred.
    for (int i = 0; (i < 32 || rowChecks == 0) && i < 200 && !HasFatalFailure(); ++i, ++files) {
        int kind;
        const std::vector<uint8_t> bytes = mutator.next(&kind);
        const std::string what = "mutation " + std::to_string(i) + " (" + Mutator::kKinds[kind] + ")";
        std::set<uint32_t> changed;
        // The changed header and pages are found by comparing bytes with the sound file.
        bool headerChanged = !std::equal(bytes.begin(), bytes.begin() + kHeader, sound.begin());
        for (uint32_t n = 0; n < map.pages.size(); ++n)
            if (!std::equal(bytes.begin() + kHeader + n * kPage, bytes.begin() + kHeader + (n + 1) * kPage,
                            sound.begin() + kHeader + n * kPage))
                changed.insert(n);
        // No journal from an earlier iteration is left beside the new file.
        DeleteFileA((path + "-journal").c_str());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        // What an application would meet: the engine's integrity check and every row of every table.
        bool damaged = false;
        {
            DatabaseEngine db;
            std::string problem;
            // The file counts as damaged if it does not open, fails the engine's integrity check,
            // has a table whose cursor will not open, or leaves kErrDamaged after every column of
            // every row has been read.
            if (!db.open(path) || !rt::db::checkIntegrity(db, &problem)) damaged = true;
            else
                for (const auto& t : db.currentTables().all()) {
                    auto c = db.openTableCursor(t.name, {"*"}, nullptr);
                    while (c && c->next()) {
                        Value v;
                        for (int col = 0; col < c->columnCount(); ++col) c->columnValue(col, v);
                    }
                    // The error code is checked after each table has been read completely.
                    if (!c || db.lastErrorCode() == rt::db::kErrDamaged) damaged = true;
                }
        }
        ToolRun check = dbtool("check " + quote(path));
        // Any exit code other than 0 or 1 means check did not finish normally.
        ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 1) << what << ": exit code " << check.exitCode;
        // The check runs one way only: check may find damage the engine did not meet, but damage
        // the engine met must never pass.
        if (damaged) {
            ++engineFoundDamage;
            EXPECT_EQ(1u, check.exitCode) << what << ": the engine found damage that check passed\n" << check.out;
            EXPECT_EQ(0u, lastLine(check.out).find("damaged: ")) << what << "\n" << check.out;
            EXPECT_NE(std::string::npos, check.out.find("problem: ")) << what << "\n" << check.out;
        }

        DeleteFileA(out.c_str());
        ToolRun recover = dbtool("recover " + quote(path) + " " + quote(out));
        if (recover.exitCode != 0) {
            // Only a file whose header or catalog cannot be read at all yields nothing.
            EXPECT_TRUE(headerChanged || !changed.empty()) << what << ": " << recover.err << recover.out;
            continue;
        }
        EXPECT_EQ(0u, dbtool("check " + quote(out)).exitCode) << what << ": the recovered file is not sound";
        // Rows are compared only when the header is intact and every changed page belongs to t1's
        // tree.
        bool onlyT1 = !headerChanged && !changed.empty();
        for (uint32_t n : changed) onlyT1 = onlyT1 && map.pages[n].tree == t1Tree;
        if (!onlyT1) continue;
        DatabaseEngine db;
        ASSERT_TRUE(db.open(out)) << what;
        Rows back = engineRows(db, "t1", t1Columns);
        // Rows on mutated leaves are skipped, and every other t1 row must come back whole.
        for (const auto& [key, row] : t1) {
            if (changed.count(leafOf[key])) continue;
            ++rowChecks;
            auto it = back.find(key);
            ASSERT_NE(back.end(), it) << what << ": row " << key << " lost\n" << recover.out;
            for (size_t c = 0; c < row.size(); ++c)
                EXPECT_TRUE(sameValue(row[c], it->second[c])) << what << ": row " << key << " column " << t1Columns[c];
        }
    }
    std::printf("%d of %d damaged files met as damage by the engine; %d rows checked after recovery\n",
                engineFoundDamage, files, rowChecks);
    // The campaign must both have met damage and have checked rows, or it proved nothing.
    EXPECT_GT(engineFoundDamage, 0);
    EXPECT_GT(rowChecks, 0);
}

// A backup taken while another process commits one row per statement holds
// rows 1..n for some n: a committed state, never half of a commit.
TEST(Dbtool, BackupWhileAnotherProcessCommitsIsACommittedState) {
    // A second dbtool process runs 400 single-row inserts through its shell while six backups are
    // taken. Each backup must pass check and hold rows 1 to n with no gap.
    std::string path = dir() + "busy.db", script = dir() + "writer.sql";
    DeleteFileA(path.c_str());
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_EQ(0, db.execute("create table t (n integer, pad varchar, primary key (n))").code);
        ASSERT_TRUE(db.commit());
    }
    {
        std::ofstream s(script, std::ios::binary);
        // Each insert is its own statement of 300 padding characters.
        for (int n = 1; n <= 400; ++n) s << "insert into t (n, pad) values (" << n << ", '" << std::string(300, 'p') << "');\n";
    }
    // The tag "writer" keeps this run's output files apart from the "run" files of the backups
    // taken meanwhile.
    PROCESS_INFORMATION writer = start("sql " + quote(path), script, "writer");
    std::set<size_t> seen;
    // Backups run one after another while the writer works.
    for (int round = 0; round < 6; ++round) {
        std::string copy = dir() + "backup" + std::to_string(round) + ".db";
        ToolRun r = dbtool("backup " + quote(path) + " " + quote(copy));
        ASSERT_EQ(0u, r.exitCode) << r.err;
        EXPECT_EQ(0u, dbtool("check " + quote(copy)).exitCode) << round;
        DatabaseEngine db;
        ASSERT_TRUE(db.open(copy));
        Rows rows = engineRows(db, "t", {"n"});
        // n is the primary key, so finding every number from 1 to the row count means the rows are
        // exactly 1 to n.
        for (size_t n = 1; n <= rows.size(); ++n) ASSERT_TRUE(rows.count(std::to_string(n))) << round << ": row " << n;
        // How many distinct states were caught depends on timing, so it is only printed.
        seen.insert(rows.size());
    }
    ToolRun w = finish(writer, "writer");
    EXPECT_EQ(0u, w.exitCode) << w.err;
    std::printf("backups held %zu different committed states\n", seen.size());
}

// copy --to odbc: into the private PostgreSQL server that dbtool_odbc_test.sh
// starts (it sets DBTOOL_ODBC_CONNECTION); every value is read back through
// ODBC and compared with the file's. Skipped when run without that server.
class OdbcReader {
public:
    // Connects with ODBC 3 behaviour and without any prompt. connected() reports whether the
    // connection was made.
    explicit OdbcReader(const std::string& connection) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        // A connection string that is incomplete fails rather than opening a dialog.
        connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0,
                                                    nullptr, SQL_DRIVER_NOPROMPT));
        // Texts come back as UTF-8, whatever the server's own encoding.
        if (connected_) query("SET client_encoding TO 'UTF8'");
    }
    ~OdbcReader() {
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        if (connected_) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    bool connected() const { return connected_; }
    // One statement at a time: query and keyColumns free the previous statement, so its rows must
    // be read first.
    bool query(const std::string& sql) {
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
        return SQL_SUCCEEDED(SQLExecDirect(stmt_, (SQLCHAR*)sql.c_str(), SQL_NTS));
    }
    bool next() { return SQL_SUCCEEDED(SQLFetch(stmt_)); }
    SQLHSTMT statement() const { return stmt_; }
    // The primary key's columns of a table, in key order.
    std::vector<std::string> keyColumns(const std::string& table) {
        // The same single statement handle is reused for the catalog call.
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
        std::vector<std::string> names;
        // Rows come in the order ODBC defines for primary keys, which is key order within one
        // table.
        if (!SQL_SUCCEEDED(SQLPrimaryKeys(stmt_, nullptr, 0, nullptr, 0, (SQLCHAR*)table.c_str(), SQL_NTS))) return names;
        while (next()) {
            char name[256] = {};
            SQLLEN indicator = 0;
            // Column 4 of the SQLPrimaryKeys result is the column name.
            SQLGetData(stmt_, 4, SQL_C_CHAR, name, sizeof name, &indicator);
            names.push_back(name);
        }
        return names;
    }
    // One column of the current row as the engine would hold it for the type.
    Value value(int column, uint8_t type) {
        // Fixed-size types are read in one SQLGetData into the matching C type, and a null
        // indicator gives the engine's null Value.
        SQLUSMALLINT c = SQLUSMALLINT(column);
        SQLLEN indicator = 0;
        // Returns false for SQL NULL, and failure of the call itself is a test failure.
        auto fixed = [&](SQLSMALLINT cType, void* target, SQLLEN size) {
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt_, c, cType, target, size, &indicator))) << "column " << column;
            return indicator != SQL_NULL_DATA;
        };
        switch (type) {
        case rt::db::kTypeSmallInt: { SQLSMALLINT x = 0; return fixed(SQL_C_SSHORT, &x, sizeof x) ? Value::ofInteger(x, type) : Value(); }
        case rt::db::kTypeInteger: { SQLINTEGER x = 0; return fixed(SQL_C_SLONG, &x, sizeof x) ? Value::ofInteger(x, type) : Value(); }
        case rt::db::kTypeBoolean: { SQLCHAR x = 0; return fixed(SQL_C_BIT, &x, sizeof x) ? Value::ofInteger(x, type) : Value(); }
        case rt::db::kTypeFloat: { SQLREAL x = 0; return fixed(SQL_C_FLOAT, &x, sizeof x) ? Value::ofReal(x, type) : Value(); }
        case rt::db::kTypeDouble: { SQLDOUBLE x = 0; return fixed(SQL_C_DOUBLE, &x, sizeof x) ? Value::ofReal(x, type) : Value(); }
        case rt::db::kTypeDate: {
            SQL_DATE_STRUCT d{};
            return fixed(SQL_C_TYPE_DATE, &d, sizeof d) ? Value::ofParts(type, d.year, d.month, d.day) : Value();
        }
        case rt::db::kTypeTime: {
            SQL_TIME_STRUCT t{};
            return fixed(SQL_C_TYPE_TIME, &t, sizeof t) ? Value::ofParts(type, t.hour, t.minute, t.second) : Value();
        }
        default: {
            // Texts (UTF-8, back in the code page) and bytes whole, read in pieces.
            SQLSMALLINT cType = type == rt::db::kTypeLongVarBinary ? SQL_C_BINARY : SQL_C_CHAR;
            // Long values are read in 64 KB pieces until a piece returns SQL_SUCCESS or no data is
            // left.
            std::string whole;
            // The buffer is static, so every call shares the same 64 KB.
            static char piece[65536];
            for (;;) {
                // SQL_SUCCESS_WITH_INFO means the value went on past this piece.
                SQLRETURN r = SQLGetData(stmt_, c, cType, piece, sizeof piece, &indicator);
                if (r == SQL_NO_DATA) break;
                EXPECT_TRUE(SQL_SUCCEEDED(r)) << "column " << column;
                if (!SQL_SUCCEEDED(r)) break;
                if (indicator == SQL_NULL_DATA) return Value();
                // A text piece gives up one byte to its terminator, so it adds at most 65535
                // bytes. A full binary piece adds 65536. For example, 150,000 bytes arrive as
                // 65536, 65536 and 18928.
                size_t room = sizeof piece - (cType == SQL_C_CHAR ? 1 : 0);
                // A piece reported without a total, or one larger than the room, has filled the
                // buffer.
                whole.append(piece, indicator == SQL_NO_TOTAL || size_t(indicator) > room ? room : size_t(indicator));
                if (r == SQL_SUCCESS) break;
            }
            // Texts arrive as UTF-8 because of the client_encoding set at connect time, and are
            // converted back to the code page to match the file's texts.
            if (cType == SQL_C_CHAR) whole = fromUtf8(whole);
            return Value::ofText(whole, type);
        }
        }
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    bool connected_ = false;
};

// Copies the sample to the server, then reads every value back through ODBC. A second copy must
// find the tables already there and change nothing, and an unreachable server must fail with the
// driver's SQLSTATE.
TEST(DbtoolOdbc, CopyToAServerHoldsEveryValueAndNeverTouchesAnExistingTable) {
    const char* server = std::getenv("DBTOOL_ODBC_CONNECTION");
    // Without the connection string the test is skipped.
    if (!server || !*server) GTEST_SKIP() << "no server: run by dbtool_odbc_test.sh";
    const std::string connection = server;
    Rows original, odd;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(sample()));
        original = engineRows(db, "everything", kAllColumns);
        odd = engineRows(db, "odd name", {"x", "order"});
    }
    // The target is named as "odbc:" followed by the connection string.
    ToolRun copy = dbtool("copy " + quote(sample()) + " --to " + quote("odbc:" + connection));
    ASSERT_EQ(0u, copy.exitCode) << copy.err << copy.out;
    EXPECT_NE(std::string::npos, copy.out.find("table everything: " + std::to_string(original.size()) + " rows copied\n"))
        << copy.out;
    EXPECT_NE(std::string::npos, copy.out.find("table odd name: 30 rows copied\n")) << copy.out;

    // A second connection of the test's own, separate from dbtool's, is used to read the copy.
    OdbcReader server2(connection);
    ASSERT_TRUE(server2.connected());
    ASSERT_TRUE(server2.query("select k, s, i, v, f, d, dt, tm, b, lt, lb from everything"));
    // The types are listed in kAllColumns order, so value i + 1 is column kAllColumns[i].
    const uint8_t types[] = {rt::db::kTypeInteger, rt::db::kTypeSmallInt, rt::db::kTypeInteger, rt::db::kTypeVarChar,
                             rt::db::kTypeFloat, rt::db::kTypeDouble, rt::db::kTypeDate, rt::db::kTypeTime,
                             rt::db::kTypeBoolean, rt::db::kTypeLongVarChar, rt::db::kTypeLongVarBinary};
    size_t rows = 0, longest = 0, negativeZeros = 0;
    std::set<std::string> seen;
    while (server2.next()) {
        ++rows;
        std::vector<Value> row;
        for (int i = 0; i < 11; ++i) row.push_back(server2.value(i + 1, types[i]));
        std::string key = rt::db::valueText(row[0]);
        auto it = original.find(key);
        ASSERT_NE(original.end(), it) << "key " << key;
        // No key may come back twice.
        EXPECT_TRUE(seen.insert(key).second) << "key " << key << " twice";
        for (size_t i = 0; i < 11; ++i)
            EXPECT_TRUE(sameValue(it->second[i], row[i])) << "key " << key << " column " << kAllColumns[i] << ": '"
                                                         << rt::db::valueText(it->second[i]).substr(0, 60) << "' came back as '"
                                                         << rt::db::valueText(row[i]).substr(0, 60) << "'";
        // The longest lt value that came back, for the check against the file below.
        longest = std::max(longest, row[9].text.size());
        // Counts doubles that came back as -0.0.
        if (row[5].type == rt::db::kTypeDouble && row[5].real == 0 && std::signbit(row[5].real)) ++negativeZeros;
    }
    EXPECT_EQ(original.size(), rows);
    size_t longestThere = 0;
    for (const auto& [key, row] : original) longestThere = std::max(longestThere, row[9].text.size());
    EXPECT_GT(longestThere, 8192u);
    EXPECT_EQ(longestThere, longest);  // the longest text, past several chunks, whole
    EXPECT_GT(negativeZeros, 0u);  // -0.0 keeps its sign
    ASSERT_TRUE(server2.query("select x, \"order\" from \"odd name\""));
    size_t oddRows = 0;
    while (server2.next()) {
        ++oddRows;
        Value x = server2.value(1, rt::db::kTypeVarChar), order = server2.value(2, rt::db::kTypeInteger);
        auto it = odd.find(rt::db::valueText(x));
        ASSERT_NE(odd.end(), it);
        EXPECT_TRUE(sameValue(it->second[1], order)) << rt::db::valueText(x);
    }
    EXPECT_EQ(30u, oddRows);
    // The copy also has to recreate the primary key on the server.
    EXPECT_EQ(std::vector<std::string>{"k"}, server2.keyColumns("everything"));

    // A second copy finds the tables there: it fails and writes nothing.
    ToolRun again = dbtool("copy " + quote(sample()) + " --to " + quote("odbc:" + connection));
    // The table count stays at the first copy's row count.
    EXPECT_EQ(1u, again.exitCode) << again.out;
    EXPECT_NE(std::string::npos, again.err.find("already exists on the target")) << again.err;
    ASSERT_TRUE(server2.query("select count(*) from everything"));
    ASSERT_TRUE(server2.next());
    // Both sides are compared as the engine's integer.
    EXPECT_EQ(Value::ofInteger(int32_t(original.size())).integer, server2.value(1, rt::db::kTypeInteger).integer);

    // A server that is not there: the driver's SQLSTATE and message, exit code 1.
    ToolRun refused = dbtool("copy " + quote(sample()) + " --to " +
                             quote("odbc:DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=1;Database=rtdb;Uid=rt;Pwd=rt"));
    // Nothing listens on port 1, so the connection is refused.
    EXPECT_EQ(1u, refused.exitCode);
    // Standard error begins with the driver's SQLSTATE, 08001.
    EXPECT_EQ(0u, refused.err.find("odbc: connect: [08001] ")) << refused.err;
}

}  // namespace
