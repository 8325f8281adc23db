// The ODBC data source's own cost: the same work through the runtime (the
// Database object, the "ODBC" data source plug-in, cursor fields read as
// StringValue) and through plain ODBC calls in this program, over the same
// server and connection string. Prints seconds for each and the ratio
// data source / plain ODBC (target at most 1.2). The plain program reads the
// usual way, SQLFetch and SQLGetData for each value; the read is also set
// against a plain program that fetches blocks of rows into bound arrays.
//
// Then a database file mapped to the server (a database mapping, the
// runtime's own SQL over the server's table): key lookups on a 1,000,000-row
// table against the same lookup through plain ODBC (target at most 2), and
// the whole table read, against plain ODBC reading it row by row and in
// blocks. bench/odbc_bench.sh starts a private PostgreSQL server and sets
// ODBC_BENCH_CONNECTION.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "loader/layer_assembly.h"
#include "loader/plugin_files.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/memory.h"

using namespace rt;

namespace {

constexpr int kInserts = 10000;
constexpr int kReadRows = 100000;
constexpr int kMappedRows = 1000000;
constexpr int kLookups = 2000;
volatile size_t sink;

std::string insertText(int i) {
    return "insert into ins (id, name, price, qty) values (" + std::to_string(i) + ", 'name" + std::to_string(i * 7919 % 100000) +
           "', " + std::to_string(i % 1000) + ".25, " + std::to_string(i % 50) + ")";
}

// ---- plain ODBC ----
struct Plain {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    bool open(const std::string& connection) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLRETURN r = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r)) return false;
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        return true;
    }
    void exec(const std::string& sql) {
        SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQLINTEGER(sql.size()));
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    void commit() { SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT); }
    // Every column of every row fetched as text.
    size_t read(const char* sql) {
        size_t n = 0;
        SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        char buffer[256];
        SQLLEN indicator;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
                n += size_t(indicator > 0 ? indicator : 0);
            }
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        commit();  // ends the read's transaction, as the data source's cursor leaves none open either
        return n;
    }
    // The same, the way a program tuned for speed reads: every column bound
    // as text to column-wise arrays, a block of rows per SQLFetch.
    size_t readBlocks(const char* sql) {
        constexpr SQLULEN kRows = 256;
        constexpr SQLLEN kWidth = 64;
        size_t n = 0;
        SQLULEN fetched = 0;
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        std::vector<char> values(size_t(columns) * kRows * kWidth);
        std::vector<SQLLEN> lengths(size_t(columns) * kRows);
        for (SQLSMALLINT c = 0; c < columns; ++c)
            SQLBindCol(stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR, &values[size_t(c) * kRows * kWidth], kWidth,
                       &lengths[size_t(c) * kRows]);
        while (SQL_SUCCEEDED(SQLFetch(stmt)))
            for (SQLSMALLINT c = 0; c < columns; ++c)
                for (SQLULEN r = 0; r < fetched; ++r) {
                    SQLLEN length = lengths[size_t(c) * kRows + r];
                    n += size_t(length > 0 ? length : 0);
                }
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLFreeStmt(stmt, SQL_UNBIND);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        commit();
        return n;
    }
    // One row by its key, every column as text; the program goes on in its transaction.
    size_t lookup(const std::string& sql) {
        size_t n = 0;
        SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQLINTEGER(sql.size()));
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        char buffer[256];
        SQLLEN indicator;
        while (SQL_SUCCEEDED(SQLFetch(stmt)))
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
                n += size_t(indicator > 0 ? indicator : 0);
            }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return n;
    }
};

// ---- through the runtime ----
struct Ours {
    ObjRef db;
    void exec(const std::string& sql) { databaseSQLExecute(db.get(), Str(sql).get()); }
    size_t read(const char* sql) {
        size_t n = 0;
        ObjRef c = ObjRef::adopt(databaseSQLSelect(db.get(), Str(sql).get()));
        int columns = cursorFieldCount(c.get(), 0);
        std::vector<ObjRef> fields;
        for (int i = 1; i <= columns; ++i) fields.push_back(ObjRef::adopt(cursorGetFieldByIndex(c.get(), i)));
        for (; c.get() && !cursorEOFGetter(c.get(), 0); cursorMoveNext(c.get()))
            for (auto& f : fields) n += size_t(strView(Str::adopt(cursorFieldStringValueGetter(f.get(), 0)).get()).size());
        return n;
    }
};

// The sides take turns, so that a busy moment of the machine falls on all
// alike; the best run of each counts.
std::vector<double> alternating(int runs, const std::vector<std::function<void()>>& sides) {
    std::vector<double> best(sides.size(), 1e30);
    for (int i = 0; i < runs; ++i)
        for (size_t s = 0; s < sides.size(); ++s) best[s] = std::min(best[s], bench::bestOf(1, sides[s]));
    return best;
}

void report(const char* what, double ours, double plain, const char* name, const char* target) {
    std::printf("%-34s data source %8.3f s  plain ODBC %8.3f s  ratio %5.2f\n", what, ours, plain,
                plain > 0 ? ours / plain : 0.0);
    bench::printRatio(std::string("odbc.") + name, plain > 0 ? ours / plain : 0.0, target);
}

std::string lookupText(int i) {
    return "select id, name, price, qty from mapped where id = " + std::to_string(1 + i * 7919 % kMappedRows);
}

