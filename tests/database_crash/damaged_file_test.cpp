// Damaged database files: seeded mutations of a real file (header fields,
// page kinds and headers, entry lengths and states, key order, long-value
// chains, the catalog, the system tables, random bytes) and the file cut at
// every page boundary. Each is opened, queried, written and committed; none
// may crash or hang, each either works or says "Database file is damaged"
// (other engine errors, such as an unknown table, count as working), and
// once the engine has found the file damaged it writes nothing more to it.
#include "damage_mutations.h"
#include "fault_support.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace {

using namespace damagecampaign;

enum Outcome { Refused, Damaged, Works };

// Opens, queries, writes and commits; the rules are checked on the way.
Outcome exercise(faults::FileFaultLayer& layer, const std::string& path, const std::string& what) {
    layer.reset();
    rt::db::DatabaseEngine db;
    if (!db.open(path)) return Refused;
    bool damaged = false;
    uint64_t changesAtDamage = 0;
    auto step = [&](const std::function<void()>& fn) {
        db.clearLastError();
        fn();
        if (!damaged && db.lastErrorCode() == rt::db::kErrDamaged) {
            damaged = true;
            changesAtDamage = layer.changesTo(path);
        }
    };
    auto query = [&](const std::string& sql) {
        step([&] {
            rt::db::SqlError e;
            auto c = db.select(sql, &e);
            for (int rows = 0; c && rows < 100000 && c->next(); ++rows)
                for (int i = 0; i < c->columnCount(); ++i) {
                    rt::db::Value v;
                    c->columnValue(i, v);
                }
        });
    };
    std::vector<std::string> names;
    for (const auto& t : db.tables().all()) names.push_back(t.name);
    for (const auto& name : names) query("select * from [" + name + "]");
    query("select count(*) from t1");
    query("select name, n from t1 order by n desc");
    query("select * from t1, t2 where t1.n = t2.a");
    for (const char* sql : {"insert into t1 (name, n, body) values ('new', 7, '" "lots of text lots of text" "')",
                            "update t1 set n = n where n > 10", "update t1 set name = 'moved' where n = 3",
                            "delete from t2 where a < 5", "insert into t2 (a, b) values (99, 1.5)",
                            "alter table t2 add f integer", "create table t3 (x integer)", "commit",
                            "insert into t1 (name, n) values ('late', 1)", "rollback"})
        step([&] { db.execute(sql); });
    db.close();
    if (damaged) EXPECT_EQ(layer.changesTo(path), changesAtDamage) << what << ": written after it was found damaged";
    return damaged ? Damaged : Works;
}

