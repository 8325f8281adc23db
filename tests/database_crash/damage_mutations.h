// The damage campaign's pieces, shared by the engine's own damaged-file tests
// and by dbtool's check and recover tests: a map of a sound file's pages, the
// seeded mutations made of it, and the sound file they start from.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/page_format.h"

namespace damagecampaign {

using rt::db::getU16;
using rt::db::getU32;
using rt::db::putU16;
using rt::db::putU32;
// Page n starts at byte kHeader + n * kPage of the file.
constexpr uint32_t kHeader = rt::db::kHeaderSize, kPage = rt::db::kPageSize;

// Where things are in the sound file: each page's kind and entries, and which tree owns it.
struct FileMap {
    struct Entry {
        // Offsets are from the start of the whole file, so mutations index the byte vector with
        // them directly.
        uint32_t offset, length;  // in the file
    };
    struct Page {
        uint32_t kind = 0;
        // Stays empty for a page that no walk from a tree root reaches.
        std::string tree;
        std::vector<Entry> entries;
    };
    std::vector<Page> pages;

    explicit FileMap(const std::vector<uint8_t>& bytes) {
        // A partial trailing page is dropped by the integer division.
        pages.resize((bytes.size() - kHeader) / kPage);
        for (uint32_t n = 0; n < pages.size(); ++n) {
            const uint8_t* p = bytes.data() + kHeader + n * kPage;
            pages[n].kind = getU32(p);
            // The 16-bit value at page byte 16 bounds the walk; entries are packed from byte 18,
            // each starting with its own 16-bit length, so the next entry begins length bytes
            // later.
            for (uint32_t at = 0, used = getU16(p + 16); at < used; at += getU16(p + 18 + at))
                pages[n].entries.push_back({kHeader + n * kPage + 18 + at, getU16(p + 18 + at)});
        }
        // Labels a page with its tree and, for interior pages, recurses into the child page whose
        // number is the u32 at byte 8 of each entry.
        std::function<void(uint32_t, const std::string&)> own = [&](uint32_t n, const std::string& tree) {
            pages[n].tree = tree;
            if (pages[n].kind == rt::db::kInteriorPage)
                for (const auto& e : pages[n].entries) own(getU32(bytes.data() + e.offset + 8), tree);
        };
        // The catalog tree's root comes from the u32 at file byte 20; then each catalog leaf entry
        // names a root at entry byte 10 and its tree's name in the bytes from 18 to the end of the
        // entry.
        own(getU32(bytes.data() + 20), "catalog");
        for (const auto& page : pages)
            if (page.kind == rt::db::kCatalogLeafPage)
                for (const auto& e : page.entries)
                    own(getU32(bytes.data() + e.offset + 10),
                        std::string(reinterpret_cast<const char*>(bytes.data() + e.offset + 18), e.length - 18));
    }

    // Pages of a tree (any tree when empty), leaves only when asked.
    std::vector<uint32_t> pagesOf(const std::string& tree, bool leavesOnly) const {
        // Pages without entries are never returned.
        std::vector<uint32_t> out;
        for (uint32_t n = 0; n < pages.size(); ++n)
            if ((tree.empty() || pages[n].tree == tree) && !pages[n].entries.empty() &&
                (!leavesOnly || pages[n].kind != rt::db::kInteriorPage))
                out.push_back(n);
        return out;
    }
};

// Holds a reference to the sound bytes, which must outlive it; all offsets come from one map of
// them.
class Mutator {
public:
    Mutator(const std::vector<uint8_t>& sound, uint32_t seed) : sound_(sound), map_(sound), rng_(seed) {}

    // Index i names mutation kind i; next draws from all ten, and the tests tally outcomes under
    // these names.
    static constexpr const char* kKinds[] = {"header",     "page kind",  "page header", "entry length",
                                             "entry state", "key order", "long value",  "catalog",
                                             "system table", "random bytes"};

    std::vector<uint8_t> next(int* kind) {
        // Each call starts from a fresh copy, so damage never piles up across calls.
        std::vector<uint8_t> b = sound_;
        *kind = pick(10);
        mutate(b, *kind);
        // One file in five gets a second mutation of any kind; *kind still names only the first.
        if (pick(5) == 0) mutate(b, pick(10));
        return b;
    }

private:
    uint32_t pick(uint32_t n) { return rng_() % n; }
    uint32_t oneOf(std::initializer_list<uint32_t> v) { return *(v.begin() + pick(uint32_t(v.size()))); }
    // Values around the page count plus extremes; with 40 pages the fixed choices include 0, 1,
    // 39, 40 and 41.
    uint32_t oddValue() {
        uint32_t pages = uint32_t(map_.pages.size());
        return oneOf({0, 1, pages - 1, pages, pages + 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x8000, rng_()});
    }
    // Falls back to any page number when the list is empty.
    uint32_t pageOf(const std::vector<uint32_t>& list) { return list.empty() ? pick(uint32_t(map_.pages.size())) : list[pick(uint32_t(list.size()))]; }
    const FileMap::Entry* entryOf(const std::string& tree, bool leaves) {
        auto list = map_.pagesOf(tree, leaves);
        // Callers skip the mutation on nullptr, so such a copy can come back unchanged.
        if (list.empty()) return nullptr;
        const auto& entries = map_.pages[pageOf(list)].entries;
        return &entries[pick(uint32_t(entries.size()))];
    }

