#include "database_test_support.h"

#include <algorithm>
#include <map>
#include <random>

#include "database/integrity_check.h"

using namespace rt::db;

namespace {

TEST(DatabaseStorage, NewFileHoldsHeaderCatalogAndThreeSystemRoots) {
    std::string path = dbtest::freshPath("new.db");
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
    }
    auto bytes = dbtest::readAll(path);
    ASSERT_EQ(bytes.size(), 64u + 4 * 8192);
    const uint8_t* h = bytes.data();
    EXPECT_EQ(getU32(h), 0xFEEDDBDBu);
    EXPECT_EQ(getU32(h + 4), 1u);
    EXPECT_EQ(getU32(h + 8), 1u);   // transaction 1 made the system tables
    EXPECT_EQ(getU32(h + 12), 0u);  // no transaction open
    EXPECT_EQ(getU32(h + 16), 4u);  // three catalog row ids taken
    EXPECT_EQ(getU32(h + 20), 0u);
    const uint8_t* catalog = h + 64;
    EXPECT_EQ(getU32(catalog), 0xBEEF0002u);
    // Catalog entries in key order: SYS$BLOB, SYS$FIELDS, SYS$TABLES.
    const uint8_t* e = catalog + 18;
    const char* names[] = {"sys$blob", "sys$fields", "sys$tables"};
    const uint32_t roots[] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        uint32_t length = getU16(e);
        EXPECT_EQ(e[2], 'A');
        EXPECT_EQ(getU24(e + 3), 1u);
        EXPECT_EQ(getU32(e + 10), roots[i]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e) + 18, getU32(e + 14)), names[i]);
        e += length;
    }
    for (uint32_t page = 1; page <= 3; ++page)
        EXPECT_EQ(getU32(h + 64 + page * 8192), 0xBEEF0003u);
}

// One engine object used for one file after another knows only the tables of
// the file it has open now.
TEST(DatabaseStorage, AnEngineReusedForAnotherFileForgetsTheFormerTables) {
    const std::string first = dbtest::freshPath("former.db"), second = dbtest::freshPath("latter.db");
    DatabaseEngine db;
    ASSERT_TRUE(db.create(first));
    ASSERT_FALSE(db.execute("create table t (a integer)"));
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(db.create(second));
    EXPECT_TRUE(db.currentTables().all().empty());
    db.clearLastError();
    ASSERT_FALSE(db.execute("create table t (a integer)"));
    EXPECT_EQ(db.lastErrorCode(), 0) << db.lastErrorMessage();
    db.close();
    EXPECT_TRUE(db.currentTables().all().empty());
    ASSERT_TRUE(db.open(first));
    EXPECT_NE(db.currentTables().find("t"), nullptr);
}

TEST(DatabaseStorage, RecordsAndKeysHaveTheirFixedBytes) {
    using namespace std::string_literals;
    // The fields after the 10-byte record header, and the key built from them.
    struct Case { Value value; std::string fields; std::string key; };
    const Case cases[] = {
        {Value::ofInteger(-2, kTypeSmallInt), "\x00\x02\xFF\xFE"s, "\x01\x7F\xFE"s},
        {Value::ofInteger(1), "\x00\x03\x00\x00\x00\x01"s, "\x01\x80\x00\x00\x01"s},
        {Value::ofText("ab"), "\x00\x05\x00\x00\x00\x02" "ab"s, "\x01" "AB\x00"s},
        {Value::ofParts(kTypeDate, 2000, 1, 2), "\x00\x08\x07\xD0\x00\x01\x00\x02"s, "\x01\x07\xD0\x00\x01\x00\x02"s},
        {Value::ofInteger(1, kTypeBoolean), "\x00\x0C\x01"s, "\x01\x01"s},
        {Value::ofReal(1.0), "\x00\x07\x3F\xF0\x00\x00\x00\x00\x00\x00"s, "\x01\x80\x00\x00\x00\x00\x00\xF0\x3F"s},
        {Value(), ""s, "\x00"s},  // NULL has no field at all
    };
    for (const auto& c : cases) {
        Bytes record = encodeRecord(7, {{0, c.value}});
        EXPECT_EQ(record.substr(10), c.fields) << int(c.value.type);
        EXPECT_EQ(getU16(reinterpret_cast<const uint8_t*>(record.data())), record.size());
        Bytes key;
        ASSERT_TRUE(recordKey(reinterpret_cast<const uint8_t*>(record.data()), uint32_t(record.size()), {0}, key));
        EXPECT_EQ(key, c.key) << int(c.value.type);
        // The key of a record equals the key built from its decoded value.
        Bytes fromValue;
        appendKeyPart(c.value, fromValue);
        EXPECT_EQ(key, fromValue) << int(c.value.type);
    }
}

