#include "database_test_support.h"

using namespace rt::db;

namespace {

struct DatabaseQuery : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(db.create(dbtest::freshPath("query.db")));
        const char* setup[] = {
            "create table staff (id integer, name varchar(20), dept varchar, pay double, born date, active boolean,"
            " primary key (id))",
            "insert into staff (id, name, dept, pay, born, active) values (1, 'Smith', 'ops', 10.5, '1970-1-2', 'true')",
            "insert into staff (id, name, dept, pay, born, active) values (2, 'Smithson', 'dev', 20, '1980-5-6', 'TRUE')",
            "insert into staff (id, name, dept, pay, born, active) values (3, 'smith', 'dev', 30, '1990-12-31', 'yes')",
            "insert into staff (id, name, dept) values (4, 'Jones', 'ops')",
            "create table dept (code varchar, title varchar)",
            "insert into dept (code, title) values ('dev', 'Development')",
            "insert into dept (code, title) values ('ops', 'Operations')",
            "create table site (dept varchar, city varchar)",
            "insert into site (dept, city) values ('dev', 'Oslo')",
            "insert into site (dept, city) values ('dev', 'Rome')",
            "insert into site (dept, city) values ('ops', 'Lima')",
        };
        for (const char* sql : setup) {
            SqlError e = db.execute(sql);
            ASSERT_EQ(e.code, 0) << sql << ": " << e.message;
            ASSERT_EQ(db.lastErrorCode(), 0) << sql << ": " << db.lastErrorMessage();
        }
    }
    DatabaseEngine db;
};

TEST_F(DatabaseQuery, SelectsFiltersJoinsSortsAndGroups) {
    dbtest::expectQueries(db, {
        {"select * from dept", "dev|Development;ops|Operations"},
        {"select id from staff where name = 'SMITH'", "1;3"},
        {"select id from staff where name LIKE 'Sm_th%'", "1;2"},
        {"select id from staff where name not like 'Sm%'", "3;4"},
        {"select id from staff where id > '2'", "3;4"},
        {"select id from staff where name > 'smith'", "2"},
        {"select id from staff where pay >= 20", "2;3"},
        {"select id from staff where pay <> 20", "1;3"},
        {"select id from staff where pay is null", "4"},
        {"select id from staff where pay is not null and born < '1985-1-1'", "1;2"},
        {"select id from staff where born = '1990-12-31' or id = 1", "1;3"},
        {"select id, active from staff where id <= 3", "1|true;2|true;3|false"},
        {"select id from staff where id = name", "1;2;3;4"},  // two unqualified columns: dropped
        {"select s.id, t.id from staff s, staff t where s.pay = t.pay", "1|1;2|2;3|3"},  // NULL joins nothing
        {"select staff.name, d.title from staff, dept d where staff.dept = d.code and staff.id < 3",
         "Smith|Operations;Smithson|Development"},
        {"select d.title, s.city, staff.id from dept d, site s, staff where d.code = s.dept and "
         "staff.dept = d.code and staff.id > 1",
         "Development|Oslo|2;Development|Oslo|3;Development|Rome|2;Development|Rome|3;Operations|Lima|4"},
        {"select name, id from staff order by 2 desc", "Jones|4;smith|3;Smithson|2;Smith|1"},
        {"select id from staff order by dept, name desc", "2;3;1;4"},
        {"select dept, count(*), avg(pay), min(pay), max(pay), sum(pay) from staff group by dept",
         "dev|2|25|20|30|50;ops|2|10.5|10.5|10.5|10.5"},
        {"select count(*) from staff", "4"},
        {"select count(*) from staff where id > 10", ""},
        {"select nothing from staff", "error 0 "},
        {"select id from nowhere", "error 202 Invalid table nowhere"},
        {"select dept from staff, site", "error 205 Ambiguous column reference: dept"},
        {"select id from staff where colour = 1", "error 206 Unknown column: colour"},
    });
}

