// The same statements over the same generated tables on our engine (through
// the Database object and cursorFieldStringValueGetter) and on SQLite; the
// results must agree. Where our SQL dialect differs on purpose the SQLite text
// is adjusted (see DialectBridge) or our behaviour is asserted on its own.
//
// A third party runs every statement too: the "MemoryEngine" data source of a
// test plug-in, an engine with storage of its own that offers only table
// cursors and schema operations. The runtime's executor does its joins,
// sorting, grouping, UPDATE and DELETE, and its rows must agree with the
// built-in engine's (this part runs also without the SQLite reference).
//
// With DATABASE_DIFF_SERVER (an ODBC connection string) and a database mapping
// that sends "served.db" there, a fourth party runs every statement on a
// database server: its rows, in the same order, and its errors must be the
// built-in engine's (database_diff_server_test.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/server_connection.h"
#include "loader/layer_assembly.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "loader/plugin_files.h"
#include "sqlite_session.h"

using namespace rt;
using Rows = std::vector<std::vector<std::string>>;

namespace {

enum Kind { Int, Text, Real, Date, Time, Bool };
struct Column {
    const char* name;
    Kind kind;
    const char* ours;
    const char* sqlite;
    bool nullable;
};
struct Table {
    const char* name;
    std::vector<Column> columns;  // declaration order; the first is the primary key
};

const Table kEmp = {"emp", {{"id", Int, "integer", "INTEGER", false}, {"name", Text, "varchar", "TEXT COLLATE NOCASE", false},
                            {"dept", Text, "varchar", "TEXT COLLATE NOCASE", false}, {"salary", Real, "double", "REAL", false},
                            {"level", Int, "smallint", "INTEGER", false}, {"hired", Date, "date", "TEXT", false},
                            {"start", Time, "time", "TEXT", false}, {"active", Bool, "boolean", "TEXT", false},
                            {"manager", Int, "integer", "INTEGER", true}, {"note", Text, "varchar", "TEXT COLLATE NOCASE", true}}};
const Table kDept = {"dept", {{"code", Text, "varchar", "TEXT COLLATE NOCASE", false},
                              {"title", Text, "varchar", "TEXT COLLATE NOCASE", false}, {"floor", Int, "integer", "INTEGER", false}}};
const Table kProj = {"proj", {{"pid", Int, "integer", "INTEGER", false}, {"owner", Int, "integer", "INTEGER", false},
                              {"pname", Text, "varchar", "TEXT COLLATE NOCASE", false}, {"budget", Real, "float", "REAL", false},
                              {"due", Date, "date", "TEXT", true}}};
const char* const kDepts[] = {"ops", "dev", "qa", "hr", "fin"};
const char* const kWords[] = {"Alder", "Birch", "cedar", "Dogwood", "Elm", "fir", "Ginkgo", "Hazel", "Ivy",
                              "Juniper", "Kapok", "Larch", "Maple", "Nettle", "Oak", "pine", "Quince", "Rowan"};

// Texts are letters, digits and blanks only: there our case-folded ordering
// (to upper case) and SQLite's NOCASE (to lower case) agree.
class Data {
public:
    explicit Data(uint32_t seed) : rng_(seed) {}
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    std::string word() { return kWords[pick(18)]; }
    std::string literal(Kind k) {
        char b[40];
        switch (k) {
        case Int: return std::to_string(pick(60));
        case Text: return "'" + word() + (pick(2) ? " " + std::to_string(pick(5)) : "") + "'";
        case Real: std::snprintf(b, sizeof b, "%d.%d", 20000 + pick(60000), pick(4) * 25); return b;
        case Date: std::snprintf(b, sizeof b, "'%04d-%02d-%02d'", 1990 + pick(30), 1 + pick(12), 1 + pick(28)); return b;
        case Time: std::snprintf(b, sizeof b, "'%02d:%02d:%02d'", pick(24), pick(60), pick(60)); return b;
        case Bool: return pick(2) ? "'true'" : "'false'";
        }
        return "";
    }
    std::mt19937 rng_;
};

// Date and time texts without leading zeros in their parts; numbers as numbers.
std::string normalized(const std::string& v) {
    int a, b, c;
    char s1, s2, rest;
    if (std::sscanf(v.c_str(), "%d%c%d%c%d%c", &a, &s1, &b, &s2, &c, &rest) == 5 && s1 == s2 && (s1 == '-' || s1 == ':'))
        return std::to_string(a) + s1 + std::to_string(b) + s1 + std::to_string(c);
    return v;
}

bool sameCell(const std::string& x, const std::string& y) {
    std::string a = normalized(x), b = normalized(y);
    if (a == b) return true;
    char* ea;
    char* eb;
    double da = std::strtod(a.c_str(), &ea), db = std::strtod(b.c_str(), &eb);
    if (a.empty() || b.empty() || *ea || *eb) return false;
    return std::fabs(da - db) <= 1e-6 * std::max(1.0, std::fabs(db));
}

std::string show(const Rows& rows) {
    std::string s;
    for (size_t i = 0; i < rows.size() && i < 12; ++i) {
        s += "\n  ";
        for (auto& c : rows[i]) s += c + "|";
    }
    if (rows.size() > 12) s += "\n  ... " + std::to_string(rows.size()) + " rows";
    return s;
}

std::string canonical(const std::vector<std::string>& row) {
    std::string s;
    for (auto& c : row) {
        std::string n = normalized(c);
        char* e;
        double d = std::strtod(n.c_str(), &e);
        if (!n.empty() && !*e) {
            char b[40];
            std::snprintf(b, sizeof b, "%.6g", d);
            n = b;
        }
        s += n + "\x01";
    }
    return s;
}

// The server named by DATABASE_DIFF_SERVER, for the served party; "" without one.
std::string serverConnection() {
    const char* c = std::getenv("DATABASE_DIFF_SERVER");
    return c ? c : "";
}

// Drops the tables the tests make on the server, so each test starts empty.
void dropServerTables() {
    rt::db::ServerConnection c;
    ASSERT_TRUE(c.connect(serverConnection())) << c.error().text;
    ASSERT_TRUE(c.execute("DROP TABLE IF EXISTS emp, dept, proj, kept, codes")) << c.error().text;
    ASSERT_TRUE(c.endTransaction(true));
}

// A path in the temporary folder.
std::string tempPath(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return temp + name;
}

bool sameRows(Rows a, Rows b, bool ordered) {
    if (a.size() != b.size()) return false;
    if (!ordered) {
        auto byCanonical = [](const auto& x, const auto& y) { return canonical(x) < canonical(y); };
        std::sort(a.begin(), a.end(), byCanonical);
        std::sort(b.begin(), b.end(), byCanonical);
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (!sameCell(a[i][j], b[i][j])) return false;
    }
    return true;
}

// Our side: a database file opened through the Database object.
class Ours {
public:
    explicit Ours(const std::string& path) {
        item_ = ObjRef::adopt(newObject(builtInClass("FolderItem")));
        auto* base = reinterpret_cast<uint8_t*>(item_.get());
        base[layout::folderItem::HasPath] = 1;
        *reinterpret_cast<StringValue**>(base + layout::folderItem::Path) = strFromView(path);
        db_ = ObjRef::adopt(newMORXDatabase(item_.get()));
    }
    explicit Ours(ObjRef database) : db_(std::move(database)) {}
    int exec(const std::string& sql) {
        databaseSQLExecute(db_.get(), Str(sql).get());
        return databaseErrorCodeGetter(db_.get(), 0);
    }
    Rows query(const std::string& sql, bool* ok) {
        ObjRef c = ObjRef::adopt(databaseSQLSelect(db_.get(), Str(sql).get()));
        *ok = c.get() != nullptr;
        Rows rows;
        for (; c.get() && !cursorEOFGetter(c.get(), 0); cursorMoveNext(c.get())) {
            std::vector<std::string> row;
            for (int i = 1; i <= cursorFieldCount(c.get(), 0); ++i) {
                ObjRef f = ObjRef::adopt(cursorGetFieldByIndex(c.get(), i));
                Str v = Str::adopt(cursorFieldStringValueGetter(f.get(), 0));
                row.emplace_back(v.view());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
    std::string error() { return std::string(Str::adopt(databaseErrorStringGetter(db_.get(), 0)).view()); }
    int code() { return databaseErrorCodeGetter(db_.get(), 0); }
    ObjectInstance* database() { return db_.get(); }

private:
    ObjRef item_, db_;
};

// One comparison, written in both dialects.
struct Query {
    std::string ours, sqlite;
    bool ordered = false;
};

// Our "*" lists a table's columns by name, not in declaration order.
std::string starColumns(const Table& t, const std::string& prefix) {
    std::vector<std::string> names;
    for (auto& c : t.columns) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    std::string s;
    for (auto& n : names) s += (s.empty() ? "" : ", ") + prefix + n;
    return s;
}

// A condition tree, right-nested as our parser builds it: "a and b or c" is
// a and (b or c) for us, so SQLite gets the parentheses spelled out.
struct Cond {
    std::string comparison;
    std::string connective;  // "", "and", "or"
    std::shared_ptr<Cond> rest;
    std::string ours() const { return connective.empty() ? comparison : comparison + " " + connective + " " + rest->ours(); }
    std::string sqlite() const {
        return connective.empty() ? comparison : "(" + comparison + ") " + connective + " (" + rest->sqlite() + ")";
    }
};

std::string comparison(Data& d, const std::string& prefix, const Column& c) {
    static const char* const ordered[] = {"=", "<", ">", "<=", ">=", "<>"};
    std::string left = prefix + c.name;
    int choice = d.pick(c.kind == Text ? 10 : 8);
    if (c.nullable && choice >= 6 && choice < 8) return left + (choice == 6 ? " is null" : " is not null");
    if (c.kind == Text && choice >= 8) {
        std::string w = d.word();
        std::string pattern = d.pick(2) ? w.substr(0, 2) + "%" : "%" + w.substr(1, 2) + "_%";
        return left + (choice == 8 ? " like '" : " not like '") + pattern + "'";
    }
    return left + " " + ordered[choice % 6] + " " + d.literal(c.kind);
}

std::shared_ptr<Cond> condition(Data& d, const Table& t, const std::string& prefix, int depth = 0) {
    auto c = std::make_shared<Cond>();
    const Column* col;
    do col = &t.columns[size_t(d.pick(int(t.columns.size())))];
    while (col->kind == Bool);  // our booleans never compare: see DialectDifferences
    c->comparison = comparison(d, prefix, *col);
    if (depth < 2 && d.pick(2)) {
        c->connective = d.pick(2) ? "and" : "or";
        c->rest = condition(d, t, prefix, depth + 1);
    }
    return c;
}

class DatabaseDiff : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef HAVE_SQLITE_REFERENCE
        std::printf("SQLite reference missing (npm pack better-sqlite3@12): only the plug-in engine is compared\n");
#endif
        initGlobalLock();
        assembleRuntimeLayers();
        buildBuiltInClasses();
        static bool pluginLoaded = (pluginHooks().loadPlugin(TEST_PLUGIN_DIR "/plugtest_memory_engine_plugin.dll"), true);
        (void)pluginLoaded;
        static int store = 0;
        std::string storeName = "diff" + std::to_string(++store);
        plugged = std::make_unique<Ours>(ObjRef::adopt(databaseOpenDataSource(Str("memoryengine").get(), Str(storeName).get())));
        if (!serverConnection().empty()) {
            dropServerTables();
            served = std::make_unique<Ours>(tempPath("served.db"));
            ASSERT_EQ(served->code(), 0) << served->error();
        }
        const char* fixed = std::getenv("DATABASE_DIFF_SEED");
        seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
        std::printf("database diff seed %u\n", seed);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        base = std::string(temp) + "dbdiff_" + std::to_string(GetCurrentProcessId());
        for (const char* suffix : {".db", ".db-journal", ".lite"}) DeleteFileA((base + suffix).c_str());
        ours = std::make_unique<Ours>(base + ".db");
        ASSERT_TRUE(!haveLite || lite.open(base + ".lite"));
        Data d(seed);
        for (const Table* t : {&kEmp, &kDept, &kProj}) {
            std::string a = "create table " + std::string(t->name) + " (", b = a;
            for (auto& c : t->columns) {
                a += std::string(c.name) + " " + c.ours + ", ";
                b += std::string(c.name) + " " + c.sqlite + (&c == &t->columns[0] ? " PRIMARY KEY" : "") + ", ";
            }
            a += "primary key (" + std::string(t->columns[0].name) + "))";
            b.resize(b.size() - 2);
            b += ")";
            ASSERT_EQ(ours->exec(a), 0) << a;
            ASSERT_EQ(plugged->exec(a), 0) << a << ": " << plugged->error();
            if (served) { ASSERT_EQ(served->exec(a), 0) << a << ": " << served->error(); }
            ASSERT_TRUE(liteExec(b)) << b << lite.lastError();
        }
        ASSERT_TRUE(liteExec("BEGIN"));
        for (int i = 0; i < 60; ++i) insert(d, kEmp, std::to_string(i));
        for (int i = 0; i < 5; ++i) {
            // Codes in other case than emp.dept: the join compares without regard to case.
            std::string code = kDepts[i];
            code[0] = char(code[0] - 32);
            both("insert into dept (code, title, floor) values ('" + code + "', '" + d.word() + "', " +
                 std::to_string(d.pick(9)) + ")");
        }
        for (int i = 0; i < 40; ++i) insert(d, kProj, std::to_string(100 + i));
        ASSERT_TRUE(liteExec("COMMIT"));
        ours->exec("commit");
        plugged->exec("commit");
        if (served) { ASSERT_EQ(served->exec("commit"), 0) << served->error(); }
    }
    void TearDown() override {
        ours.reset();
        plugged.reset();
        if (served) {
            served.reset();
            dropServerTables();
        }
        lite.close();
        for (const char* suffix : {".db", ".db-journal", ".lite"}) DeleteFileA((base + suffix).c_str());
    }

    void both(const std::string& sql) {
        ourExec(sql);
        liteExec(sql);
    }
    // Ours, the plug-in engine and the server run the same text; the server
    // reports what ours reports.
    void ourExec(const std::string& sql) {
        int code = ours->exec(sql);
        plugged->exec(sql);
        if (!served) return;
        EXPECT_EQ(served->exec(sql), code) << sql << ": " << served->error();
        if (code) { EXPECT_EQ(served->error(), ours->error()) << sql; }
    }
    bool liteExec(const std::string& sql) { return !haveLite || lite.exec(sql); }
    void insert(Data& d, const Table& t, const std::string& key) {
        std::string names, values;
        for (auto& c : t.columns) {
            if (c.nullable && d.pick(3) == 0) continue;
            std::string v = &c == &t.columns[0] ? key : d.literal(c.kind);
            if (std::string(c.name) == "dept") v = std::string("'") + kDepts[d.pick(5)] + "'";
            if (std::string(c.name) == "owner" || std::string(c.name) == "manager") v = std::to_string(d.pick(70));
            if (std::string(c.name) == "name") v = "'" + d.word() + " " + key + "'";
            names += (names.empty() ? "" : ", ") + std::string(c.name);
            values += (values.empty() ? "" : ", ") + v;
        }
        both("insert into " + std::string(t.name) + " (" + names + ") values (" + values + ")");
    }
    void expectSame(const Query& q) {
        bool okOurs = false, okLite = false, okPlugged = false;
        Rows a = ours->query(q.ours, &okOurs);
        Rows p = plugged->query(q.ours, &okPlugged);
        ASSERT_TRUE(okOurs) << q.ours << ": " << ours->error();
        ASSERT_TRUE(okPlugged) << q.ours << ": " << plugged->error();
        EXPECT_TRUE(sameRows(a, p, q.ordered)) << "ours:    " << q.ours << show(a) << "\nplug-in: " << show(p);
        if (served) {
            // The server gives the rows in the built-in engine's order, not only the same rows.
            bool okServed = false;
            Rows v = served->query(q.ours, &okServed);
            ASSERT_TRUE(okServed) << q.ours << ": " << served->error();
            EXPECT_TRUE(sameRows(a, v, true)) << "ours:   " << q.ours << show(a) << "\nserved: " << show(v);
        }
        if (!haveLite) return;
        Rows b = lite.query(q.sqlite, &okLite);
        ASSERT_TRUE(okLite) << q.sqlite << ": " << lite.lastError();
        EXPECT_TRUE(sameRows(a, b, q.ordered)) << "ours:   " << q.ours << show(a) << "\nsqlite: " << q.sqlite << show(b);
    }
    void expectTablesSame() {
        for (const Table* t : {&kEmp, &kDept, &kProj})
            expectSame({"select * from " + std::string(t->name),
                        "select " + starColumns(*t, "") + " from " + t->name});
    }

    uint32_t seed = 0;
    std::string base;
    std::unique_ptr<Ours> ours, plugged, served;
    SqliteSession lite;
#ifdef HAVE_SQLITE_REFERENCE
    const bool haveLite = true;
#else
    const bool haveLite = false;
#endif
};

TEST_F(DatabaseDiff, WhereOnEveryOperatorAndType) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Data d(seed + 1);
    for (const Table* t : {&kEmp, &kProj, &kDept})
        for (const Column& c : t->columns) {
            if (c.kind == Bool) continue;
            for (int i = 0; i < 10; ++i) {
                std::string where = comparison(d, "", c);
                expectSame({"select * from " + std::string(t->name) + " where " + where,
                            "select " + starColumns(*t, "") + " from " + t->name + " where " + where});
            }
        }
    for (int i = 0; i < 60; ++i) {
        auto c = condition(d, kEmp, "");
        expectSame({"select id, name, salary from emp where " + c->ours(),
                    "select id, name, salary from emp where " + c->sqlite()});
    }
}

TEST_F(DatabaseDiff, JoinsOfTwoAndThreeTables) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Data d(seed + 2);
    expectSame({"select * from emp e, dept d where e.dept = d.code",
                "select " + starColumns(kEmp, "e.") + ", " + starColumns(kDept, "d.") + " from emp e, dept d where e.dept = d.code"});
    for (int i = 0; i < 25; ++i) {
        auto c = condition(d, kEmp, "e.");
        expectSame({"select e.name, d.title, d.floor from emp e, dept d where e.dept = d.code and " + c->ours(),
                    "select e.name, d.title, d.floor from emp e, dept d where e.dept = d.code and (" + c->sqlite() + ")"});
        auto p = condition(d, kProj, "p.");
        expectSame({"select e.id, p.pname, p.budget from proj p, emp e where p.owner = e.id and " + p->ours(),
                    "select e.id, p.pname, p.budget from proj p, emp e where p.owner = e.id and (" + p->sqlite() + ")"});
        std::string level = d.literal(Int);
        expectSame({"select e.name, d.title, p.pname from emp e, dept d, proj p where e.dept = d.code and p.owner = e.id"
                    " and e.level < " + level,
                    "select e.name, d.title, p.pname from emp e, dept d, proj p where e.dept = d.code and p.owner = e.id"
                    " and e.level < " + level});
        std::string self = "select e.name, m.name from emp e, emp m where e.manager = m.id and m.salary > " + d.literal(Real);
        expectSame({self, self});
    }
}