TEST(DatabaseStorage, ManyRowsSplitPagesAndScanInKeyOrder) {
    std::string path = dbtest::freshPath("split.db");
    DatabaseEngine db;
    ASSERT_TRUE(db.create(path));
    ASSERT_FALSE(db.execute("create table t (k integer, pad varchar(200), primary key (k))"));
    const std::string pad(150, 'x');
    // Keys inserted out of order: ascending evens, then descending odds.
    for (int k = 0; k < 3000; k += 2) ASSERT_TRUE(db.insertRecord("t", {{"k", std::to_string(k)}, {"pad", pad}}));
    for (int k = 2999; k > 0; k -= 2) ASSERT_TRUE(db.insertRecord("t", {{"k", std::to_string(k)}, {"pad", pad}}));
    EXPECT_GT(db.store().pageCount(), 60u);
    auto check = [&](DatabaseEngine& d) {
        auto r = dbtest::rows(d, "select k from t");
        ASSERT_EQ(r.size(), 3000u);
        for (int k = 0; k < 3000; ++k) ASSERT_EQ(r[k], std::to_string(k));
    };
    check(db);
    // A key equal to a separator is still found as a duplicate.
    for (int k : {0, 1, 1500, 2999}) {
        EXPECT_FALSE(db.insertRecord("t", {{"k", std::to_string(k)}, {"pad", "y"}})) << k;
        EXPECT_EQ(db.lastErrorCode(), 2003);
        EXPECT_EQ(db.lastErrorMessage(), "Insert failed: primary key violation");
    }
    db.close();
    DatabaseEngine again;
    ASSERT_TRUE(again.open(path));
    check(again);
    EXPECT_EQ(dbtest::rows(again, "select k from t where k >= 1498 and k < 1501"),
              (std::vector<std::string>{"1498", "1499", "1500"}));
}