TEST_F(DatabaseQuery, SchemaOrderAndTableErrors) {
    ASSERT_FALSE(db.execute("create table z (zeta integer, Alpha varchar, mid date)"));
    SqlError e;
    auto c = db.select("select * from z", &e);
    ASSERT_TRUE(c);
    std::string names;
    for (int i = 0; i < c->columnCount(); ++i) names += c->columnName(i) + ",";
    EXPECT_EQ(names, "Alpha,mid,zeta,");

    struct Case { const char* sql; int code; const char* message; };
    const Case cases[] = {
        {"create table STAFF (a integer)", 2000, "Unable to create STAFF because it already exists"},
        {"create table q (a timestamp)", 2002, "Unable to create q because an unsupported column type was used"},
        {"alter table nope add c integer", 2003, "Unable to add column c because table 'nope' doesn't exist"},
        {"alter table staff add c timestamp", 2002, "Unable to add c because an unsupported  type was used"},
        {"insert into nope (a) values (1)", 2003, "Unknown table nope"},
        {"insert into staff (id, born) values (9, '2000/1/2')", 2004, "Invalid date format"},
        {"insert into staff (id, name) values (1, 'dup')", 2003, "Insert failed: primary key violation"},
    };
    for (const auto& k : cases) {
        db.execute(k.sql);
        EXPECT_EQ(db.lastErrorCode(), k.code) << k.sql;
        EXPECT_EQ(db.lastErrorMessage(), k.message) << k.sql;
    }
    ASSERT_FALSE(db.execute("alter table staff add extra time"));
    ASSERT_FALSE(db.execute("update staff set extra = '7:05' where id = 1"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select extra from staff where id = 1")), "7:5:0");
}

TEST_F(DatabaseQuery, UpdateDeleteAndRollback) {
    ASSERT_FALSE(db.execute("commit"));
    EXPECT_EQ(db.execute("update staff set colour = 1").code, 208);
    // Moving primary keys during the scan: each row is changed at most once, and
    // the second row moved onto key 10 is refused (keys stay unique).
    ASSERT_FALSE(db.execute("update staff set id = 10 where id > 0"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from staff")), "2;3;4;10");
    ASSERT_FALSE(db.execute("rollback"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id, name from staff")), "1|Smith;2|Smithson;3|smith;4|Jones");
    ASSERT_FALSE(db.execute("delete from staff where dept = 'dev'"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from staff")), "1;4");
    ASSERT_FALSE(db.execute("rollback"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from staff")), "1;2;3;4");
    // An INSERT that omits a NOT NULL column stores nothing and sets no error.
    ASSERT_FALSE(db.execute("create table n (a integer not null, b integer)"));
    ASSERT_FALSE(db.execute("insert into n (b) values (1)"));
    EXPECT_EQ(db.lastErrorCode(), 0);
    EXPECT_EQ(dbtest::rows(db, "select b from n").size(), 0u);
    // So does one that names a column the table lacks.
    ASSERT_FALSE(db.execute("insert into n (a, colour) values (1, 'red')"));
    EXPECT_EQ(db.lastErrorCode(), 0);
    EXPECT_EQ(dbtest::rows(db, "select a from n").size(), 0u);
}

TEST(DatabaseDamagedFile, RefusedOrFailedWithoutCrashOrWrite) {
    std::string good = dbtest::freshPath("good.db");
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(good));
        ASSERT_FALSE(db.execute("create table t (a integer, b varchar)"));
        ASSERT_FALSE(db.execute("insert into t (a, b) values (1, 'x')"));
    }
    const std::vector<uint8_t> original = dbtest::readAll(good);
    const uint32_t tablePage = 64 + 4 * 8192;
    struct Case { const char* what; size_t offset; std::vector<uint8_t> bytes; bool opens; };
    const Case cases[] = {
        {"truncated", size_t(-1), {}, false},
        {"bad magic", 0, {0xFE, 0xED, 0xDB, 0xDC}, false},
        {"page kind", 64 + 8192, {0x12, 0x34, 0x56, 0x78}, false},                 // sys$tables root
        {"entry past page", tablePage + 18, {0x1F, 0xFF}, true},                  // user table record length
        {"used count", tablePage + 16, {0x20, 0x00}, true},
        {"field past entry", tablePage + 18 + 10 + 2 + 3, {0x7F}, true},          // varchar length byte
        {"child out of range", 64 + 8, {0, 0, 0, 1}, true},                        // harmless header field
    };
    for (const auto& c : cases) {
        std::string path = dbtest::freshPath("damaged.db");
        std::vector<uint8_t> bytes = original;
        if (c.offset == size_t(-1)) bytes.resize(bytes.size() - 100);
        else std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        dbtest::writeAll(path, bytes);
        DatabaseEngine db;
        bool opened = db.open(path);
        EXPECT_EQ(opened, c.opens) << c.what;
        if (opened) {
            dbtest::rows(db, "select * from t");
            db.execute("insert into t (a, b) values (2, 'y')");
            db.close();
        }
        if (std::string(c.what) != "child out of range")
            EXPECT_TRUE(dbtest::readAll(path) == bytes || c.opens) << c.what;
    }
}

}  // namespace

namespace {
// Moving a primary key onto one that exists (or onto one the same statement
// just moved a row to) is refused: no two rows may share a key.
TEST_F(DatabaseQuery, UpdateCannotDuplicateAPrimaryKey) {
    EXPECT_FALSE(db.execute("update staff set id = 2 where id = 1"));
    EXPECT_EQ(db.lastErrorCode(), 2003);
    EXPECT_FALSE(db.execute("update staff set id = 9 where id >= 3"));
    EXPECT_EQ(db.lastErrorCode(), 2003);
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id, name from staff")), "1|Smith;2|Smithson;4|Jones;9|smith");
    EXPECT_FALSE(db.execute("update staff set id = 7 where id = 4"));
    EXPECT_EQ(db.lastErrorCode(), 0);
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from staff")), "1;2;7;9");
}
}  // namespace

namespace {
// "*" over several tables lists every table's columns in turn; the columns it
// brings in are bound to their own table, so names the tables share are not
// ambiguous (a self-join needs this).
TEST_F(DatabaseQuery, StarOverAJoinListsEachTableWhateverTheNamesShare) {
    dbtest::expectQueries(db, {
        {"select * from dept a, dept b where a.code = b.code",
         "dev|Development|dev|Development;ops|Operations|ops|Operations"},
        {"select * from staff, site where staff.dept = site.dept and staff.id = 1",
         "true|1970-1-2|ops|1|Smith|10.5|Lima|ops"},
        {"select a.*, b.title from dept a, dept b where a.code <> b.code", "dev|Development|Operations;"
                                                                            "ops|Operations|Development"},
        {"select count(*) from dept a, dept b where a.code = b.code", "2"},
        {"select *, dept from staff, site", "error 205 Ambiguous column reference: dept"},
    });
}

// Validation walks each table's columns in schema order and, for each column,
// the select items and then the condition: the first ambiguous name in that
// order is the one reported.
TEST_F(DatabaseQuery, AmbiguityIsReportedForTheFirstColumnInSchemaOrder) {
    ASSERT_FALSE(db.execute("create table other (name varchar, dept varchar)"));
    dbtest::expectQueries(db, {
        {"select name, dept from staff, other", "error 205 Ambiguous column reference: dept"},
        {"select name from staff, other where dept = 'x'", "error 205 Ambiguous column reference: dept"},
        {"select id from staff, other where name = 'x' and dept = 'y'",
         "error 205 Ambiguous column reference: dept"},
    });
}

// Float and double literals read as the language's Val reads text: "&h" radix
// text counts, words such as "inf" or "nan" are no number (0).
TEST_F(DatabaseQuery, FloatLiteralsReadLikeVal) {
    ASSERT_FALSE(db.execute("insert into staff (id, pay) values (5, '&h1E')"));
    ASSERT_FALSE(db.execute("insert into staff (id, pay) values (6, 'inf')"));
    dbtest::expectQueries(db, {
        {"select pay from staff where id >= 5", "30;0"},
        {"select id from staff where pay = '&h14'", "2"},
        {"select id from staff where pay <= 'inf'", "6"},
        {"select id from staff where pay > 'nan'", "1;2;3;5"},
    });
}

// AVG divides by the values it took, not by the rows: NULLs before a value do
// not drag the mean towards zero.
TEST_F(DatabaseQuery, AggregatesSkipNullsWhereverTheyStand) {
    const char* setup[] = {"create table g (k integer, v integer)", "insert into g (k) values (1)",
                           "insert into g (k, v) values (1, 10)", "insert into g (k, v) values (1, 20)"};
    for (const char* sql : setup) ASSERT_FALSE(db.execute(sql)) << sql;
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select avg(v), count(*), sum(v), min(v), max(v) from g")),
              "15|3|30|10|20");
}
}  // namespace

namespace {
// A WHERE of up to 1000 comparisons runs; a longer one is refused with an
// error instead of running out of stack in the passes over the condition.
TEST_F(DatabaseQuery, HugeConditionsAreRefusedNotCrashed) {
    auto chain = [](const char* head, const char* link, int links) {
        std::string sql = head;
        for (int i = 0; i < links; ++i) sql += link;
        return sql;
    };
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, chain("select id from staff where id = 4", " or id = 1", 999))), "1;4");
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, chain("select id from staff where id = 4", " or id = 1", 1000))),
              "error 201 Too many conditions");
    SqlError e = db.execute(chain("delete from staff where id = 9", " or id = 1", 50000));
    EXPECT_EQ(e.code, 201);
    EXPECT_EQ(e.message, "Too many conditions");
    e = db.execute(chain("update staff set name = 'x' where id = 9", " and id = 1", 50000));
    EXPECT_EQ(e.code, 201);
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id, name from staff")), "1|Smith;2|Smithson;3|smith;4|Jones");
}

// Inserted text becomes a typed value by the column's type: numbers through
// the runtime's Val (radix text, no "inf" or hex floats), dates and times by
// splitting into their parts, booleans true only for "true".
TEST_F(DatabaseQuery, InsertedTextConvertsByColumnType) {
    ASSERT_FALSE(db.execute("create table conv (id integer, i integer, s smallint, d double, f float, dt date,"
                            " tm time, b boolean, v varchar, primary key (id))"));
    struct Case { const char* column; const char* text; const char* shown; int code; const char* message; };
    const Case cases[] = {
        {"d", "&hFF", "255", 0, ""},
        {"d", "&b101", "5", 0, ""},
        {"d", "0x10", "0", 0, ""},
        {"d", "inf", "0", 0, ""},
        {"d", "  3.5kg", "3.5", 0, ""},
        {"f", "1e3", "1000", 0, ""},
        {"i", " -12abc", "-12", 0, ""},
        {"s", "-7", "-7", 0, ""},
        {"dt", "2000-1-2", "2000-1-2", 0, ""},
        {"dt", "2000/1/2", "", 2004, "Invalid date format"},
        {"dt", "2000-1", "", 2004, "Invalid date format"},
        {"dt", "2000-1-2-3", "", 2004, "Invalid date format"},
        {"tm", "7:05", "7:5:0", 0, ""},
        {"tm", "7:05:09", "7:5:9", 0, ""},
        {"tm", "7", "", 2004, "Invalid time format"},
        {"tm", "1:2:3:4", "", 2004, "Invalid time format"},
        {"b", "TRUE", "true", 0, ""},
        {"b", "yes", "false", 0, ""},
        {"v", "it's", "it's", 0, ""},
    };
    int id = 100;
    for (const auto& c : cases) {
        ++id;
        bool stored = db.insertRecord("conv", {{"id", std::to_string(id)}, {c.column, c.text}});
        EXPECT_EQ(stored, c.code == 0) << c.column << " " << c.text;
        EXPECT_EQ(db.lastErrorCode(), c.code) << c.column << " " << c.text;
        if (c.code) {
            EXPECT_EQ(db.lastErrorMessage(), c.message) << c.column << " " << c.text;
        }
        auto shown = dbtest::rows(db, std::string("select ") + c.column + " from conv where id = " + std::to_string(id));
        EXPECT_EQ(dbtest::joined(shown), c.shown) << c.column << " " << c.text;
        if (c.code) {
            EXPECT_TRUE(shown.empty()) << "a failed conversion stores nothing";
        }
    }
    // WHERE literals of number columns convert the same way.
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from conv where d = '&hFF'")), "101");
}

// Column numbers are single bytes: a table of 256 columns works to its last
// column, a wider one is refused instead of reusing numbers.
TEST_F(DatabaseQuery, TablesHoldAtMost256Columns) {
    for (int width : {256, 257, 300}) {
        std::string name = "wide" + std::to_string(width), sql = "create table " + name + " (";
        for (int i = 0; i < width; ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " integer";
        db.execute(sql + ")");
        if (width > 256) {
            EXPECT_EQ(db.lastErrorCode(), 2001) << width;
            EXPECT_EQ(db.lastErrorMessage(), "Unable to create " + name + " because a table holds at most 256 columns");
            EXPECT_EQ(db.tables().find(name), nullptr);
            continue;
        }
        const std::string last = "c" + std::to_string(width - 1);
        EXPECT_TRUE(db.insertRecord(name, {{"c0", "1"}, {last, "2"}}));
        EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select c0, " + last + " from " + name)), "1|2");
    }
}

// The schema cache lists columns by name while their numbers keep the
// declaration order.
TEST_F(DatabaseQuery, SchemaCacheOrdersColumnsByName) {
    ASSERT_FALSE(db.execute("create table ba (b integer, a varchar, primary key (b))"));
    const TableSchema* t = db.tables().find("BA");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->columns.size(), 2u);
    EXPECT_EQ(t->columns[0].name, "a");
    EXPECT_EQ(t->columns[0].index, 1);
    EXPECT_EQ(t->columns[1].name, "b");
    EXPECT_EQ(t->columns[1].index, 0);
    EXPECT_EQ(t->keyColumns, std::vector<uint8_t>{0});
}
}  // namespace