TEST_F(DatabaseDiff, OrderByAndGroupBy) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Data d(seed + 3);
    // Ties are broken by all columns ascending (visible ones, then the hidden sort column).
    const char* const keys[] = {"salary", "level", "hired", "start", "name", "dept", "manager", "note", "active"};
    for (const char* key : keys)
        for (const char* dir : {"", " desc"}) {
            expectSame({std::string("select name, level from emp order by ") + key + dir,
                        std::string("select name, level from emp order by ") + key + dir + ", 1, 2, " + key, true});
            expectSame({std::string("select id, ") + key + " from emp where level > 10 order by 2" + dir,
                        std::string("select id, ") + key + " from emp where level > 10 order by 2" + dir + ", 1, 2", true});
        }
    expectSame({"select dept, level, name from emp order by 1 desc, level", "select dept, level, name from emp order by 1 desc, 2, 1, 2, 3", true});
    expectSame({"select p.pname, e.name from proj p, emp e where p.owner = e.id order by e.salary desc",
                "select p.pname, e.name from proj p, emp e where p.owner = e.id order by e.salary desc, 1, 2, e.salary", true});

    for (const char* group : {"dept", "level", "active", "manager"}) {
        for (int i = 0; i < 3; ++i) {
            auto c = condition(d, kEmp, "");
            std::string where = i == 0 ? "" : " where ";
            std::string items = std::string(group) + ", count(*), sum(salary), avg(salary), min(level), max(salary)";
            expectSame({"select " + items + " from emp" + (i ? where + c->ours() : "") + " group by " + group,
                        "select " + items + " from emp" + (i ? where + c->sqlite() : "") + " group by " + group});
        }
    }
    expectSame({"select count(*), avg(salary), min(salary), max(level), sum(level) from emp",
                "select count(*), avg(salary), min(salary), max(level), sum(level) from emp"});
    expectSame({"select d.title, count(*), avg(e.salary) from emp e, dept d where e.dept = d.code group by d.title",
                "select d.title, count(*), avg(e.salary) from emp e, dept d where e.dept = d.code group by d.title"});
}

