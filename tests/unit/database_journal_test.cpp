// Crafted journals beside a database whose transaction-open flag is set. The
// journal's checksums are no secret, so a hostile journal can carry valid
// ones: recovery must refuse every number the file format cannot hold (and
// then leave the file exactly as it was), and play back only a sound journal.
#include "database_test_support.h"

#include "database/page_format.h"

namespace {

using rt::db::DatabaseEngine;
using rt::db::getU32;
using rt::db::putU32;

uint32_t fnv(uint32_t seed, const uint8_t* bytes, size_t count) {
    uint32_t h = 2166136261u ^ seed;
    for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

struct Record {
    uint32_t page;
    uint8_t fill;
};

// A journal in the engine's layout: head sector, then {page, bytes, checksum}.
std::vector<uint8_t> journal(const std::vector<uint8_t>& header, uint32_t pageCount, uint32_t countInHead,
                             const std::vector<Record>& records, bool tornHead = false) {
    const uint32_t salt = 0x5EED1234;
    std::vector<uint8_t> j(512, 0);
    std::memcpy(j.data(), "KXJ2", 4);
    putU32(j.data() + 4, salt);
    putU32(j.data() + 8, pageCount);
    putU32(j.data() + 12, countInHead);
    std::memcpy(j.data() + 16, header.data(), 64);
    putU32(j.data() + 16 + 4 + 4 + 4, 0);  // the saved header has its flag clear
    putU32(j.data() + 80, fnv(salt, j.data(), 80) ^ (tornHead ? 1u : 0u));
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<uint8_t> r(4 + 8192 + 4, records[i].fill);
        putU32(r.data(), records[i].page);
        putU32(r.data() + 4 + 8192, fnv(salt + uint32_t(i) * 0x9E3779B9u, r.data(), 4 + 8192));
        j.insert(j.end(), r.begin(), r.end());
    }
    return j;
}

TEST(DatabaseJournal, CraftedJournalsNeverDamageAGoodFile) {
    const std::string path = dbtest::freshPath("crafted.db");
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_FALSE(db.execute("create table t (a integer)"));
        ASSERT_FALSE(db.execute("insert into t (a) values (1)"));
    }
    const std::vector<uint8_t> good = dbtest::readAll(path);
    const uint32_t pages = uint32_t((good.size() - 64) / 8192);
    std::vector<uint8_t> flagged = good;
    putU32(flagged.data() + 12, 1);
    std::vector<uint8_t> header(good.begin(), good.begin() + 64);

    struct Case {
        const char* what;
        std::vector<uint8_t> journal;
    };
    const Case refused[] = {
        // 0x80000 * 8192 wraps to 0 in 32 bits: page 0 overwritten, file cut.
        {"a count past the largest file, a record for page 0x80000",
         journal(header, 0x80001, 1, {{0x80000, 0xAB}})},
        {"a page count past the largest file", journal(header, 0x80000, 1, {{0, 0xAB}})},
        {"a page count past the file's own pages", journal(header, pages + 3, 1, {{pages + 1, 0xAB}})},
        {"a count past the records the journal holds", journal(header, pages, 3, {{1, 0xAB}})},
        {"a record for a page past the count", journal(header, pages, 1, {{pages, 0xAB}})},
        {"the same page saved twice", journal(header, pages, 2, {{1, 0xAB}, {1, 0xCD}})},
        {"a count of 0xFFFFFFFF", journal(header, pages, 0xFFFFFFFFu, {{1, 0xAB}})},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        dbtest::writeAll(path, flagged);
        dbtest::writeAll(path + "-journal", c.journal);
        {
            DatabaseEngine db;
            EXPECT_FALSE(db.open(path));
        }
        EXPECT_TRUE(dbtest::readAll(path) == flagged) << "the file was changed";
    }

    // A head that does not check was never written: no page was overwritten,
    // so only the flag is cleared and the rows are as they were.
    dbtest::writeAll(path, flagged);
    dbtest::writeAll(path + "-journal", journal(header, pages, 1, {{1, 0xAB}}, true));
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a from t")), "1");
    }
    EXPECT_TRUE(dbtest::readAll(path) == good);

    // A sound journal: the counted record is played back, the one past the
    // count ignored, the page the transaction added cut off.
    std::vector<uint8_t> appended = flagged;
    std::fill(appended.begin() + 64 + 8192 * (pages - 1), appended.end(), 0x66);  // overwritten by the commit
    appended.resize(appended.size() + 8192, 0x77);                                // added by it
    dbtest::writeAll(path, appended);
    std::vector<uint8_t> oldPage(good.begin() + 64 + 8192 * (pages - 1), good.begin() + 64 + 8192 * pages);
    std::vector<uint8_t> sound = journal(header, pages, 1, {{pages - 1, 0}, {1, 0xAB}});
    std::memcpy(sound.data() + 512 + 4, oldPage.data(), 8192);
    putU32(sound.data() + 512 + 4 + 8192, fnv(0x5EED1234, sound.data() + 512, 4 + 8192));
    dbtest::writeAll(path + "-journal", sound);
    {
        DatabaseEngine db;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(dbtest::joined(dbtest::rows(db, "select a from t")), "1");
    }
    EXPECT_TRUE(dbtest::readAll(path) == good);
}

}  // namespace