namespace {

// The inner table of a join is searched afresh for every outer row (its
// cursor is started over, not kept), so rows added to it, and columns, while
// the join runs are seen by the outer rows that come after.
TEST_F(DatabaseQuery, JoinSeesInnerTableChangesMadeWhileItRuns) {
    SqlError e;
    auto join = db.select("select s.id, t.title from staff s, dept t where s.dept = t.code", &e);
    ASSERT_TRUE(join) << e.message;
    std::vector<std::string> seen;
    auto take = [&]() {
        Value id, title;
        join->columnValue(0, id);
        join->columnValue(1, title);
        seen.push_back(valueText(id) + "|" + valueText(title));
    };
    ASSERT_TRUE(join->next());
    take();  // 1|Operations
    ASSERT_EQ(db.execute("insert into dept (code, title) values ('dev', 'Second dev')").code, 0);
    ASSERT_TRUE(join->next());
    take();  // 2 meets both dev rows now
    ASSERT_EQ(db.execute("alter table dept add extra integer").code, 0);
    ASSERT_EQ(db.execute("delete from dept where title = 'Operations'").code, 0);
    while (join->next()) take();
    EXPECT_EQ(dbtest::joined(seen), "1|Operations;2|Development;2|Second dev;3|Development;3|Second dev");
}

}  // namespace