TEST_F(DatabaseDiff, InsertUpdateDeleteAndRollback) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Data d(seed + 4);
    // Random UPDATE conditions, inserts (some keys exist: both refuse them), DELETE and LIKE updates.
    auto dml = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto c = condition(d, kEmp, "");
            std::string set = "update emp set salary = " + d.literal(Real) + ", note = 'u" + std::to_string(i) + "' where ";
            ourExec(set + c->ours());
            liteExec(set + c->sqlite());
            insert(d, kEmp, std::to_string(d.pick(90)));
            both("delete from emp where level > 40 and level < " + d.literal(Int));
            both("update proj set pname = " + d.literal(Text) + " where pname like '" + d.word().substr(0, 1) + "%'");
        }
    };
    dml(30);
    ourExec("commit");
    expectTablesSame();

    ASSERT_TRUE(liteExec("BEGIN"));
    dml(10);
    ourExec("rollback");
    ASSERT_TRUE(liteExec("ROLLBACK"));
    expectTablesSame();
}

// Where our dialect differs on purpose, our behaviour is asserted directly.
TEST_F(DatabaseDiff, DialectDifferences) {
    bool ok;
    // An aggregate over no rows gives no row at all (SQLite gives one row with 0 / NULL).
    EXPECT_TRUE(ours->query("select count(*) from emp where id < 0", &ok).empty());
    if (haveLite) EXPECT_EQ(lite.query("select count(*) from emp where id < 0").size(), 1u);
    // Text comparison ignores case for =, <, > (SQLite needs COLLATE NOCASE); LIKE does not.
    Rows a = ours->query("select count(*) from dept where code = 'OPS'", &ok);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][0], "1");
    EXPECT_TRUE(ours->query("select code from dept where code like 'ops'", &ok).empty());
    // SELECT * lists columns by name, not in declaration order.
    Rows star = ours->query("select * from dept where floor < 0 or floor >= 0", &ok);
    ASSERT_FALSE(star.empty());
    Rows named = ours->query("select code, floor, title from dept", &ok);
    EXPECT_TRUE(sameRows(star, named, false));
    // A comparison of two unqualified columns is not a join condition: it is dropped.
    Rows all = ours->query("select e.id, d.code from emp e, dept d", &ok);
    Rows unqualified = ours->query("select e.id, d.code from emp e, dept d where dept = code", &ok);
    EXPECT_EQ(unqualified.size(), all.size());
    // Boolean columns never satisfy a comparison.
    EXPECT_TRUE(ours->query("select id from emp where active = 'true'", &ok).empty());
}

}  // namespace