// Keys that arrive in any order still leave the leaves nearly full (an
// over-full leaf shares its entries with its neighbours before a page is
// added), and the tree stays sound: every row found in key order, duplicates
// refused, a rolled-back batch gone, the reopened file checked. Long keys make
// few separators per interior page, so parents fill and split too.
TEST(DatabaseStorage, KeysInAnyOrderLeaveLeavesNearlyFull) {
    struct Case {
        const char* name;
        const char* create;
        int rows;
        int step;            // keys visited as (i * step) % rows
        size_t keyPad;       // a text key about this long (0: an integer key)
        double leastFill;    // of the table's leaves, bytes held against their room
    };
    const Case cases[] = {
        {"integer keys, scattered", "create table t (k integer, pad varchar, primary key (k))", 3000, 1637, 0, 0.85},
        {"integer keys, ascending", "create table t (k integer, pad varchar, primary key (k))", 3000, 1, 0, 0.95},
        {"text keys, scattered", "create table t (k varchar, pad varchar, primary key (k))", 3000, 1637, 7, 0.85},
        {"long text keys, scattered", "create table t (k varchar, pad varchar, primary key (k))", 400, 157, 900, 0.70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dbtest::freshPath("fill.db");
        auto keyOf = [&](int i) {
            const int k = int((long long)i * c.step % c.rows);
            if (!c.keyPad) return std::to_string(k);
            return "'" + std::string(k % 7 * (c.keyPad / 7), 'k') + std::to_string(k) + std::string(c.keyPad / 3, 'z') + "'";
        };
        std::vector<std::string> expected;
        {
            DatabaseEngine db;
            ASSERT_TRUE(db.create(path));
            ASSERT_FALSE(db.execute(c.create));
            auto insert = [&](int i, const char* pad) {
                return db.execute("insert into t (k, pad) values (" + keyOf(i) + ", '" + pad + "')");
            };
            for (int i = 0; i < c.rows; ++i) ASSERT_FALSE(insert(i, "forty bytes of padding after every key.."));
            ASSERT_TRUE(db.commit());
            for (int i = 0; i < c.rows; i += c.rows / 7) {
                insert(i, "again");
                EXPECT_EQ(db.lastErrorCode(), 2003) << i;
            }
            // A batch landing everywhere, rolled back.
            for (int i = 0; i < c.rows; i += 3)
                ASSERT_FALSE(db.execute("insert into t (k, pad) values (" +
                                        (c.keyPad ? "'" + std::to_string(i) + "x'" : std::to_string(c.rows + i)) + ", 'gone')"));
            ASSERT_TRUE(db.rollback());
            std::string why;
            ASSERT_TRUE(checkIntegrity(db, &why)) << why;
            for (const auto& line : dbtest::rows(db, "select k from t")) expected.push_back(line);
        }
        ASSERT_EQ(expected.size(), size_t(c.rows));
        EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            return c.keyPad ? a < b : std::stoi(a) < std::stoi(b);
        }));
        DatabaseEngine again;
        ASSERT_TRUE(again.open(path));
        EXPECT_EQ(dbtest::rows(again, "select k from t"), expected);
        std::string why;
        EXPECT_TRUE(checkIntegrity(again, &why)) << why;
        again.close();
        // Bytes held by the table's leaves (pages past the system tables'
        // roots), the rolled-back entries included where they reached the file.
        const std::vector<uint8_t> file = dbtest::readAll(path);
        uint64_t used = 0, leaves = 0;
        for (size_t at = kHeaderSize + 4 * kPageSize; at + kPageSize <= file.size(); at += kPageSize) {
            const uint8_t* page = file.data() + at;
            if (getU32(page + kPgKind) != kTableLeafPage) continue;
            ++leaves;
            used += getU16(page + kPgUsed);
        }
        ASSERT_GT(leaves, 0u);
        EXPECT_GE(double(used) / double(leaves * kEntryArea), c.leastFill) << leaves << " leaves";
    }
}