// Key lookups on a tree keyed by one integer read each probed key straight
// from its record: both signs, the extremes, keys across many leaves, and a
// three-letter text key, whose built form has the same length as an integer's.
TEST(DatabaseKeyLookup, IntegerAndShortTextKeysFindExactlyTheirRow) {
    DatabaseEngine db;
    ASSERT_TRUE(db.create(dbtest::freshPath("key_lookup.db")));
    ASSERT_EQ(db.execute("create table k (id integer, v varchar, primary key (id))").code, 0);
    const char* extremes[] = {"-2147483648", "-65536", "-1", "0", "1", "255", "256", "65535", "2147483647"};
    for (const char* id : extremes)
        ASSERT_EQ(db.execute(std::string("insert into k (id, v) values (") + id + ", 'x" + id + "')").code, 0);
    for (int i = 0; i < 3000; ++i)  // many leaves, keys interleaved with the extremes
        ASSERT_EQ(db.execute("insert into k (id, v) values (" + std::to_string(i * 1000 - 1500001) + ", 'r')").code, 0);
    ASSERT_EQ(db.execute("create table t (code varchar, primary key (code))").code, 0);
    for (const char* code : {"abc", "abd", "ab", "abcd", "ABE"})
        ASSERT_EQ(db.execute(std::string("insert into t (code) values ('") + code + "')").code, 0);
    std::vector<std::pair<std::string, std::string>> cases;
    for (const char* id : extremes) cases.push_back({std::string("select v from k where id = ") + id, std::string("x") + id});
    cases.push_back({"select v from k where id = 7", ""});
    cases.push_back({"select id from k where id = -1500001", "-1500001"});
    cases.push_back({"select code from t where code = 'abc'", "abc"});
    cases.push_back({"select code from t where code = 'abe'", "ABE"});
    for (const auto& [sql, expected] : cases) EXPECT_EQ(dbtest::joined(dbtest::rows(db, sql)), expected) << sql;
}