namespace {
// Validation reads the plug-in engine's own schema: the same errors, the same
// messages, as for the built-in engine's tables.
TEST_F(DatabaseDiff, ValidationErrorsAgreeOnThePluginEngine) {
    struct Case { const char* sql; int code; };
    const Case cases[] = {
        {"select * from nothing", 202},
        {"select name from emp, dept where floor > 1 and nosuch = 2", 206},
        {"select code from dept d, dept e", 205},
        {"select e.name from emp e, proj p where owner = id and title = 'x'", 206},
        {"select count(*), missing from emp group by missing", 0},
        {"select name from emp order by 9", -1},
    };
    for (const auto& [sql, code] : cases) {
        bool okOurs = false, okPlugged = false;
        Rows a = ours->query(sql, &okOurs);
        int codeOurs = ours->code();
        std::string messageOurs = ours->error();
        Rows p = plugged->query(sql, &okPlugged);
        EXPECT_EQ(okOurs, okPlugged) << sql;
        EXPECT_EQ(codeOurs, plugged->code()) << sql;
        if (code >= 0) EXPECT_EQ(codeOurs, code) << sql;
        if (codeOurs) EXPECT_EQ(messageOurs, plugged->error()) << sql;
        EXPECT_TRUE(sameRows(a, p, true)) << sql;
        if (!served) continue;
        bool okServed = false;
        Rows v = served->query(sql, &okServed);
        EXPECT_EQ(okOurs, okServed) << sql;
        EXPECT_EQ(codeOurs, served->code()) << sql;
        if (codeOurs) { EXPECT_EQ(messageOurs, served->error()) << sql; }
        EXPECT_TRUE(sameRows(a, v, true)) << sql;
    }
}
}  // namespace