// A database file the mapping sends to the server, over a 1,000,000-row table.
int mappedTable(Plain& plain, Ours& source, const char* connection) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string mappingPath = std::string(temp) + "odbc_bench_" + std::to_string(GetCurrentProcessId()) + ".databases";
    if (FILE* f = std::fopen(mappingPath.c_str(), "wb")) {
        std::fprintf(f, "mapped_bench.db = odbc:%s\n", connection);
        std::fclose(f);
    }
    SetEnvironmentVariableA("RUNTIME_DATABASES", mappingPath.c_str());
    source.exec("create table mapped (id integer, name varchar(30), price double precision, qty integer, primary key (id))");
    source.exec("insert into mapped select g, 'name' || g, g * 1.5, g % 50 from generate_series(1, " +
                std::to_string(kMappedRows) + ") g");
    databaseCommit(source.db.get());
    ObjRef item = ObjRef::adopt(newObject(builtInClass("FolderItem")));
    auto* base = reinterpret_cast<uint8_t*>(item.get());
    base[layout::folderItem::HasPath] = 1;
    *reinterpret_cast<StringValue**>(base + layout::folderItem::Path) = strFromView(std::string(temp) + "mapped_bench.db");
    Ours mapped{ObjRef::adopt(openMORXDatabase(item.get()))};
    if (databaseErrorCodeGetter(mapped.db.get(), 0)) {
        std::printf("the mapped database failed: %s\n",
                    strView(Str::adopt(databaseErrorStringGetter(mapped.db.get(), 0)).get()).data());
        return 1;
    }
    std::vector<double> t = alternating(5, {[&] { for (int i = 0; i < kLookups; ++i) sink = mapped.read(lookupText(i).c_str()); },
                                            [&] { for (int i = 0; i < kLookups; ++i) sink = plain.lookup(lookupText(i)); }});
    report("2,000 key lookups, 1,000,000 rows", t[0], t[1], "mapped_lookups_vs_plain", "<=2");
    std::printf("%-34s mapped %8.1f us  plain ODBC %8.1f us per lookup  (target: ratio at most 2)\n", "",
                t[0] / kLookups * 1e6, t[1] / kLookups * 1e6);
    const char* all = "select id, name, price, qty from mapped";
    t = alternating(3, {[&] { sink = mapped.read(all); }, [&] { sink = plain.read(all); },
                        [&] { sink = plain.readBlocks(all); }});
    report("1,000,000-row read, mapped", t[0], t[1], "mapped_read_vs_plain", "-");
    report("  the same against block fetches", t[0], t[2], "mapped_read_vs_block_fetches", "-");
    std::printf("%-34s mapped %8.0f rows/s  plain ODBC %8.0f rows/s  in blocks %8.0f rows/s\n", "", kMappedRows / t[0],
                kMappedRows / t[1], kMappedRows / t[2]);
    mapped.db = ObjRef();
    plain.commit();
    source.exec("drop table mapped");
    databaseCommit(source.db.get());
    DeleteFileA(mappingPath.c_str());
    return 0;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* connection = std::getenv("ODBC_BENCH_CONNECTION");
    if (!connection || !*connection) {
        std::printf("skipped: ODBC_BENCH_CONNECTION is not set (bench/odbc_bench.sh starts a server and sets it)\n");
        return 0;
    }
    initGlobalLock();
    assembleRuntimeLayers();
    buildBuiltInClasses();
    char exe[MAX_PATH];
    std::string folder(exe, GetModuleFileNameA(nullptr, exe, sizeof exe));
    folder.resize(folder.find_last_of('\\') + 1);
    pluginHooks().loadPlugin((folder + "..\\datasource_odbc.dll").c_str());

    Plain plain;
    Ours ours{ObjRef::adopt(databaseOpenDataSource(Str("ODBC").get(), Str(connection).get()))};
    if (!plain.open(connection)) {
        std::printf("plain ODBC could not connect\n");
        return 1;
    }
    ours.exec("create table ins (id integer, name varchar(30), price double precision, qty integer)");
    ours.exec("create table big (id integer, name varchar(30), price double precision, qty integer)");
    ours.exec("insert into big select g, 'name' || g, g * 1.5, g % 50 from generate_series(1, " +
              std::to_string(kReadRows) + ") g");
    databaseCommit(ours.db.get());
    if (databaseErrorCodeGetter(ours.db.get(), 0)) {
        std::printf("the data source failed: %s\n", strView(Str::adopt(databaseErrorStringGetter(ours.db.get(), 0)).get()).data());
        return 1;
    }

    auto insertsOurs = [&] {
        ours.exec("delete from ins");
        for (int i = 0; i < kInserts; ++i) ours.exec(insertText(i));
        databaseCommit(ours.db.get());
    };
    auto insertsPlain = [&] {
        plain.exec("delete from ins");
        for (int i = 0; i < kInserts; ++i) plain.exec(insertText(i));
        plain.commit();
    };
    std::vector<double> t = alternating(5, {insertsOurs, insertsPlain});
    report("10,000 inserts, one commit", t[0], t[1], "inserts_vs_plain", "<=1.2");
    const char* select = "select id, name, price, qty from big";
    t = alternating(7, {[&] { sink = ours.read(select); }, [&] { sink = plain.read(select); },
                        [&] { sink = plain.readBlocks(select); }});
    report("100,000-row read, 4 columns", t[0], t[1], "read_vs_plain", "<=1.2");
    // Not the target: against a plain program that fetches blocks of rows
    // (the data source does so too where the driver allows it).
    report("  the same against block fetches", t[0], t[2], "read_vs_block_fetches", "-");
    plain.commit();
    ours.exec("drop table ins");
    ours.exec("drop table big");
    databaseCommit(ours.db.get());
    return mappedTable(plain, ours, connection);
}