    void mutate(std::vector<uint8_t>& b, int kind) {
        const uint32_t pages = uint32_t(map_.pages.size());
        switch (kind) {
        case 0:  // header: a field set to an odd value, or bytes flipped
            // One of the six u32 fields at header bytes 0 to 23 gets an odd value, or a header
            // byte is XORed with 1 to 255, so it always changes.
            if (pick(2)) putU32(b.data() + 4 * pick(6), oddValue());
            else b[pick(kHeader)] ^= uint8_t(1 + pick(255));
            break;
        case 1: {
            // Rewrites the first u32 of a page; picking the kind it already had leaves it
            // unchanged.
            uint32_t at = kHeader + pick(pages) * kPage;
            putU32(b.data() + at, oneOf({rt::db::kInteriorPage, rt::db::kCatalogLeafPage, rt::db::kTableLeafPage, rng_()}));
            break;
        }
        case 2: {
            uint32_t at = kHeader + pick(pages) * kPage;
            uint32_t field = oneOf({4, 8, 12, 16});
            // Byte 16 holds the span FileMap walks, so these values make the entry walk stop early
            // or run past the entries.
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
                // Byte 2 is the byte the damaged-file tests compare with kLive; half the time the
                // u16 at byte 4 changes too.
                b[e->offset + 2] = uint8_t(oneOf({'A', 'D', 0, rng_() & 0xFF}));
                if (pick(2)) putU16(b.data() + e->offset + 4, rng_());
            }
            break;
        case 5: {  // two entries of one page change places: the page stays sound, its order does not
            auto list = map_.pagesOf("", false);
            const auto& page = map_.pages[pageOf(list)];
            // A page with one entry has nothing to swap, and the copy stays sound.
            if (page.entries.size() < 2) break;
            size_t i = pick(uint32_t(page.entries.size())), j = pick(uint32_t(page.entries.size()));
            // Makes i and j differ so the page really changes.
            if (i == j) j = (i + 1) % page.entries.size();
            std::vector<std::vector<uint8_t>> parts;
            for (const auto& e : page.entries) parts.emplace_back(b.begin() + e.offset, b.begin() + e.offset + e.length);
            std::swap(parts[i], parts[j]);
            // Entries are contiguous, so writing them back in the new order from the first offset
            // keeps the total length; for entries of 10, 20 and 30 bytes with 0 and 2 swapped, 30,
            // 20 and 10 bytes follow from the same start.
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
                // Only a field that fits wholly in the entry is rewritten, half the time XORed
                // with the entry's u32 at byte 6; otherwise one of its bytes is inverted.
                if (field + 4 <= e->length) putU32(b.data() + e->offset + field, oddValue() ^ (pick(2) ? 0 : getU32(b.data() + e->offset + 6)));
                else b[e->offset + pick(e->length)] ^= 0xFF;
            }
            break;
        case 7:
            if (auto* e = entryOf("catalog", true)) {
                uint32_t field = oneOf({6, 10, 14, 18});
                // Field 18 starts the tree name, so a name byte changes when there is one; 10 is
                // the root page FileMap follows.
                if (field == 18 && e->length > 18) b[e->offset + 18 + pick(e->length - 18)] ^= uint8_t(1 + pick(255));
                else putU32(b.data() + e->offset + field, oddValue());
            }
            break;
        case 8:
            if (auto* e = entryOf(pick(2) ? "sys$tables" : "sys$fields", true))
                if (e->length > 10) b[e->offset + 10 + pick(e->length - 10)] = uint8_t(oneOf({0, 1, 2, 5, 15, 255, rng_() & 0xFF}));
            break;
        default:
            // Kind 9: 1 to 8 random bytes anywhere in the file, header included.
            for (uint32_t n = 1 + pick(8); n > 0; --n) b[pick(uint32_t(b.size()))] = uint8_t(rng_());
        }
    }

    const std::vector<uint8_t>& sound_;
    // Built once; its offsets stay valid for every copy because mutations never change the length.
    FileMap map_;
    // Seeded, so one campaign seed replays the same mutations.
    std::mt19937 rng_;
};

// A sound file of two tables (t1 keyed by name, with long values and
// deleted entries; t2 without a key, with a column added later); its bytes.
std::vector<uint8_t> soundFile(const std::string& path) {
    // Removes the file and its journal so create starts fresh.
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
    rt::db::DatabaseEngine db;
    EXPECT_TRUE(db.create(path));
    EXPECT_FALSE(db.execute("create table t1 (name varchar, n integer, body long varchar, primary key (name))"));
    EXPECT_FALSE(db.execute("create table t2 (a integer, b double, c date, d boolean)"));
    for (int i = 0; i < 150; ++i) {
        // Rows 0, 50 and 100 carry bodies of 20000 + i bytes; other multiples of 10 get a short
        // body.
        std::string body = i % 50 == 0 ? std::string(20000 + i, char('a' + i % 26)) : i % 10 == 0 ? "short body" : "";
        // 7919 shares no factor with 1000, so i * 7919 % 1000 gives 150 distinct names out of key
        // order (i = 1 gives 919, i = 2 gives 838); the 40 x's lengthen keys so pages split.
        EXPECT_FALSE(db.execute("insert into t1 (name, n, body) values ('name " + std::to_string(i * 7919 % 1000) +
                                " " + std::string(40, 'x') + "', " + std::to_string(i) + ", '" + body + "')"));
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(db.execute("insert into t2 (a, b, c, d) values (" + std::to_string(i) + ", " + std::to_string(i) +
                                ".25, '2001-2-" + std::to_string(1 + i % 28) + "', 'true')"));
    // Added after t2 has rows, so stored rows lack the new column.
    EXPECT_FALSE(db.execute("alter table t2 add e varchar"));
    // Removes rows 0 to 19, one of them with a long body, leaving deleted entries in the file.
    EXPECT_FALSE(db.execute("delete from t1 where n < 20"));
    EXPECT_TRUE(db.commit());
    db.close();
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        // A short read yields an empty vector, as does a file that cannot be opened.
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

}  // namespace damagecampaign
