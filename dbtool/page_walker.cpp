/*
 * Reads a database file page by page, without the engine, and salvages whatever its trees and
 * loose leaves still hold. `open` checks the header and sizes the file. `walk` then reads the
 * catalog tree to map storage names to root pages. Next it reads the system tables `sys$tables`,
 * `sys$fields` and `sys$blob` to rebuild user schemas and keep long-value records, and then each
 * user table's tree. Every page reached goes into `reached_`, so no page is taken twice; leaves
 * that no tree reached are offered afterwards to tables whose trees broke. `longValue` reads the
 * records `walk` kept, so `walk` must run first.
 */
#include "dbtool/page_walker.h"

#include <algorithm>
#include <functional>

#include "database/page_format.h"
#include "database/text_values.h"

namespace dbtool {

using namespace rt::db;

// State that one tree's recursive walk carries. It holds the table name for problem texts, the
// salvage counters to grow, where problems are collected, the callback for each live leaf entry,
// and the current depth.
struct PageWalker::TreeWalk {
    std::string table;  // for problem texts
    TableSalvage* salvage = nullptr;
    std::vector<std::string>* problems = nullptr;
    // Each live entry of a leaf; false refuses the leaf (a record that does not decode).
    std::function<bool(const uint8_t* entry, uint32_t length)> fits;
    std::function<void(const uint8_t* entry, uint32_t length)> take;
    // Number of interior levels above the current page; `walkTree` gives up beyond 48.
    int depth = 0;
};

PageWalker::~PageWalker() {
    if (file_) std::fclose(file_);
}

// Fails with a readable `problem_` for a missing file, a short header, or a wrong magic or
// version; both magic and version must match.
bool PageWalker::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        problem_ = "problem: " + path + " cannot be opened";
        return false;
    }
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, file_) != kHeaderSize) {
        problem_ = "problem: header: the file is shorter than a database header";
        return false;
    }
    if (getU32(header + kHdrMagic) != kMagic || getU32(header + kHdrVersion) != kFormatVersion) {
        problem_ = "problem: header: not a database file of format 1 (wrong magic or version)";
        return false;
    }
    _fseeki64(file_, 0, SEEK_END);
    long long size = _ftelli64(file_);
    // Only whole pages after the header count. A file holding the header and 3.5 pages gives
    // `pageCount_` 3, and the half page is never read.
    pageCount_ = uint32_t((size - kHeaderSize) / kPageSize);
    catalogRoot_ = getU32(header + kHdrCatalogRoot);
    return true;
}

// The buffer is resized first, so callers always hold `kPageSize` bytes even on failure. Numbers
// at or past `pageCount_` are refused before seeking.
bool PageWalker::readPage(uint32_t number, std::vector<uint8_t>& page) {
    page.resize(kPageSize);
    if (number >= pageCount_) return false;
    if (_fseeki64(file_, kHeaderSize + int64_t(number) * kPageSize, SEEK_SET) != 0) return false;
    return std::fread(page.data(), 1, kPageSize, file_) == kPageSize;
}

// Returns an empty string for a sound page, otherwise a short reason. Interior pages are accepted
// in any tree, and leaves only of `leafKind`. Every entry's bounds and state are checked before
// anyone walks the entries.
std::string PageWalker::pageFault(const std::vector<uint8_t>& page, uint32_t number, uint32_t leafKind) {
    const uint8_t* p = page.data();
    uint32_t kind = getU32(p + kPgKind);
    if (kind != kInteriorPage && kind != leafKind) return "wrong page kind";
    if (getU32(p + kPgNumber) != number) return "page number field says " + std::to_string(getU32(p + kPgNumber));
    uint32_t used = getU16(p + kPgUsed);
    if (used > kEntryArea) return "used count past the page";
    const uint8_t* area = p + kPageHeaderSize;
    // Entries are packed back to back, each starting with a 16-bit length that covers itself, and
    // must end exactly at `used`.
    for (uint32_t at = 0; at < used;) {
        if (at + kEntryPrefix > used) return "entry runs past the used area";
        uint32_t length = getU16(area + at);
        // A length below the prefix would never advance `at`, so it is rejected along with an
        // entry running past `used`.
        if (length < kEntryPrefix || at + length > used) return "entry length out of bounds";
        uint8_t state = area[at + 2];
        if (state != kLive && state != kDeleted) return "unknown entry state";
        if (kind == kInteriorPage) {
            if (length < kInteriorEntryHeader) return "short separator";
            uint32_t child = getU32(area + at + 8);
            // Child numbers are bounded by the file's size, so the recursion never asks for a page
            // that cannot exist.
            if (child >= pageCount_) return "separator names page " + std::to_string(child) + " past the file's end";
        } else if (kind == kCatalogLeafPage) {
            // The name length at offset 14 must fit in the entry after the catalog header.
            if (length < kCatalogEntryHeader || getU32(area + at + 14) > length - kCatalogEntryHeader)
                return "catalog entry out of bounds";
        } else {
            std::vector<Field> fields;
            // On data leaves every entry, deleted ones included, must decode, or the whole leaf is
            // refused.
            if (length < kRecordHeader || !decodeRecord(area + at, length, fields)) return "record does not decode";
        }
        at += length;
    }
    return {};
}

