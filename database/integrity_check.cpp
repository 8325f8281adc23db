/*
 * Checks an open database by walking every tree from its root through one Checker, whose tree()
 * resets the per-tree state before a recursive page() descent. The catalog is walked first to
 * learn each storage name's root. Then sys$tables, sys$fields and sys$blob are walked, each
 * visitor filling maps that later steps compare. Last, every loaded schema's table tree is walked
 * and its records are checked against the schema's columns. The first failure message is kept and
 * ends the check, and seen_ is never reset, so a page reached from two trees fails as well.
 */
#include "database/integrity_check.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace rt::db {
namespace {

class Checker {
public:
    explicit Checker(DatabaseEngine& engine) : engine_(engine), store_(engine.store()) {}

    // Keeps only the first reason: outer calls that fail after an inner one leave it unchanged.
    // Returning false lets callers write return fail(...).
    bool fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
        return false;
    }
    const std::string& problem() const { return problem_; }

    // Walks one tree from its root. visit sees every live leaf entry in order.
    using Visit = std::function<bool(const uint8_t* e, uint32_t length)>;
    // Resets the name, kind, key columns, uniqueness and last key for one tree but not seen_.
    // visit_ keeps the caller's function by address, so it is valid only during this call.
    bool tree(const std::string& name, uint32_t root, uint32_t leafKind, const std::vector<uint8_t>& keyColumns,
              bool unique, const Visit& visit) {
        name_ = name;
        leafKind_ = leafKind;
        keyColumns_ = keyColumns;
        unique_ = unique;
        haveLast_ = false;
        visit_ = &visit;
        return page(root, nullptr, nullptr, 0);
    }

private:
    // A catalog leaf's key comes from the name bytes after its header; any other leaf's key comes
    // from its key columns. A catalog entry shorter than the header cannot be decoded.
    bool key(const uint8_t* e, uint32_t length, Bytes& out) {
        if (leafKind_ == kCatalogLeafPage) {
            if (length < kCatalogEntryHeader) return false;
            out = catalogKey(std::string_view(reinterpret_cast<const char*>(e) + kCatalogEntryHeader,
                                              length - kCatalogEntryHeader));
            return true;
        }
        return recordKey(e, length, keyColumns_, out);
    }

    // low and high are the separators around this subtree; a leaf key must lie between them, and
    // equality at either end is allowed.
    bool page(uint32_t number, const Bytes* low, const Bytes* high, int depth) {
        std::string where = name_ + " page " + std::to_string(number);
        if (depth > 48) return fail(where + ": tree too deep");
        if (!seen_.insert(number).second) return fail(where + ": reached twice");
        CachedPage* p = store_.load(number);
        if (!p) return fail(where + ": unreadable");
        PagePin pin(p);
        const uint32_t kind = p->kind();
        if (kind != kInteriorPage && kind != leafKind_) return fail(where + ": wrong kind");
        const uint32_t used = p->used();
        if (used > kEntryArea) return fail(where + ": used count too large");
        // A search index kept for the page must list its live entries exactly.
        if (p->indexed) {
            std::vector<uint16_t> live;
            // Collects the offsets of live entries, stopping at the first length below the prefix.
            // The later comparison needs the same offsets in the same order.
            for (uint32_t at = 0; at + kEntryPrefix <= used && getU16(p->area() + at) >= kEntryPrefix; at += getU16(p->area() + at))
                if (p->area()[at + 2] == kLive) live.push_back(uint16_t(at));
            if (live != p->liveEntries) return fail(where + ": search index out of step with the page");
        }
        // Copy the page: visiting children may load other pages.
        Bytes area(reinterpret_cast<const char*>(p->area()), used);
        // The page is unpinned before the children are visited, so it is not held for the whole
        // subtree walk.
        pin.release();
        struct Child { uint32_t page; Bytes key; };
        std::vector<Child> children;
        for (uint32_t at = 0; at < used;) {
            const uint8_t* e = reinterpret_cast<const uint8_t*>(area.data()) + at;
            uint32_t length = getU16(e);
            // A length below the prefix would stop the scan from moving forward, and a length past
            // used would read beyond the copied area.
            if (length < kEntryPrefix || at + length > used) return fail(where + ": entry length out of bounds");
            at += length;
            bool live = e[2] == kLive;
            if (!live && e[2] != kDeleted) return fail(where + ": unknown entry state");
            if (kind == kInteriorPage) {
                if (length < kInteriorEntryHeader) return fail(where + ": short separator");
                if (!live) continue;
                // The child's page number is at offset 8, and the separator key is the bytes after
                // the interior header. Deleted separators are still checked for length but name no
                // child.
                children.push_back({getU32(e + 8), Bytes(reinterpret_cast<const char*>(e) + kInteriorEntryHeader,
                                                         length - kInteriorEntryHeader)});
                continue;
            }
            if (!live) continue;
            Bytes k;
            if (!key(e, length, k)) return fail(where + ": undecodable entry");
            if (low && k < *low) return fail(where + ": key below its separator");
            if (high && k > *high) return fail(where + ": key above the next separator");
            // last_ carries over from leaf to leaf across the whole tree, so order is checked
            // between pages as well as within them. For example, leaves holding 1, 3 and then 2
            // fail at 2, and in a unique tree two equal keys in a row fail too.
            if (haveLast_ && (k < last_ || (unique_ && k == last_))) return fail(where + ": keys out of order");
            last_ = k;
            haveLast_ = true;
            if (!(*visit_)(e, length)) return fail(where + ": " + problem_);
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (i > 0 && children[i].key < children[i - 1].key) return fail(where + ": separators out of order");
            // Child i lies between its own separator and the next one; the first child takes the
            // parent's low bound and the last takes the parent's high. With separators a, m, t
            // under (L, H), the children get [L, m], [m, t] and [t, H].
            const Bytes* lo = i == 0 ? low : &children[i].key;
            const Bytes* hi = i + 1 < children.size() ? &children[i + 1].key : high;
            // The failing child has already recorded the reason, so no new message is added.
            if (!page(children[i].page, lo, hi, depth + 1)) return false;
        }
        return true;
    }