namespace {
// A mapped database file served from the server: no file is made, creating it
// again keeps what the server holds, statements report what the built-in
// engine reports, a refused statement leaves the transaction going, Rollback
// undoes, cursor edits and deletes reach the server, and an error without a
// built-in code keeps the server's SQLSTATE and text.
TEST(ServedDatabase, KeepsDataReportsLikeTheFileAndEditsRows) {
    if (serverConnection().empty()) GTEST_SKIP() << "DATABASE_DIFF_SERVER not set";
    initGlobalLock();
    assembleRuntimeLayers();
    buildBuiltInClasses();
    dropServerTables();
    const std::string path = tempPath("served.db"), file = tempPath("served_file_" + std::to_string(GetCurrentProcessId()) + ".db");
    DeleteFileA(path.c_str());
    DeleteFileA(file.c_str());
    const char* const setup[] = {"create table kept (id integer, name varchar, day date, primary key (id))",
                                 "insert into kept (id, name, day) values (1, 'one', '2020-1-2')",
                                 "insert into kept (id, name, day) values (2, 'two', '2021-3-4')",
                                 "create table codes (code varchar, n integer, primary key (code, n))",
                                 "insert into codes (code, n) values ('ops', 1)", "commit"};
    {
        Ours created(path);
        for (const char* sql : setup) ASSERT_EQ(created.exec(sql), 0) << sql << ": " << created.error();
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "a mapped database makes no file";
    {
        // A server that cannot be reached: the file's error 100, with the driver's SQLSTATE and text.
        Ours unreachable(tempPath("unreachable.db"));
        EXPECT_EQ(unreachable.code(), 100);
        EXPECT_EQ(unreachable.error().rfind("Unable to create database: [08001] ", 0), 0u) << unreachable.error();
    }
    Ours served(path);  // created again: the server's rows stay
    Ours ours(file);
    for (const char* sql : setup) ASSERT_EQ(ours.exec(sql), 0) << sql;
    bool ok = false;
    EXPECT_EQ(served.query("select id, name, day from kept", &ok), (Rows{{"1", "one", "2020-1-2"}, {"2", "two", "2021-3-4"}}));

    struct Case { const char* sql; int code; };
    const Case cases[] = {
        {"insert into kept (id, name) values (1, 'again')", 2003},
        {"create table KEPT (x integer)", 2000},
        {"insert into nothing (a) values (1)", 2003},
        {"insert into kept (id, day) values (5, 'soon')", 2004},
        {"insert into kept (id, nosuch) values (6, 'x')", 0},
        {"update kept set nam = 'x'", 208},
        {"create table t (a integer", 200},
        {"alter table nothing add b integer", 2003},
        {"insert into codes (code, n) values ('OPS', 1)", 2003},  // text keys compare with a-z folded
        {"insert into codes (code, n) values ('OPS', 2)", 0},
        {"insert into kept (id, name) values (3, 'three')", 0},
    };
    for (const auto& [sql, code] : cases) {
        EXPECT_EQ(ours.exec(sql), code) << sql << ": " << ours.error();
        EXPECT_EQ(served.exec(sql), code) << sql << ": " << served.error();
        if (code) { EXPECT_EQ(served.error(), ours.error()) << sql; }
    }
    for (const char* sql : {"select * from nothing", "select nosuch from kept", "select id from kept where nosuch = 1"}) {
        bool okOurs = true, okServed = true;
        ours.query(sql, &okOurs);
        served.query(sql, &okServed);
        EXPECT_EQ(okServed, okOurs) << sql;
        EXPECT_EQ(served.code(), ours.code()) << sql;
        EXPECT_EQ(served.error(), ours.error()) << sql;
    }
    // The built-in engine stores any date that splits in three; the server refuses one that is no date.
    EXPECT_EQ(ours.exec("insert into kept (id, day) values (7, '2020-13-45')"), 0);
    EXPECT_NE(served.exec("insert into kept (id, day) values (7, '2020-13-45')"), 0);
    EXPECT_EQ(served.error().rfind("[22008] ", 0), 0u) << served.error();
    // The refused statements left the transaction going: its insert is committed.
    served.exec("commit");
    EXPECT_EQ(served.query("select id from kept", &ok), (Rows{{"1"}, {"2"}, {"3"}}));
    served.exec("insert into kept (id, name) values (4, 'four')");
    served.exec("rollback");
    EXPECT_EQ(served.query("select id from kept where id > 2", &ok), (Rows{{"3"}}));

    // A cursor's Edit/Update and DeleteRecord, then a case-insensitive text match.
    {
        ObjRef c = ObjRef::adopt(databaseSQLSelect(served.database(), Str("select * from kept where id = 2").get()));
        ASSERT_TRUE(c.get());
        cursorEdit(c.get());
        ObjRef name = ObjRef::adopt(cursorGetFieldByName(c.get(), Str("name").get()));
        cursorFieldStringValueSetter(name.get(), 0, Str("deux").get());
        cursorUpdate(c.get());
    }
    {
        ObjRef c = ObjRef::adopt(databaseSQLSelect(served.database(), Str("select id from kept where id = 3").get()));
        ASSERT_TRUE(c.get());
        cursorDeleteRecord(c.get());
    }
    EXPECT_EQ(served.code(), 0) << served.error();
    served.exec("commit");
    EXPECT_EQ(served.query("select id, name from kept where name = 'DEUX' or name like 'o%'", &ok),
              (Rows{{"1", "one"}, {"2", "deux"}}));
    // A row's column identity ("table!column" and its key as a WHERE clause) is the built-in engine's.
    auto identity = [](Ours& db, const std::string& sql) {
        ObjRef c = ObjRef::adopt(databaseSQLSelect(db.database(), Str(sql).get()));
        auto* f = c.get() ? rt::db::fieldsOf<rt::db::CursorFields>(c.get()) : nullptr;
        auto word = f ? rt::db::operation<DBCursorColumnIdentity>(f->ops, rt::db::kCurColumnIdentity) : nullptr;
        StringValue* name = nullptr;
        StringValue* id = nullptr;
        if (!word || !word(f->engine, 0, &name, &id)) return std::string("none");
        return std::string(Str::adopt(name).view()) + " " + std::string(Str::adopt(id).view());
    };
    {
        // Keys equal but for letter case order by the next key column, as folded keys do.
        bool okOurs = false;
        EXPECT_EQ(served.query("select code, n from codes", &ok), ours.query("select code, n from codes", &okOurs));
    }
    for (const char* sql : {"select day from kept where id = 1", "select n from codes where code = 'OPS'"}) {
        EXPECT_EQ(identity(served, sql), identity(ours, sql)) << sql;
        EXPECT_NE(identity(ours, sql), "none") << sql;
    }
    // A text longer than a block's room for it comes back whole.
    std::string longText;
    for (int i = 0; i < 700; ++i) longText += char('a' + i % 26);
    EXPECT_EQ(served.exec("insert into kept (id, name) values (9, '" + longText + "')"), 0) << served.error();
    EXPECT_EQ(served.query("select id, name from kept where id >= 2", &ok), (Rows{{"2", "deux"}, {"9", longText}}));
    // Quotes, backslashes and question marks reach the server as they are, in values and conditions.
    const std::string odd = "'it''s \\ a ? test'";
    for (Ours* db : {&ours, &served}) EXPECT_EQ(db->exec("insert into kept (id, name) values (10, " + odd + ")"), 0);
    for (const std::string where : {"name = " + odd + " or id = 1", std::string("name like 'it''s \\%' and id > 5")}) {
        const std::string sql = "select id, name from kept where " + where;
        bool okOurs = false;
        Rows expected = ours.query(sql, &okOurs);
        EXPECT_EQ(served.query(sql, &ok), expected) << sql;
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), std::vector<std::string>{"10", "it's \\ a ? test"}) !=
                    expected.end()) << sql;
    }
    // A text beyond ASCII goes to the server in the application's code page and comes back the same.
    const std::string accented = "Caf\xE9 cr\xE8me";
    EXPECT_EQ(served.exec("insert into kept (id, name) values (11, '" + accented + "')"), 0) << served.error();
    EXPECT_EQ(served.query("select name from kept where name = '" + accented + "'", &ok), (Rows{{accented}}));
    DeleteFileA(file.c_str());
}
}  // namespace