// Relies on `pageFault` having accepted this page, so lengths are not checked again; only live
// entries reach `take`.
void PageWalker::takeLeaf(const std::vector<uint8_t>& page, TreeWalk& walk) {
    const uint8_t* area = page.data() + kPageHeaderSize;
    uint32_t used = getU16(page.data() + kPgUsed);
    for (uint32_t at = 0; at < used;) {
        uint32_t length = getU16(area + at);
        if (area[at + 2] == kLive) walk.take(area + at, length);
        at += length;
    }
}

// Depth-first. A bad page gives up only its own subtree, and each give-up marks the tree broken,
// which later lets loose leaves be offered to that table.
void PageWalker::walkTree(uint32_t root, uint32_t leafKind, TreeWalk& walk) {
    auto giveUp = [&](uint32_t number, const std::string& why) {
        walk.problems->push_back("table " + walk.table + ": page " + std::to_string(number) + ": " + why);
        walk.salvage->pagesGivenUp++;
        walk.salvage->treeBroken = true;
    };
    if (walk.depth > 48) return giveUp(root, "tree deeper than any file holds");
    // The insert both stops cycles and marks the page as owned, so the loose-leaf scan skips it.
    if (!reached_.insert(root).second) return giveUp(root, "reached twice");
    std::vector<uint8_t> page;
    if (!readPage(root, page)) return giveUp(root, "past the file's end or unreadable");
    std::string fault = pageFault(page, root, leafKind);
    if (!fault.empty()) return giveUp(root, fault);
    walk.salvage->pagesReached++;
    if (getU32(page.data() + kPgKind) != kInteriorPage) return takeLeaf(page, walk);
    // Children of every separator, live or deleted: a deleted separator's child
    // still holds its entries until a later split.
    std::vector<uint32_t> children;
    const uint8_t* area = page.data() + kPageHeaderSize;
    uint32_t used = getU16(page.data() + kPgUsed);
    // The child page number sits at offset 8 of each separator, as `pageFault` already checked.
    for (uint32_t at = 0; at < used; at += getU16(area + at)) children.push_back(getU32(area + at + 8));
    ++walk.depth;
    for (uint32_t child : children) walkTree(child, leafKind, walk);
    --walk.depth;
}

