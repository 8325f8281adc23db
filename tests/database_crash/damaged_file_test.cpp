// Damaged database files: seeded mutations of a real file (header fields,
// page kinds and headers, entry lengths and states, key order, long-value
// chains, the catalog, the system tables, random bytes) and the file cut at
// every page boundary. Each is opened, queried, written and committed; none
// may crash or hang, each either works or says "Database file is damaged"
// (other engine errors, such as an unknown table, count as working), and
// once the engine has found the file damaged it writes nothing more to it.
#include "fault_support.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

namespace {

using rt::db::getU16;
using rt::db::getU32;
using rt::db::putU16;
using rt::db::putU32;
constexpr uint32_t kHeader = rt::db::kHeaderSize, kPage = rt::db::kPageSize;

// Where things are in the sound file: each page's kind and entries, and which tree owns it.
struct FileMap {
    struct Entry {
        uint32_t offset, length;  // in the file
    };
    struct Page {
        uint32_t kind = 0;
        std::string tree;
        std::vector<Entry> entries;
    };
    std::vector<Page> pages;

    explicit FileMap(const std::vector<uint8_t>& bytes) {
        pages.resize((bytes.size() - kHeader) / kPage);
        for (uint32_t n = 0; n < pages.size(); ++n) {
            const uint8_t* p = bytes.data() + kHeader + n * kPage;
            pages[n].kind = getU32(p);
            for (uint32_t at = 0, used = getU16(p + 16); at < used; at += getU16(p + 18 + at))
                pages[n].entries.push_back({kHeader + n * kPage + 18 + at, getU16(p + 18 + at)});
        }
        std::function<void(uint32_t, const std::string&)> own = [&](uint32_t n, const std::string& tree) {
            pages[n].tree = tree;
            if (pages[n].kind == rt::db::kInteriorPage)
                for (const auto& e : pages[n].entries) own(getU32(bytes.data() + e.offset + 8), tree);
        };
        own(getU32(bytes.data() + 20), "catalog");
        for (const auto& page : pages)
            if (page.kind == rt::db::kCatalogLeafPage)
                for (const auto& e : page.entries)
                    own(getU32(bytes.data() + e.offset + 10),
                        std::string(reinterpret_cast<const char*>(bytes.data() + e.offset + 18), e.length - 18));
    }

    // Pages of a tree (any tree when empty), leaves only when asked.
    std::vector<uint32_t> pagesOf(const std::string& tree, bool leavesOnly) const {
        std::vector<uint32_t> out;
        for (uint32_t n = 0; n < pages.size(); ++n)
            if ((tree.empty() || pages[n].tree == tree) && !pages[n].entries.empty() &&
                (!leavesOnly || pages[n].kind != rt::db::kInteriorPage))
                out.push_back(n);
        return out;
    }
};

class Mutator {
public:
    Mutator(const std::vector<uint8_t>& sound, uint32_t seed) : sound_(sound), map_(sound), rng_(seed) {}

    static constexpr const char* kKinds[] = {"header",     "page kind",  "page header", "entry length",
                                             "entry state", "key order", "long value",  "catalog",
                                             "system table", "random bytes"};

    std::vector<uint8_t> next(int* kind) {
        std::vector<uint8_t> b = sound_;
        *kind = pick(10);
        mutate(b, *kind);
        if (pick(5) == 0) mutate(b, pick(10));
        return b;
    }

private:
    uint32_t pick(uint32_t n) { return rng_() % n; }
    uint32_t oneOf(std::initializer_list<uint32_t> v) { return *(v.begin() + pick(uint32_t(v.size()))); }
    uint32_t oddValue() {
        uint32_t pages = uint32_t(map_.pages.size());
        return oneOf({0, 1, pages - 1, pages, pages + 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x8000, rng_()});
    }
    uint32_t pageOf(const std::vector<uint32_t>& list) { return list.empty() ? pick(uint32_t(map_.pages.size())) : list[pick(uint32_t(list.size()))]; }
    const FileMap::Entry* entryOf(const std::string& tree, bool leaves) {
        auto list = map_.pagesOf(tree, leaves);
        if (list.empty()) return nullptr;
        const auto& entries = map_.pages[pageOf(list)].entries;
        return &entries[pick(uint32_t(entries.size()))];
    }

