// The page cache within its budget: which page it gives up, transactions far
// larger than the cache (rolled back, committed, cut short by a crash) and
// cursors that keep their row while other work churns the cache.
#include "database/integrity_check.h"
#include "database/page_cache.h"
#include "database_test_support.h"

using namespace rt::db;

namespace {

std::unique_ptr<CachedPage> page(uint32_t number, uint32_t kind) {
    auto p = std::make_unique<CachedPage>();
    p->number = number;
    putU32(p->bytes + kPgKind, kind);
    return p;
}

uint32_t evicted(PageCache& cache) {
    auto p = cache.evict();
    return p ? p->number : 999;
}

TEST(DatabasePageCache, GivesUpTheOldestLeafFirstAndNeverAPinnedOrDirtyPage) {
    PageCache cache(4);
    cache.insert(page(0, kInteriorPage));
    CachedPage* a = cache.insert(page(1, kTableLeafPage));
    CachedPage* b = cache.insert(page(2, kTableLeafPage));
    CachedPage* c = cache.insert(page(3, kTableLeafPage));
    EXPECT_TRUE(cache.full());
    EXPECT_EQ(cache.find(1), a);  // now the most recently used leaf
    PagePin pinned(b);
    cache.setDirty(c, true);
    EXPECT_EQ(evicted(cache), 1u);    // b is pinned, c dirty
    EXPECT_EQ(evicted(cache), 0u);    // no leaf can go: the interior page does
    EXPECT_EQ(evicted(cache), 999u);  // nothing left to give up
    EXPECT_EQ(cache.find(1), nullptr);
    pinned.release();
    EXPECT_EQ(evicted(cache), 2u);
    cache.setDirty(c, false);
    EXPECT_EQ(evicted(cache), 3u);
    EXPECT_EQ(cache.size(), 0u);

    // Interior pages outlast leaves, until they fill more than half the budget.
    for (uint32_t n : {10u, 11u}) cache.insert(page(n, kInteriorPage));
    for (uint32_t n : {12u, 13u}) cache.insert(page(n, kTableLeafPage));
    EXPECT_EQ(evicted(cache), 12u);
    cache.insert(page(14, kInteriorPage));
    EXPECT_EQ(evicted(cache), 10u);
    EXPECT_EQ(evicted(cache), 13u);
}

struct BigTable {
    static constexpr int kRows = 1500;
    static std::string pad(int k) { return std::string(180, char('a' + k % 26)); }
    static std::string insert(int k) {
        return "insert into t (k, pad) values (" + std::to_string(k) + ", '" + pad(k) + "')";
    }
    // Keys in a scattered order, so that changes touch pages all over the tree.
    static int key(int i) { return int((i * 7919LL) % kRows); }
};

TEST(DatabasePageCache, TransactionsLargerThanTheCacheRollBackCommitAndSurviveACrash) {
    const std::string path = dbtest::freshPath("bigtx.db");
    std::vector<uint8_t> committed;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        db.store().setCachePages(6);
        ASSERT_FALSE(db.execute("create table t (k integer, pad varchar, primary key (k))"));
        ASSERT_TRUE(db.commit());
        size_t most = 0;
        for (int i = 0; i < BigTable::kRows; ++i) {
            ASSERT_FALSE(db.execute(BigTable::insert(BigTable::key(i))));
            most = std::max(most, db.store().pagesInMemory());
        }
        EXPECT_GT(db.store().pageCount(), 40u);
        EXPECT_LE(most, 6u + 4u);  // over the budget only by the pages a split holds
        ASSERT_TRUE(db.rollback());
        EXPECT_EQ(dbtest::rows(db, "select k from t").size(), 0u);
        std::string why;
        EXPECT_TRUE(checkIntegrity(db, &why)) << why;

        for (int i = 0; i < BigTable::kRows; ++i) ASSERT_FALSE(db.execute(BigTable::insert(BigTable::key(i))));
        ASSERT_FALSE(db.execute("delete from t where k > 999"));
        ASSERT_FALSE(db.execute("update t set pad = 'changed' where k = 500"));
        ASSERT_TRUE(db.commit());
        committed = dbtest::readAll(path);

        // A transaction that had to write pages back early, then a crash:
        // the file as the dead process leaves it, journal beside it.
        for (int k = 1000; k < BigTable::kRows; ++k) ASSERT_FALSE(db.execute(BigTable::insert(k)));
        ASSERT_FALSE(db.execute("delete from t where k < 300"));
        std::vector<uint8_t> crashed = dbtest::readAll(path);
        std::vector<uint8_t> journal = dbtest::readAll(path + "-journal");
        ASSERT_GE(crashed.size(), committed.size());
        ASSERT_TRUE(std::memcmp(crashed.data() + 64, committed.data() + 64, committed.size() - 64) != 0)
            << "no page was written inside the transaction";
        db.close();
        dbtest::writeAll(path, crashed);
        dbtest::writeAll(path + "-journal", journal);
    }
    DatabaseEngine db;
    ASSERT_TRUE(db.open(path));
    auto r = dbtest::rows(db, "select k, pad from t");
    ASSERT_EQ(r.size(), 1000u);
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(r[k], std::to_string(k) + "|" + (k == 500 ? "changed" : BigTable::pad(k)));
    std::string why;
    EXPECT_TRUE(checkIntegrity(db, &why)) << why;
    db.close();
    EXPECT_EQ(dbtest::readAll(path), committed);
}

TEST(DatabasePageCache, OpenCursorsKeepTheirRowWhileOtherWorkChurnsTheCache) {
    DatabaseEngine db;
    ASSERT_TRUE(db.create(dbtest::freshPath("churn.db")));
    db.store().setCachePages(3);
    ASSERT_FALSE(db.execute("create table t (k integer, pad varchar, primary key (k))"));
    ASSERT_FALSE(db.execute("create table u (k integer, pad varchar)"));
    for (int i = 0; i < BigTable::kRows; ++i) ASSERT_FALSE(db.execute(BigTable::insert(BigTable::key(i))));
    ASSERT_TRUE(db.commit());
    SqlError e;
    auto scan = db.select("select k, pad from t", &e);
    ASSERT_TRUE(scan);
    for (int k = 0; k < BigTable::kRows; ++k) {
        ASSERT_TRUE(scan->next()) << k;
        if (k % 50 == 1) {
            // Between two reads of the row: the row before it deleted and
            // committed (a page read again from now on drops that entry, and
            // the entries after it move), other cursors, other writes.
            ASSERT_FALSE(db.execute("delete from t where k = " + std::to_string(k - 1)));
            ASSERT_TRUE(db.commit());
            EXPECT_EQ(dbtest::rows(db, "select k from t where k = " + std::to_string(BigTable::kRows - 1 - k)).size(), 1u);
            for (int i = 0; i < 20; ++i)
                ASSERT_FALSE(db.execute("insert into u (k, pad) values (" + std::to_string(i) + ", '" + BigTable::pad(i) + "')"));
            ASSERT_TRUE(db.commit());
        }
        Value v, pad;
        ASSERT_TRUE(scan->columnValue(0, v));
        ASSERT_TRUE(scan->columnValue(1, pad));
        ASSERT_EQ(v.integer, k);
        ASSERT_EQ(pad.text, BigTable::pad(k));
        if (k >= BigTable::kRows / 2 - 1) break;
    }
}

}  // namespace