// Clears the state of any earlier walk, so `walk` can be called again.
SalvageReport PageWalker::walk() {
    SalvageReport report;
    reached_.clear();
    userTables_.clear();
    blobRecords_.clear();

    // The catalog: storage name -> root page.
    std::vector<std::pair<std::string, uint32_t>> stored;
    TableSalvage catalog;
    catalog.name = catalog.storageName = "catalog";
    TreeWalk catalogWalk;
    catalogWalk.table = "catalog";
    catalogWalk.salvage = &catalog;
    catalogWalk.problems = &report.problems;
    // A catalog entry holds its root page at offset 10 and its name length at offset 14, with the
    // name right after the catalog entry header.
    catalogWalk.take = [&](const uint8_t* e, uint32_t) {
        uint32_t nameLength = getU32(e + 14);
        stored.emplace_back(std::string(reinterpret_cast<const char*>(e) + kCatalogEntryHeader, nameLength),
                            getU32(e + 10));
    };
    walkTree(catalogRoot_, kCatalogLeafPage, catalogWalk);
    // Unreached pages that pass `pageFault` as catalog leaves are read too; they are marked
    // reached so the table scan below skips them.
    if (catalog.treeBroken) {
        // Catalog leaves the broken tree no longer reaches still name their tables.
        std::vector<uint8_t> page;
        for (uint32_t n = 0; n < pageCount_; ++n)
            if (!reached_.count(n) && readPage(n, page) && getU32(page.data()) == kCatalogLeafPage &&
                pageFault(page, n, kCatalogLeafPage).empty()) {
                reached_.insert(n);
                takeLeaf(page, catalogWalk);
            }
    }

    // Storage names match case-folded, and the first match wins; -1 means the catalog does not
    // name the table.
    auto rootOf = [&](const std::string& name) -> int64_t {
        for (const auto& [n, root] : stored)
            if (foldedCompare(n, name) == 0) return root;
        return -1;
    };
    // The system tables first: they name the user tables and their columns.
    std::map<uint32_t, std::string> names;                        // table id -> name
    std::map<uint32_t, std::vector<std::pair<int, ColumnSchema>>> fieldsOf;  // id -> (pk position, column)
    std::vector<TableSalvage> salvages;
    std::vector<std::function<void(const uint8_t*, uint32_t)>> takers;
    // Walks one stored table and appends its salvage and its taker at the same index of `salvages`
    // and `takers`, so the loose-leaf scan can reach both by one index. `s` counts rows by
    // reference and is copied only after `walkTree` has returned.
    auto walkStored = [&](const std::string& storageName, const std::string& name,
                          std::function<void(const uint8_t*, uint32_t)> take) {
        TableSalvage s;
        s.name = name;
        s.storageName = storageName;
        int64_t root = rootOf(storageName);
        TreeWalk w;
        w.table = name;
        w.salvage = &s;
        w.problems = &report.problems;
        w.take = [&](const uint8_t* e, uint32_t length) {
            ++s.rows;
            take(e, length);
        };
        // A table missing from the catalog is marked broken, so loose leaves can still feed it.
        if (root < 0) {
            report.problems.push_back("table " + name + ": not in the catalog");
            s.treeBroken = true;
        } else {
            walkTree(uint32_t(root), kTableLeafPage, w);
        }
        salvages.push_back(s);
        takers.push_back(take);
    };
    // True only for a column that is present and not NULL.
    auto column = [](const uint8_t* e, uint32_t length, uint8_t number, Value& v) {
        return readColumn(e, length, number, v) && !v.isNull();
    };
    // A `sys$tables` row needs column 0 (id) and column 1 (name), or it is skipped.
    walkStored("sys$tables", "sys$tables", [&](const uint8_t* e, uint32_t length) {
        Value id, name;
        if (column(e, length, 0, id) && column(e, length, 1, name)) names[uint32_t(id.integer)] = name.text;
    });
    // A `sys$fields` row needs its table id, column index, name and type (columns 0, 1, 2 and 4).
    // A missing nullability (3) means nullable, and a missing key position (5) means not a key.
    walkStored("sys$fields", "sys$fields", [&](const uint8_t* e, uint32_t length) {
        Value id, index, name, allowNull, type, key;
        if (!column(e, length, 0, id) || !column(e, length, 1, index) || !column(e, length, 2, name) ||
            !column(e, length, 4, type))
            return;
        ColumnSchema c;
        c.index = uint8_t(index.integer);
        c.name = name.text;
        c.allowNull = column(e, length, 3, allowNull) ? uint8_t(allowNull.integer) : 1;
        c.type = uint8_t(type.integer);
        fieldsOf[uint32_t(id.integer)].emplace_back(column(e, length, 5, key) ? key.integer : 0, c);
    });
    // Long-value records are kept whole, by row id, for `longValue` to follow later.
    walkStored("sys$blob", "sys$blob", [&](const uint8_t* e, uint32_t length) {
        blobRecords_.emplace(entryRowId(e), std::vector<uint8_t>(e, e + length));
    });

    // `names` is ordered by id, so user tables are rebuilt, walked and scanned in id order.
    for (const auto& [id, name] : names) {
        SalvagedTable table;
        table.schema.name = name;
        table.schema.id = id;
        std::vector<std::pair<int, uint8_t>> keyed;
        for (const auto& [position, c] : fieldsOf[id]) {
            table.schema.columns.push_back(c);
            if (position > 0) keyed.emplace_back(position, c.index);
        }
        // Sorting by key position orders the key: index 5 at position 2 and index 3 at position 1
        // give keyColumns {3, 5}.
        std::sort(keyed.begin(), keyed.end());
        for (const auto& k : keyed) table.schema.keyColumns.push_back(k.second);
        userTables_.push_back(std::move(table));
    }
    // Each taker holds a reference into `userTables_`, which is not resized from here on.
    for (auto& table : userTables_) {
        walkStored(std::to_string(table.schema.id), table.schema.name, [&table](const uint8_t* e, uint32_t length) {
            std::vector<Field> fields;
            if (decodeRecord(e, length, fields)) table.rowsById.emplace(entryRowId(e), std::move(fields));
        });
    }

    // Leaves no tree reached, offered to the tables whose trees are broken.
    auto fitsTable = [&](size_t t, const uint8_t* e, uint32_t length) {
        // Decides whether a loose record belongs to salvage `t`.
        std::vector<Field> fields;
        if (!decodeRecord(e, length, fields)) return false;
        const std::string& storage = salvages[t].storageName;
        // A long-value record must be exactly one binary field in column 1.
        if (storage == "sys$blob") return fields.size() == 1 && fields[0].column == 1 && fields[0].value.type == kTypeBinary;
        if (storage == "sys$tables" || storage == "sys$fields") return false;  // their rows were needed above
        for (const auto& table : userTables_) {
            if (std::to_string(table.schema.id) != storage) continue;
            for (const auto& f : fields) {
                const ColumnSchema* c = table.schema.columnByIndex(f.column);
                if (!c) return false;
                bool longType = c->type == kTypeLongVarChar || c->type == kTypeLongVarBinary;
                // Long columns hold an integer id in the record, so an integer is accepted for
                // them.
                if (f.value.type != c->type && !(longType && f.value.type == kTypeInteger)) return false;
            }
            return true;
        }
        return false;
    };
    std::vector<uint8_t> page;
    // Only unreached pages that pass as table leaves are considered. A leaf goes whole to the
    // first broken table, in `salvages` order, whose test every live entry passes, and no other
    // table sees it after that.
    for (uint32_t n = 0; n < pageCount_; ++n) {
        if (reached_.count(n) || !readPage(n, page) || getU32(page.data()) != kTableLeafPage ||
            !pageFault(page, n, kTableLeafPage).empty())
            continue;
        const uint8_t* area = page.data() + kPageHeaderSize;
        uint32_t used = getU16(page.data() + kPgUsed);
        for (size_t t = 0; t < salvages.size(); ++t) {
            if (!salvages[t].treeBroken) continue;
            // A leaf with no entries at all fits no table.
            bool fits = used > 0;
            for (uint32_t at = 0; at < used && fits; at += getU16(area + at))
                if (area[at + 2] == kLive) fits = fitsTable(t, area + at, getU16(area + at));
            if (!fits) continue;
            reached_.insert(n);
            salvages[t].orphanLeavesTaken++;
            for (uint32_t at = 0; at < used; at += getU16(area + at))
                if (area[at + 2] == kLive) {
                    ++salvages[t].rows;
                    takers[t](area + at, getU16(area + at));
                }
            break;
        }
    }
    // Rows of user tables counted once each, however many leaves held them.
    for (auto& s : salvages)
        for (const auto& table : userTables_)
            if (std::to_string(table.schema.id) == s.storageName) s.rows = uint32_t(table.rowsById.size());
    // `report.tables` keeps the same order as `salvages`: the three system tables, then user
    // tables by id.
    report.tables = salvages;
    return report;
}

