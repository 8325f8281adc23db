/*
 * Checks the SQL tokenizer and the two parse entry points against fixed tables of input and
 * expected output. Each case-table test runs every entry through a fresh tokenizer, Statement or
 * SelectQuery, compares the result exactly, and streams the input text into the failure message so
 * a broken case names itself. Both parse functions return a SqlError that tests false on success,
 * which the ASSERT_FALSE checks rely on.
 */
#include <gtest/gtest.h>

#include "database/sql_parser.h"

using namespace rt::db;

namespace {

// The expected tokens pin the tokenizer's rules: two-character operators stay whole, and a sign
// right after an operator joins its number. String literals keep their quotes, with a doubled
// quote collapsed and a missing closing quote supplied. Bracketed names lose their brackets even
// when unclosed, and whitespace alone yields no token.
TEST(DatabaseSqlTokenizer, SplitsSymbolsLiteralsNumbersAndBracketedNames) {
    struct Case { const char* text; std::vector<std::string> tokens; };
    const Case cases[] = {
        {"a=1", {"a", "=", "1"}},
        {"a<>b", {"a", "<>", "b"}},
        {"x>=-5.5", {"x", ">=", "-5.5"}},
        {"t.c", {"t", ".", "c"}},
        {"'it''s'", {"'it's'"}},
        {"'open", {"'open'"}},
        {"[my table] x", {"my table", "x"}},
        {"[unclosed", {"unclosed"}},
        {"  \t\n", {}},
    };
    for (const auto& c : cases) {
        SqlTokenizer t(c.text);
        std::vector<std::string> got;
        // The loop ends at the first empty token, which is how the tokenizer reports the end of
        // input. A string literal never reads as empty, because its quotes stay in the token.
        for (std::string tok = t.next(); !tok.empty(); tok = t.next()) got.push_back(tok);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

// Both the numeric code and the exact message text must match, so rewording a parser message
// breaks these cases; note the double space-free wording and the "Invalid column" versus "Invalid
// column name" split.
TEST(DatabaseSqlParser, StatementErrorsCarryTheirCodeAndMessage) {
    struct Case { const char* sql; int code; const char* message; };
    const Case cases[] = {
        {"create table t a integer)", 200, "Expecting '('"},
        {"create table t (a integer, primary kex (a))", 200, "Expecting 'KEY'"},
        {"create table t (a integer, primary key a)", 200, "Expecting '('"},
        {"create table t (a integer, primary key (1))", 201, "Invalid column name"},
        {"create table t (a integer, primary key (b))", 201, "Invalid column"},
        {"create table t (a integer, primary key (a b))", 201, "Expecting ',' or ')'"},
        {"create table t (a varchar(x))", 201, "Invalid field constraint"},
        {"create table t (a varchar(10 b)", 200, "Expecting ')'"},
        {"create table t (a blob)", 200, "Expecting field type"},
        {"create table t (a long text)", 200, "Expecting field type"},
        {"create table t (a integer not nul)", 200, "Expecting 'NULL'"},
        {"create table t (a integer b)", 200, "Expecting ',' or ')'"},
        {"create table t ()", 206, "CREATE TABLE requires at least one column defined"},
        {"alter table t add c boolean", 200, "Expecting field type"},
        {"update t sex a = 1", 200, "Expecting 'SET'"},
        {"update t set 1 = 1", 201, "Invalid column name"},
        {"update t set a 1", 200, "Expecting '='"},
        {"update t set a = 1 wher a = 2", 200, "Expecting 'WHERE'"},
        {"update t set a = 1 where a ~ 2", 201, "Invalid operator"},
        {"update t set a = 1 where 5 = 2", 201, "Invalid column/table identifier"},
        {"delete t", 200, "Expecting 'FROM'"},
        {"delete from t a = 1", 200, "Expecting 'WHERE'"},
        {"delete from t where a is nul", 201, "Invalid operator"},
        {"delete from t where a not = 1", 201, "Invalid operator"},
        {"insert t (a) values (1)", 200, "Expecting 'INTO'"},
        {"insert into 9t (a) values (1)", 201, "Invalid table name"},
        {"insert into t a values (1)", 200, "Expecting '('"},
        {"insert into t (a, 2) values (1)", 201, "Invalid column name"},
        {"insert into t (a b) values (1)", 200, "Expecting ')'"},
        {"insert into t (a) valuez (1)", 200, "Expecting 'VALUES'"},
        {"insert into t (a) values 1", 200, "Expecting '('"},
        {"insert into t (a, b) values (1)", 208, "Mismatched INSERT columns"},
        {"insert into t (a) values (1, 2)", 208, "Mismatched INSERT columns"},
        {"insert into t (a) values (1", 200, "Expecting ')'"},
    };
    for (const auto& c : cases) {
        // A fresh Statement per case, so no field left by an earlier parse can mask a missing one.
        Statement s;
        SqlError e = parseStatement(c.sql, s);
        EXPECT_EQ(e.code, c.code) << c.sql;
        EXPECT_EQ(e.message, c.message) << c.sql;
    }
}

// The SELECT parser words some messages as "Expected" where the statement parser says "Expecting";
// both spellings are pinned.
TEST(DatabaseSqlParser, SelectErrorsCarryTheirCodeAndMessage) {
    struct Case { const char* sql; int code; const char* message; };
    const Case cases[] = {
        {"selec a from t", 200, "Expected 'SELECT'"},
        {"select 1 from t", 201, "Invalid column/table name"},
        {"select t.1 from t", 201, "Invalid column name"},
        {"select count(a) from t", 201, "Only COUNT(*) supported"},
        {"select sum(1) from t", 201, "Invalid column/table name"},
        {"select sum(t.1) from t", 201, "Invalid column name"},
        {"select median(a) from t", 201, "Unsupported SELECT function"},
        {"select max(a from t", 200, "Expected ')'"},
        {"select a b from t", 200, "Expecting ','"},
        {"select a from t x y", 200, "Expecting ','"},
        {"select a from t 5", 201, "Invalid table name"},
        {"select a from t order a", 200, "Expecting 'BY'"},
        {"select a from t order by 'x'", 201, "Invalid ORDER BY column"},
        {"select a from t order by a, 'x'", 201, "Invalid column index"},
        {"select a from t group a", 200, "Expecting 'BY'"},
        {"select a from t order by a group by a", 201, "ORDER BY can't be used in conjunction with GROUP BY"},
        {"select a from t group by 1", 201, "Invalid GROUP BY column"},
        {"select a from t group by a, b", 201, "Only single GROUP BY columns currently supported"},
    };
    for (const auto& c : cases) {
        SelectQuery q;
        SqlError e = parseSelect(c.sql, q);
        EXPECT_EQ(e.code, c.code) << c.sql;
        EXPECT_EQ(e.message, c.message) << c.sql;
    }
}

TEST(DatabaseSqlParser, BuildsTheDocumentedShapes) {
    // One Statement is reused for several parses, so each block checks only fields its own
    // statement sets.
    Statement s;
    ASSERT_FALSE(parseStatement("CREATE TABLE t (a integer, primary key (a), b integer)", s));
    EXPECT_EQ(s.columns.size(), 1u);  // the key clause ends the element list
    EXPECT_EQ(s.primaryKey, std::vector<uint8_t>{0});

    // Plain char and char(10) must map to the same type code, and NOT NULL must clear allowNull.
    ASSERT_FALSE(parseStatement("create table t (a char(10) not null, b long varbinary, c char)", s));
    ASSERT_EQ(s.columns.size(), 3u);
    EXPECT_EQ(s.columns[0].type, 5);
    EXPECT_EQ(s.columns[0].allowNull, 0);
    EXPECT_EQ(s.columns[1].type, 16);
    EXPECT_EQ(s.columns[2].type, 5);

    ASSERT_FALSE(parseStatement("update t set a = 1, b = 'x''y' where a = 1 and b = 2 or c = 3", s));
    ASSERT_EQ(s.assignments.size(), 2u);
    EXPECT_EQ(s.assignments[0].column, "b");  // put at the front: reverse order of writing
    EXPECT_EQ(s.assignments[0].value, "x'y");
    // The connectives nest to the right in written order, so the top node is the first AND or OR
    // written.
    ASSERT_EQ(s.condition->op, kOpAnd);
    EXPECT_EQ(s.condition->rightSide->op, kOpOr);  // a and (b or c)

    // DROP TABLE parses without error yet sets no statement kind.
    ASSERT_FALSE(parseStatement("drop table t", s));
    EXPECT_EQ(s.kind, Statement::None);

    SelectQuery q;
    // Unquoted Smith is read as a column on the right side, quoted 'Smith' as a value, and x.y
    // keeps x as its qualifier.
    ASSERT_FALSE(parseSelect("select a from t where name = Smith and x.y <> 'Smith' order by 1 desc, b", q));
    EXPECT_TRUE(q.condition->left->rightIsColumn);
    EXPECT_FALSE(q.condition->rightSide->rightIsColumn);
    EXPECT_EQ(q.condition->rightSide->leftQualifier, "x");
    // "order by 1" is a one-based position in the select list, stored as item 0. "b" is not
    // selected, so its key holds -1 and b is counted as one hidden item.
    ASSERT_EQ(q.sortKeys.size(), 2u);
    EXPECT_EQ(q.sortKeys[0].column, 0);
    EXPECT_TRUE(q.sortKeys[0].descending);
    EXPECT_EQ(q.sortKeys[1].column, -1);
    EXPECT_EQ(q.hiddenCount, 1);
}

// A bracketed name is one token wherever it stands, also where the parser has
// to read past it before knowing what it is (first column, ORDER BY key).
TEST(DatabaseSqlParser, BracketedNamesStayWholeWhereThePartIsDecidedLate) {
    Statement s;
    ASSERT_FALSE(parseStatement("create table t ([first name] varchar(20), [last name] varchar)", s));
    ASSERT_EQ(s.columns.size(), 2u);
    EXPECT_EQ(s.columns[0].name, "first name");
    EXPECT_EQ(s.columns[1].name, "last name");

    // Each case names exactly one column that is not selected, so it becomes the single hidden
    // item, appended last to the items. GROUP BY also yields an ascending sort key.
    struct Case { const char* sql; const char* column; bool descending; };
    const Case cases[] = {
        {"select a from t order by [last name] desc", "last name", true},
        {"select a from t order by 1, [last name] desc", "last name", true},
        {"select a from t order by t.[last name] desc", "last name", true},
        {"select a from t group by [last name]", "last name", false},
    };
    // A fresh SelectQuery per case keeps hiddenCount and the item list from carrying over between
    // cases.
    for (const auto& c : cases) {
        SelectQuery q;
        ASSERT_FALSE(parseSelect(c.sql, q)) << c.sql;
        EXPECT_EQ(q.hiddenCount, 1) << c.sql;
        EXPECT_EQ(q.items.back().column, c.column) << c.sql;
        EXPECT_EQ(q.sortKeys.back().descending, c.descending) << c.sql;
    }
}

}  // namespace