TEST(DatabaseStorage, RollbackUndoesInsertsAndDeletesAndCommitKeepsThem) {
    std::string path = dbtest::freshPath("tx.db");
    DatabaseEngine db;
    ASSERT_TRUE(db.create(path));
    ASSERT_FALSE(db.execute("create table t (a integer, b varchar)"));
    ASSERT_FALSE(db.execute("insert into t (a, b) values (1, 'one')"));
    ASSERT_FALSE(db.execute("insert into t (a, b) values (2, 'two')"));
    ASSERT_FALSE(db.execute("commit"));
    ASSERT_FALSE(db.execute("insert into t (a, b) values (3, 'three')"));
    ASSERT_FALSE(db.execute("delete from t where a = 1"));
    ASSERT_FALSE(db.execute("update t set b = 'TWO' where a = 2"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a, b from t order by 1")), "2|TWO;3|three");
    // Rows made and changed again, or made and deleted, within the transaction stay gone.
    ASSERT_FALSE(db.execute("update t set b = 'Two!' where a = 2"));
    ASSERT_FALSE(db.execute("delete from t where a = 3"));
    ASSERT_FALSE(db.execute("rollback"));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a, b from t order by 1")), "1|one;2|two");
    ASSERT_FALSE(db.execute("delete from t where a = 2"));
    ASSERT_FALSE(db.execute("commit"));
    db.close();
    DatabaseEngine again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(dbtest::joined(dbtest::rows(again, "select a, b from t")), "1|one");
    // The header counts on past the stored transaction.
    EXPECT_GT(again.store().transaction(), 3u);
}

// Rows deleted and then undeleted by a rollback, while smaller keys were
// inserted next to them and pages split, stay where a search by key finds
// them; the reopened file reads as sound.
TEST(DatabaseStorage, RowsRevivedByARollbackAreFoundByKey) {
    std::string path = dbtest::freshPath("revive.db");
    std::map<int, size_t> rows;  // committed: id -> payload length
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_FALSE(db.execute("create table t (id integer, pad varchar, primary key (id))"));
        std::mt19937 rng(20261213);
        auto insert = [&](int id, size_t length) {
            return !db.execute("insert into t (id, pad) values (" + std::to_string(id) + ", '" + std::string(length, 'p') + "')");
        };
        for (int id = 0; id < 4000; id += 40) {
            ASSERT_TRUE(insert(id, 700));
            rows[id] = 700;
        }
        ASSERT_TRUE(db.commit());
        for (int round = 0; round < 150 && !HasFailure(); ++round) {
            // A row goes, then keys just below it arrive, large enough to split its page.
            auto victim = rows.begin();
            std::advance(victim, rng() % rows.size());
            const int id = victim->first;
            ASSERT_FALSE(db.execute("delete from t where id = " + std::to_string(id)));
            for (int below = 1; below <= 3; ++below)
                if (!rows.count(id - below)) insert(id - below, 400 + rng() % 3000);
            if (rng() % 4 == 0) {
                ASSERT_TRUE(db.commit());
                rows.clear();
                for (const auto& line : dbtest::rows(db, "select id, pad from t")) {
                    const size_t bar = line.find('|');
                    rows[std::stoi(line.substr(0, bar))] = line.size() - bar - 1;
                }
                continue;
            }
            ASSERT_TRUE(db.rollback());
            EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select id from t where id = " + std::to_string(id))), std::to_string(id))
                << "round " << round;
            std::string why;
            ASSERT_TRUE(checkIntegrity(db, &why)) << why << " in round " << round;
        }
    }
    DatabaseEngine again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(dbtest::rows(again, "select id from t").size(), rows.size());
    EXPECT_EQ(again.lastErrorCode(), 0) << again.lastErrorMessage();
    std::string why;
    EXPECT_TRUE(checkIntegrity(again, &why)) << why;
}

TEST(DatabaseStorage, CrashInsideATransactionIsUndoneByTheJournal) {
    std::string path = dbtest::freshPath("crash.db");
    std::vector<uint8_t> committed;
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_FALSE(db.execute("create table t (a integer)"));
        ASSERT_FALSE(db.execute("insert into t (a) values (1)"));
        ASSERT_FALSE(db.execute("commit"));
        committed = dbtest::readAll(path);
    }
    // A transaction that overwrote page 4 (the table root) and died before finishing:
    // journal and flag as the engine leaves them in mid-commit.
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(path));
        ASSERT_FALSE(db.execute("insert into t (a) values (2)"));
        // Until its commit a writer leaves the file as it was (other
        // programs may be reading it); only its journal exists.
        ASSERT_EQ(dbtest::readAll(path), committed);
        ASSERT_TRUE(rt::fileExists(path + "-journal"));
        // Simulate the torn commit: garbage over the table root, whose old
        // bytes the journal holds, synced and counted.
        rt::FileObject raw;
        ASSERT_TRUE(raw.openReadWrite(path));
        std::vector<uint8_t> junk(8192, 0xEE);
        ASSERT_TRUE(raw.writeAt(64 + 4 * 8192, junk.data(), 8192));
        raw.close();
        // Abandon the engine without closing: copy the file state as a crash would leave it.
        std::vector<uint8_t> crashed = dbtest::readAll(path);
        putU32(crashed.data() + 12, 1);  // set by the commit before it overwrote the root
        db.close();
        dbtest::writeAll(path, crashed);
        rt::db::RollbackJournal journal;
        ASSERT_TRUE(journal.begin(path, committed.data(), uint32_t((committed.size() - 64) / 8192)));
        ASSERT_TRUE(journal.save(4, committed.data() + 64 + 4 * 8192));
        ASSERT_TRUE(journal.sync());
        journal.abandon();
    }
    DatabaseEngine db;
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a from t")), "1");
    EXPECT_FALSE(rt::fileExists(path + "-journal"));
    db.close();
    EXPECT_EQ(dbtest::readAll(path).size(), committed.size());
}

