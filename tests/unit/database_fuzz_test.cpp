// Seeded random and mutated SQL against a real database file through the
// Database object: nothing may crash or hang, and the file must stay
// consistent (checked along the way, at the end and after reopening).
#include <cstdio>
#include <cstdlib>
#include <random>

#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/builtin_engine_ops.h"
#include "database/integrity_check.h"
#include "database_test_support.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/memory.h"
#include "../campaign_seed.h"

using namespace rt;
using namespace rt::db;

namespace {

// Every choice comes from one seeded mt19937, so a given seed always produces the same statement
// sequence. That is what makes the seed in the failure trace enough to replay a run.
class SqlGenerator {
public:
    explicit SqlGenerator(uint32_t seed) : rng_(seed) {}

    // About one statement in four (pick(4) == 0) is mutated after it is generated.
    std::string next() {
        std::string s = statement();
        if (pick(4) == 0) mutate(s);
        return s;
    }

private:
    // Returns a value from 0 to n - 1. The modulo needs n of at least 1, which every caller meets.
    int pick(int n) { return int(rng_() % uint32_t(n)); }
    template <size_t N> const char* one(const char* const (&list)[N]) { return list[pick(int(N))]; }

    std::string table() { return "t" + std::to_string(pick(4)); }
    // Besides the valid names, the list includes a bracketed name with a space, a name that
    // matches no column, and an upper-case duplicate. This also sends statements through quoting,
    // unknown-column and case paths.
    std::string column() {
        static const char* const names[] = {"a", "b", "c", "d", "e", "[f g]", "nope", "A"};
        return one(names);
    }
    // Produces one of nine shapes: an integer from -1000 to 1000 (rng % 2001 - 1000), a quoted
    // word, a decimal, or date-like text whose month 0-12 and day 0-31 may be out of range. The
    // rest are time-like text with hours up to 24, boolean text, text with a doubled quote, a long
    // run of one letter, or a bare column name.
    std::string literal() {
        switch (pick(9)) {
        case 0: return std::to_string(int(rng_() % 2001) - 1000);
        case 1: return "'" + word() + "'";
        case 2: return std::to_string(pick(100)) + "." + std::to_string(pick(100));
        case 3: return "'" + std::to_string(1990 + pick(30)) + "-" + std::to_string(pick(13)) + "-" + std::to_string(pick(32)) + "'";
        case 4: return "'" + std::to_string(pick(25)) + ":" + std::to_string(pick(60)) + "'";
        case 5: return pick(2) ? "'true'" : "'false'";
        case 6: return "'it''s " + word() + "'";
        // Two times in three the run is 0 to 39 letters. Otherwise it is usually 300 to 899, and
        // one time in ten 3000 to 8999, always one repeated letter.
        case 7: return "'" + std::string(size_t(pick(3) ? pick(40) : pick(10) ? 300 + pick(600) : 3000 + pick(6000)), char('a' + pick(26))) + "'";
        default: return column();
        }
    }
    std::string word() {
        std::string w;
        // The loop runs pick(8) + 1 times, so words are 1 to 8 characters. The characters include
        // the LIKE wildcards and a space.
        for (int i = pick(8); i >= 0; --i) w += char("abcXYZ%_ 019"[pick(12)]);
        return w;
    }
    std::string type() {
        static const char* const types[] = {"integer", "smallint", "varchar", "char(10)", "float", "double", "date",
                                            "time", "boolean", "long varchar", "long varbinary", "timestamp", "blob"};
        return one(types);
    }
    // Each level may chain one more condition with and/or while depth < 3. That bounds a condition
    // to four comparisons and the recursion to four levels.
    std::string condition(int depth = 0) {
        static const char* const ops[] = {"=", "<", ">", "<=", ">=", "<>", "like", "not like"};
        std::string c = (pick(3) == 0 ? table() + "." : std::string()) + column();
        if (pick(8) == 0) c += pick(2) ? " is null" : " is not null";
        else c += std::string(" ") + one(ops) + " " + literal();
        if (depth < 3 && pick(3) == 0) c += std::string(pick(2) ? " and " : " or ") + condition(depth + 1);
        return c;
    }
    // Out of 20: create 1, alter 1, insert 4, update 2, delete 1, junk 1. Case 9 is commit or
    // rollback one time in eight, otherwise a select, and the nine default cases are selects too.
    // Selects are therefore roughly half of all statements.
    std::string statement() {
        switch (pick(20)) {
        case 0: {
            std::string s = "create table " + table() + " (";
            int n = 1 + pick(5);
            for (int i = 0; i < n; ++i) s += (i ? ", " : "") + column() + " " + type() + (pick(5) == 0 ? " not null" : "");
            if (pick(2)) s += ", primary key (" + column() + (pick(3) == 0 ? ", " + column() : "") + ")";
            return s + ")";
        }
        case 1: return "alter table " + table() + " add " + column() + " " + type();
        case 2: case 3: case 4: case 5: {
            int n = 1 + pick(4);
            std::string cols, vals;
            for (int i = 0; i < n; ++i) {
                cols += (i ? ", " : "") + column();
                vals += (i ? ", " : "") + literal();
            }
            // One insert in twenty gets one value more than it names columns.
            if (pick(20) == 0) vals += ", 1";
            return "insert into " + table() + " (" + cols + ") values (" + vals + ")";
        }
        case 6: case 7:
            return "update " + table() + " set " + column() + " = " + literal() +
                   (pick(2) ? ", " + column() + " = " + literal() : "") + (pick(4) ? " where " + condition() : "");
        case 8: return "delete from " + table() + (pick(3) ? " where " + condition() : "");
        case 9: if (pick(8) == 0) return pick(3) ? "commit" : "rollback"; return select();
        case 10: return one(kJunk);
        default: return select();
        }
    }
    // Builds a select from one to three tables, with optional aliases, star, aggregate or column
    // items, and an optional where. Ordering (by column or by position 1 to 3, which can exceed
    // the item count) or grouping is only added with fewer than three tables.
    std::string select() {
        static const char* const aggregates[] = {"count(*)", "min(a)", "max(b)", "sum(a)", "avg(c)", "avg(x)", "count(a)"};
        std::string s = "select ";
        // Each comparison adds 0 or 1, so a second table comes one time in four and a third one
        // time in twelve.
        int tables = 1 + (pick(4) == 0) + (pick(12) == 0);
        int items = 1 + pick(3);
        for (int i = 0; i < items; ++i) {
            s += i ? ", " : "";
            int k = pick(6);
            s += k == 0 ? std::string("*") : k == 1 ? std::string(one(aggregates)) : k == 2 ? "t0.*" : column();
        }
        s += " from ";
        for (int i = 0; i < tables; ++i) s += (i ? ", " : "") + table() + (pick(3) == 0 ? " x" + std::to_string(i) : "");
        if (pick(2)) s += " where " + condition();
        if (tables < 3) {
            if (pick(4) == 0) s += " order by " + (pick(2) ? std::to_string(1 + pick(3)) : column()) + (pick(2) ? " desc" : "");
            else if (pick(5) == 0) s += " group by " + column();
        }
        return s;
    }
    // Makes one to three edits at random positions: erase up to six characters, insert a piece,
    // cut the string at that position, or overwrite one byte with a random value. The loop stops
    // once the string is empty, because pick(s.size()) needs a nonzero size.
    void mutate(std::string& s) {
        static const char* const pieces[] = {"(", ")", ",", "'", "[", "]", ".", "=", "<>", " select ", " where ",
                                             "*", "--", "\x01", "\xff", " and ", " null ", "%1", "''"};
        for (int n = 1 + pick(3); n > 0 && !s.empty(); --n) {
            size_t at = size_t(pick(int(s.size())));
            switch (pick(4)) {
            case 0: s.erase(at, size_t(1 + pick(6))); break;
            case 1: s.insert(at, one(pieces)); break;
            case 2: s.resize(at); break;
            default: s[at] = char(rng_() & 0xFF); break;
            }
        }
    }