    void mutate(std::vector<uint8_t>& b, int kind) {
        const uint32_t pages = uint32_t(map_.pages.size());
        switch (kind) {
        case 0:  // header: a field set to an odd value, or bytes flipped
            if (pick(2)) putU32(b.data() + 4 * pick(6), oddValue());
            else b[pick(kHeader)] ^= uint8_t(1 + pick(255));
            break;
        case 1: {
            uint32_t at = kHeader + pick(pages) * kPage;
            putU32(b.data() + at, oneOf({rt::db::kInteriorPage, rt::db::kCatalogLeafPage, rt::db::kTableLeafPage, rng_()}));
            break;
        }
        case 2: {
            uint32_t at = kHeader + pick(pages) * kPage;
            uint32_t field = oneOf({4, 8, 12, 16});
            if (field == 16) putU16(b.data() + at + 16, oneOf({0, 1, 5, 6, 8174, 8175, 0xFFFF, pick(8174)}));
            else putU32(b.data() + at + field, oddValue());
            break;
        }
        case 3:
            if (auto* e = entryOf("", false))
                putU16(b.data() + e->offset, oneOf({0, 1, 5, 6, 11, 12, e->length - 1, e->length + 1, 0xFFFF, pick(9000)}));
            break;
        case 4:
            if (auto* e = entryOf("", false)) {
                b[e->offset + 2] = uint8_t(oneOf({'A', 'D', 0, rng_() & 0xFF}));
                if (pick(2)) putU16(b.data() + e->offset + 4, rng_());
            }
            break;
        case 5: {  // two entries of one page change places: the page stays sound, its order does not
            auto list = map_.pagesOf("", false);
            const auto& page = map_.pages[pageOf(list)];
            if (page.entries.size() < 2) break;
            size_t i = pick(uint32_t(page.entries.size())), j = pick(uint32_t(page.entries.size()));
            if (i == j) j = (i + 1) % page.entries.size();
            std::vector<std::vector<uint8_t>> parts;
            for (const auto& e : page.entries) parts.emplace_back(b.begin() + e.offset, b.begin() + e.offset + e.length);
            std::swap(parts[i], parts[j]);
            uint32_t at = page.entries.front().offset;
            for (const auto& part : parts) {
                std::copy(part.begin(), part.end(), b.begin() + at);
                at += uint32_t(part.size());
            }
            break;
        }
        case 6:  // long values: body kind, field length, chunk ids and counts
            if (auto* e = entryOf("sys$blob", true)) {
                uint32_t field = oneOf({6, 12, 16, 20, 24, 28});
                if (field + 4 <= e->length) putU32(b.data() + e->offset + field, oddValue() ^ (pick(2) ? 0 : getU32(b.data() + e->offset + 6)));
                else b[e->offset + pick(e->length)] ^= 0xFF;
            }
            break;
        case 7:
            if (auto* e = entryOf("catalog", true)) {
                uint32_t field = oneOf({6, 10, 14, 18});
                if (field == 18 && e->length > 18) b[e->offset + 18 + pick(e->length - 18)] ^= uint8_t(1 + pick(255));
                else putU32(b.data() + e->offset + field, oddValue());
            }
            break;
        case 8:
            if (auto* e = entryOf(pick(2) ? "sys$tables" : "sys$fields", true))
                if (e->length > 10) b[e->offset + 10 + pick(e->length - 10)] = uint8_t(oneOf({0, 1, 2, 5, 15, 255, rng_() & 0xFF}));
            break;
        default:
            for (uint32_t n = 1 + pick(8); n > 0; --n) b[pick(uint32_t(b.size()))] = uint8_t(rng_());
        }
    }

    const std::vector<uint8_t>& sound_;
    FileMap map_;
    std::mt19937 rng_;
};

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

std::vector<uint8_t> soundFile(const std::string& path) {
    faulttest::removeDatabase(path);
    rt::db::DatabaseEngine db;
    EXPECT_TRUE(db.create(path));
    EXPECT_FALSE(db.execute("create table t1 (name varchar, n integer, body long varchar, primary key (name))"));
    EXPECT_FALSE(db.execute("create table t2 (a integer, b double, c date, d boolean)"));
    for (int i = 0; i < 150; ++i) {
        std::string body = i % 50 == 0 ? std::string(20000 + i, char('a' + i % 26)) : i % 10 == 0 ? "short body" : "";
        EXPECT_FALSE(db.execute("insert into t1 (name, n, body) values ('name " + std::to_string(i * 7919 % 1000) +
                                " " + std::string(40, 'x') + "', " + std::to_string(i) + ", '" + body + "')"));
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(db.execute("insert into t2 (a, b, c, d) values (" + std::to_string(i) + ", " + std::to_string(i) +
                                ".25, '2001-2-" + std::to_string(1 + i % 28) + "', 'true')"));
    EXPECT_FALSE(db.execute("alter table t2 add e varchar"));
    EXPECT_FALSE(db.execute("delete from t1 where n < 20"));
    EXPECT_TRUE(db.commit());
    db.close();
    return faulttest::readFile(path);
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