// After a power cut a journal record can be whole in length yet hold bytes
// that never reached the disk: only records counted in the journal's head
// (raised after they were synced) are played back, and each must check.
TEST(DatabaseStorage, OnlySyncedJournalRecordsArePlayedBack) {
    std::string path = dbtest::freshPath("torn.db");
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_FALSE(db.execute("create table t (a integer)"));
        ASSERT_FALSE(db.execute("insert into t (a) values (1)"));
    }
    const std::vector<uint8_t> committed = dbtest::readAll(path);
    const uint32_t pages = uint32_t((committed.size() - 64) / 8192);
    const std::string journalPath = path + "-journal";
    std::vector<uint8_t> flagged = committed;
    putU32(flagged.data() + 12, 1);  // died inside a transaction
    const std::vector<uint8_t> zeros(8192, 0);

    // A record written but never counted: the page was never overwritten.
    dbtest::writeAll(path, flagged);
    {
        rt::db::RollbackJournal journal;
        ASSERT_TRUE(journal.begin(path, committed.data(), pages));
        ASSERT_TRUE(journal.save(4, zeros.data()));
        journal.abandon();
    }
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a from t")), "1");
    }
    EXPECT_FALSE(rt::fileExists(journalPath));

    // A counted record whose bytes differ from what was written: the file
    // cannot be put back, so it is not opened (and not changed).
    dbtest::writeAll(path, flagged);
    {
        rt::db::RollbackJournal journal;
        ASSERT_TRUE(journal.begin(path, committed.data(), pages));
        ASSERT_TRUE(journal.save(4, committed.data() + 64 + 4 * 8192));
        ASSERT_TRUE(journal.sync());
        journal.abandon();
    }
    std::vector<uint8_t> journalBytes = dbtest::readAll(journalPath);
    journalBytes[512 + 100] ^= 0x01;
    dbtest::writeAll(journalPath, journalBytes);
    {
        DatabaseEngine db;
        EXPECT_FALSE(db.open(path));
    }
    EXPECT_TRUE(dbtest::readAll(path) == flagged);
}

TEST(DatabaseStorage, LongValuesAreChunkedAndReadBack) {
    std::string path = dbtest::freshPath("blob.db");
    DatabaseEngine db;
    ASSERT_TRUE(db.create(path));
    ASSERT_FALSE(db.execute("create table t (id integer, body long varchar)"));
    // Pair counts of the chunk lists in "sys$blob", and its number of records.
    auto blobShape = [&](std::vector<uint32_t>& lists) {
        auto cursor = db.tables().openSystemTree("sys$blob", {});
        size_t records = 0;
        lists.clear();
        while (cursor && cursor->next()) {
            uint32_t length;
            const uint8_t* e = cursor->entry(&length);
            ++records;
            if (getU32(e + 16) == 1) lists.push_back((length - 20) / 8);
        }
        return records;
    };
    struct Shape { size_t size, records; std::vector<uint32_t> lists; };
    const Shape shapes[] = {
        {0, 1, {}},
        {4000, 1, {}},               // one data record
        {4001, 3, {2}},              // two chunks and their list
        {2000001, 503, {500, 2}},    // 501 chunks: the first 500 pairs go to a nested list
    };
    for (const Shape& shape : shapes) {
        const size_t size = shape.size;
        std::vector<uint32_t> listsBefore, listsAfter;
        size_t before = blobShape(listsBefore);
        std::string text(size, 'a');
        for (size_t i = 0; i < size; i += 997) text[i] = char('a' + i % 26);
        ASSERT_TRUE(db.insertRecord("t", {{"id", std::to_string(size)}, {"body", text}}));
        size_t after = blobShape(listsAfter);
        EXPECT_EQ(after - before, shape.records) << size;
        listsAfter.erase(listsAfter.begin(), listsAfter.begin() + listsBefore.size());
        EXPECT_EQ(listsAfter, shape.lists) << size;
        SqlError e;
        auto c = db.select("select body from t where id = " + std::to_string(size), &e);
        ASSERT_TRUE(c && c->next());
        Value v;
        ASSERT_TRUE(c->columnValue(0, v));
        EXPECT_TRUE(v.text == text) << size;
    }
}

}  // namespace