    // Fixed malformed or cut-off statements, including the empty one. Case 10 of statement()
    // returns one of them unmutated before next() may mutate it.
    static constexpr const char* kJunk[] = {"", " ", "drop table t0", "select", "select * from", "insert into",
                                            "create table", "create table t9 ()", "update t0 set", "delete",
                                            "alter table t0 add", "select count( from t0", "[", "'", "select * from [t0"};
    std::mt19937 rng_;
};

TEST(DatabaseFuzz, RandomAndMutatedStatementsKeepTheFileSound) {
    initGlobalLock();
    buildBuiltInClasses();
    // SCOPED_TRACE attaches the seed to every failure in the test, so a failing run can be
    // repeated with the same statements.
    const uint32_t seed = testseed::campaignSeed("DATABASE_FUZZ_SEED", "database fuzz");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string path = dbtest::freshPath("fuzz.db");
    ObjRef item = ObjRef::adopt(newObject(builtInClass("FolderItem")));
    auto* base = reinterpret_cast<uint8_t*>(item.get());
    // The FolderItem's path fields are written straight through their layout offsets, which is
    // where the database constructor reads them.
    base[layout::folderItem::HasPath] = 1;
    *reinterpret_cast<StringValue**>(base + layout::folderItem::Path) = strFromView(path);
    ObjRef db = ObjRef::adopt(newMORXDatabase(item.get()));
    // The engine pointer is read afresh from the Database fields on every call rather than
    // captured once.
    auto engine = [&] { return builtinEngine(fieldsOf<DatabaseFields>(db.get())->engine); };

    // Each statement is written and flushed with its number before it runs, so the trace file ends
    // with the statement in progress if the process dies during it.
    FILE* trace = std::getenv("DATABASE_FUZZ_TRACE") ? std::fopen(std::getenv("DATABASE_FUZZ_TRACE"), "w") : nullptr;
    SqlGenerator gen(seed);
    std::string problem;
    // 100,000 in the suite; the long run (tests/long-run.sh) asks for 1,000,000.
    const char* count = std::getenv("DATABASE_FUZZ_STATEMENTS");
    // atoi yields 0 for text that is not a number, and then the loop runs no statements at all.
    const int kStatements = count ? std::atoi(count) : 100000;
    std::printf("%d statements\n", kStatements);
    for (int i = 1; i <= kStatements; ++i) {
        std::string sql = gen.next();
        Str text(sql);
        if (trace) std::fprintf(trace, "%d %s\n", i, sql.c_str()), std::fflush(trace);
        // Statements starting with "select" go through the select path, and so does every seventh
        // statement of at least six characters whatever its text. Non-select SQL therefore reaches
        // the select entry point too; shorter text always goes to execute.
        if (sql.size() >= 6 && (sql.compare(0, 6, "select") == 0 || i % 7 == 0)) {
            ObjRef cursor = ObjRef::adopt(databaseSQLSelect(db.get(), text.get()));
            // Reading stops at the end, after 50 rows, or at once when the select returned no
            // cursor. At most four fields of each row are read.
            for (int rows = 0; cursor.get() && !cursorEOFGetter(cursor.get(), 0) && rows < 50; ++rows) {
                for (int f = 1; f <= cursorFieldCount(cursor.get(), 0) && f <= 4; ++f) {
                    ObjRef field = ObjRef::adopt(cursorGetFieldByIndex(cursor.get(), f));
                    // The value is fetched only to run the text conversion and is released at the
                    // end of the iteration.
                    Str value = Str::adopt(cursorFieldStringValueGetter(field.get(), 0));
                }
                cursorMoveNext(cursor.get());
            }
        } else {
            databaseSQLExecute(db.get(), text.get());
        }
        // Every 400 statements all four tables are emptied, which keeps table sizes bounded over
        // long runs.
        if (i % 400 == 0)
            for (const char* wipe : {"delete from t0", "delete from t1", "delete from t2", "delete from t3"})
                databaseSQLExecute(db.get(), Str(wipe).get());
        // Checks every 20,000 statements, so the default 100,000 run checks five times along the
        // way before the final check.
        if (i % 20000 == 0) {
            ASSERT_TRUE(checkIntegrity(*engine(), &problem)) << problem << " after statement " << i << ": " << sql;
        }
    }
    databaseCommit(db.get());
    ASSERT_TRUE(checkIntegrity(*engine(), &problem)) << problem;
    // Dropping the last reference closes the database. The file is then reopened and checked
    // again, so the check also covers what was actually written.
    db = ObjRef();
    ObjRef again = ObjRef::adopt(openMORXDatabase(item.get()));
    ASSERT_EQ(databaseErrorCodeGetter(again.get(), 0), 0);
    ASSERT_TRUE(checkIntegrity(*builtinEngine(fieldsOf<DatabaseFields>(again.get())->engine), &problem)) << problem;
}

}  // namespace