// Damage that leaves every page's layout sound: keys out of order, or out of
// the range their separators give, and long-value chains that are broken.
// Each is found when read, never taken for data.
TEST(DatabaseFaults, KeysOutOfOrderAndBrokenChainsAreFoundDamaged) {
    const std::string path = faulttest::scratchPath("order.db");
    faults::FileFaultLayer layer;
    const std::vector<uint8_t> sound = soundFile(path);
    const FileMap map(sound);
    const uint8_t* base = sound.data();

    // Pages of t1 (stored under the lowest table id: it was made first) and of sys$blob.
    std::string t1;
    for (const auto& page : map.pages)
        if (!page.tree.empty() && std::isdigit(uint8_t(page.tree[0])) && (t1.empty() || std::stoul(page.tree) < std::stoul(t1)))
            t1 = page.tree;
    auto live = [&](uint32_t page) {
        std::vector<FileMap::Entry> out;
        for (const auto& e : map.pages[page].entries)
            if (base[e.offset + 2] == rt::db::kLive) out.push_back(e);
        return out;
    };
    uint32_t t1Interior = 0, t1Leaf = 0;
    for (uint32_t n : map.pagesOf(t1, false))
        (map.pages[n].kind == rt::db::kInteriorPage ? t1Interior : t1Leaf) = n;
    ASSERT_EQ(map.pages[t1Interior].kind, rt::db::kInteriorPage) << "t1 has no interior page";
    ASSERT_GE(map.pages[t1Interior].entries.size(), 2u);
    // The newest chunk list names chunks of a live row (the oldest belongs to a deleted one).
    FileMap::Entry list{0, 0};
    uint32_t listId = 0;
    for (uint32_t n : map.pagesOf("sys$blob", true))
        for (const auto& e : live(n))
            if (getU32(base + e.offset + 16) == 1 && getU32(base + e.offset + 6) > listId) {
                list = e;
                listId = getU32(base + e.offset + 6);
            }
    ASSERT_GT(list.length, 20u + 3 * 8) << "no chunk list in sys$blob";
    auto pairId = [&](std::vector<uint8_t>& b, int i) { return b.data() + list.offset + 20 + 8 * i; };
    // The data record a pair of the list names.
    auto chunkOf = [&](uint32_t id) {
        for (uint32_t n : map.pagesOf("sys$blob", true))
            for (const auto& e : live(n))
                if (getU32(base + e.offset + 6) == id) return e;
        return FileMap::Entry{0, 0};
    };

    using Mutation = std::function<void(std::vector<uint8_t>&)>;
    auto swapEntries = [](std::vector<uint8_t>& b, const FileMap::Entry& x, const FileMap::Entry& y) {
        // x before y in the page: y's bytes, what lies between, then x's.
        std::vector<uint8_t> mid(b.begin() + x.offset + x.length, b.begin() + y.offset);
        std::vector<uint8_t> xs(b.begin() + x.offset, b.begin() + x.offset + x.length);
        std::vector<uint8_t> ys(b.begin() + y.offset, b.begin() + y.offset + y.length);
        std::vector<uint8_t> out = ys;
        out.insert(out.end(), mid.begin(), mid.end());
        out.insert(out.end(), xs.begin(), xs.end());
        std::copy(out.begin(), out.end(), b.begin() + x.offset);
    };
    const struct {
        const char* what;
        Mutation mutate;
    } cases[] = {
        {"two live records of a leaf change places",
         [&](auto& b) { auto l = live(t1Leaf); swapEntries(b, l[0], l[l.size() / 2]); }},
        {"two separators change places",
         [&](auto& b) { const auto& e = map.pages[t1Interior].entries; swapEntries(b, e[0], e[1]); }},
        {"a leaf's last key lies above the next separator",
         [&](auto& b) {
             // The first child's last live record gets a name above every other.
             const uint32_t child = getU32(base + map.pages[t1Interior].entries[0].offset + 8);
             const auto last = live(child).back();
             rt::db::Value name;
             ASSERT_TRUE(rt::db::readColumn(base + last.offset, last.length, 0, name) && !name.text.empty());
             const uint8_t* at = std::search(base + last.offset, base + last.offset + last.length, name.text.begin(), name.text.end(),
                                             [](uint8_t a, char c) { return a == uint8_t(c); });
             b[at - base] = 'z';
         }},
        {"a chunk list names itself", [&](auto& b) { putU32(pairId(b, 0), listId); }},
        {"a chunk list names a record that is not there", [&](auto& b) { putU32(pairId(b, 1), 0); }},
        {"a chunk list's chunks come out of order",
         [&](auto& b) {
             const uint32_t second = getU32(pairId(b, 1));
             putU32(pairId(b, 1), getU32(pairId(b, 2)));
             putU32(pairId(b, 2), second);
         }},
        {"a chunk list names a chunk of an older value",
         [&](auto& b) { putU32(pairId(b, 1), getU32(pairId(b, 0)) - 10); }},
        {"a pair's byte count is not its chunk's", [&](auto& b) { putU32(pairId(b, 1) + 4, getU32(pairId(b, 1) + 4) - 1); }},
        {"a chunk's field length is not its size",
         [&](auto& b) {
             const auto chunk = chunkOf(getU32(pairId(b, 1)));
             ASSERT_GT(chunk.length, 0u);
             putU32(b.data() + chunk.offset + 12, getU32(b.data() + chunk.offset + 12) + 1);
         }},
        {"a chunk list's field length is not its pairs'", [&](auto& b) { putU32(b.data() + list.offset + 12, list.length - 20 + 4); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = sound;
        c.mutate(bytes);
        if (HasFatalFailure()) return;
        ASSERT_NE(bytes, sound) << c.what;
        faulttest::removeDatabase(path);
        faulttest::writeFile(path, bytes);
        EXPECT_EQ(exercise(layer, path, c.what), Damaged) << c.what;
    }
    faulttest::removeDatabase(path);
}

TEST(DatabaseFaults, DamagedFilesWorkOrSayTheyAreDamaged) {
    const uint32_t seed = testseed::campaignSeed("DATABASE_DAMAGE_SEED", "damaged database file");
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string path = faulttest::scratchPath("damaged.db");
    faults::FileFaultLayer layer;
    const std::vector<uint8_t> sound = soundFile(path);
    ASSERT_GT(sound.size(), kHeader + 8 * kPage);
    ASSERT_EQ(exercise(layer, path, "the sound file"), Works);

    std::map<std::string, std::array<int, 3>> outcomes;
    auto run = [&](const std::vector<uint8_t>& bytes, const std::string& kind, const std::string& what) {
        faulttest::removeDatabase(path);
        faulttest::writeFile(path, bytes);
        ++outcomes[kind][exercise(layer, path, what)];
    };
    for (size_t length : {size_t(0), size_t(10), size_t(kHeader)}) run({sound.begin(), sound.begin() + length}, "truncated", "cut to " + std::to_string(length));
    for (size_t length = kHeader + kPage; length < sound.size() && !HasFatalFailure(); length += kPage)
        run({sound.begin(), sound.begin() + length}, "truncated", "cut to " + std::to_string(length));

    Mutator mutator(sound, seed);
    const int kMutations = 10000;
    for (int i = 0; i < kMutations && !HasFatalFailure(); ++i) {
        int kind;
        std::vector<uint8_t> bytes = mutator.next(&kind);
        run(bytes, Mutator::kKinds[kind], "mutation " + std::to_string(i) + " (" + Mutator::kKinds[kind] + ")");
    }
    std::printf("%d mutated files and %d cut ones; outcomes (refused at open / found damaged / worked):\n", kMutations,
                outcomes["truncated"][0] + outcomes["truncated"][1] + outcomes["truncated"][2]);
    for (const auto& [kind, n] : outcomes) std::printf("  %-13s %5d %5d %5d\n", kind.c_str(), n[0], n[1], n[2]);
    faulttest::removeDatabase(path);
}

}  // namespace