// Each call starts a fresh set of visited ids, so a chain that loops back on itself fails instead
// of recursing forever.
bool PageWalker::longValue(uint32_t id, std::string& bytes) const {
    std::set<uint32_t> used;
    return longValueChunk(id, bytes, 0, used);
}

bool PageWalker::longValueChunk(uint32_t id, std::string& bytes, int depth, std::set<uint32_t>& used) const {
    // Nesting deeper than 8 or an id met twice fails the whole value, and whatever was appended so
    // far stays in `bytes`.
    if (depth > 8 || !used.insert(id).second) return false;
    auto it = blobRecords_.find(id);
    if (it == blobRecords_.end()) return false;
    const std::vector<uint8_t>& e = it->second;
    // The record must be at least 20 bytes, and the bytes at offsets 10 and 11 must pass their
    // checks, the second against `kTypeBinary`.
    if (e.size() < 20 || e[10] != 1 || e[11] != kTypeBinary) return false;
    uint32_t kind = getU32(e.data() + 16);
    // Kind 0 holds data from offset 20 to the end, appended as it stands.
    if (kind == 0) {
        bytes.append(reinterpret_cast<const char*>(e.data()) + 20, e.size() - 20);
        return true;
    }
    if (kind != 1) return false;
    // Kind 1 lists child ids every 8 bytes from offset 20, each read in turn. Entries at 20 and 28
    // append two chunks in that order; any trailing bytes short of 8 are ignored.
    for (size_t at = 20; at + 8 <= e.size(); at += 8)
        if (!longValueChunk(getU32(e.data() + at), bytes, depth + 1, used)) return false;
    return true;
}

}  // namespace dbtool