    DatabaseEngine& engine_;
    PageStore& store_;
    std::string problem_;
    std::string name_;
    uint32_t leafKind_ = kTableLeafPage;
    std::vector<uint8_t> keyColumns_;
    bool unique_ = false;
    bool haveLast_ = false;
    Bytes last_;
    const Visit* visit_ = nullptr;
    std::set<uint32_t> seen_;
};

}  // namespace

bool checkIntegrity(DatabaseEngine& engine, std::string* problem) {
    Checker check(engine);
    auto done = [&](bool ok) {
        // The message is written only on failure, and only when the caller gave somewhere to put
        // it.
        if (!ok && problem) *problem = check.problem();
        return ok;
    };
    PageStore& store = engine.store();
    if (!store.isOpen()) return done(check.fail("database not open"));

    std::map<std::string, uint32_t> catalog;  // storage name -> root
    bool ok = check.tree("catalog", store.catalogRoot(), kCatalogLeafPage, {}, true,
                         [&](const uint8_t* e, uint32_t length) {
                             // The name length, a u32 at offset 14, must equal the bytes after the
                             // header, and the root is the u32 at offset 10. emplace refuses a
                             // name seen twice.
                             uint32_t nameLength = getU32(e + 14);
                             if (nameLength != length - kCatalogEntryHeader) return false;
                             std::string name(reinterpret_cast<const char*>(e) + kCatalogEntryHeader, nameLength);
                             return catalog.emplace(name, getU32(e + 10)).second;
                         });
    if (!ok) return done(false);
    for (const char* system : {"sys$tables", "sys$fields", "sys$blob"})
        if (!catalog.count(system)) return done(check.fail(std::string("catalog lacks ") + system));

    std::map<uint32_t, std::string> tables;  // id -> name
    // Keyed and unique by the name column; column 0 must be an integer id, and a repeated id
    // fails.
    ok = check.tree("sys$tables", catalog["sys$tables"], kTableLeafPage, {1}, true,
                    [&](const uint8_t* e, uint32_t length) {
                        Value id, name;
                        return readColumn(e, length, 0, id) && readColumn(e, length, 1, name) &&
                               id.type == kTypeInteger && tables.emplace(uint32_t(id.integer), name.text).second;
                    });
    if (!ok) return done(false);
    std::map<uint32_t, int> fieldCounts;
    // Keyed by columns 0 and 2 and not unique. Each row's table id must already be in tables,
    // which is why sys$tables is walked first.
    ok = check.tree("sys$fields", catalog["sys$fields"], kTableLeafPage, {0, 2}, false,
                    [&](const uint8_t* e, uint32_t length) {
                        Value id;
                        if (!readColumn(e, length, 0, id) || !tables.count(uint32_t(id.integer))) return false;
                        ++fieldCounts[uint32_t(id.integer)];
                        return true;
                    });
    if (!ok) return done(false);
    ok = check.tree("sys$blob", catalog["sys$blob"], kTableLeafPage, {}, true,
                    [](const uint8_t*, uint32_t length) { return length >= 20; });
    if (!ok) return done(false);

    // One storage tree per table plus the three system trees: 5 tables need exactly 8 catalog
    // entries.
    if (catalog.size() != tables.size() + 3) return done(check.fail("catalog and sys$tables disagree"));
    size_t loaded = 0;
    for (const auto& schema : engine.tables().all()) {
        ++loaded;
        auto it = tables.find(schema.id);
        if (it == tables.end() || it->second != schema.name) return done(check.fail("schema cache names " + schema.name));
        // A table's storage is named by its id in decimal, so table 7 is stored under "7".
        auto root = catalog.find(std::to_string(schema.id));
        if (root == catalog.end()) return done(check.fail("no storage for " + schema.name));
        // operator[] yields 0 for a table without field rows, so such a table fails unless its
        // schema has no columns.
        if (int(schema.columns.size()) != fieldCounts[schema.id]) return done(check.fail("columns of " + schema.name));
        ok = check.tree(schema.name, root->second, kTableLeafPage, schema.keyColumns, true,
                        [&](const uint8_t* e, uint32_t length) {
                            std::vector<Field> fields;
                            if (!decodeRecord(e, length, fields)) return false;
                            for (const Field& f : fields) {
                                const ColumnSchema* c = schema.columnByIndex(f.column);
                                // Every decoded field must name a column of the schema and carry
                                // that column's type.
                                if (!c || c->type != f.value.type) return false;
                            }
                            return true;
                        });
        if (!ok) return done(false);
    }
    // The number of loaded schemas must equal the number of sys$tables rows.
    if (loaded != tables.size()) return done(check.fail("schema cache and sys$tables disagree"));
    return done(true);
}

}  // namespace rt::db
