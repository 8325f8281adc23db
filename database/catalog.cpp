/*
 * Maps table names to B-tree root pages stored in catalog entries, matching names through folded
 * forms. Lookups scan the catalog tree entry by entry and compare names, then cache the root under
 * the folded name. Each change to that cache raises a version counter, and TableTreeRoot handles
 * reread their root only when the counter has moved. Changing a root rewrites the entry's root
 * word in place and then updates the cache.
 */
#include "database/catalog.h"

#include "object/string_value.h"

namespace rt::db {

uint32_t TableTreeRoot::get() {
    // The cached root is reused until some other change to the catalog's roots raises the version.
    if (rootsVersion_ != catalog_.rootsVersion()) {
        root_ = catalog_.rootOf(name_);
        rootsVersion_ = catalog_.rootsVersion();
    }
    return root_;
}
bool TableTreeRoot::set(uint32_t root) { return catalog_.setRootOf(name_, root); }

std::string Catalog::folded(const std::string& name) {
    std::string f;
    // Every byte is mapped through the table, so names differing only where the table folds share
    // one cache key.
    for (char c : name) f.push_back(char(kNameUpperTable[uint8_t(c)]));
    return f;
}

bool Catalog::createTableStorage(const std::string& storageName) {
    // The name must fit in one page's entry area beside the fixed entry header.
    if (storageName.size() > kEntryArea - kCatalogEntryHeader) return false;
    CachedPage* leaf = store_.allocate(kTableLeafPage);
    if (!leaf) return false;
    const uint32_t root = leaf->number;  // the insert below may give the page up
    Bytes e(kCatalogEntryHeader, '\0');
    e += storageName;
    uint8_t* b = reinterpret_cast<uint8_t*>(e.data());
    // Entry layout: length at 0, live flag at 2, a fresh row id at 6, root page at 10, name length
    // at 14, then the name.
    putU16(b, static_cast<uint32_t>(e.size()));
    b[2] = kLive;
    putU32(b + 6, store_.takeRowId());
    putU32(b + 10, root);
    putU32(b + 14, static_cast<uint32_t>(storageName.size()));
    TreeShape shape;
    shape.leafKind = kCatalogLeafPage;
    BTreeCursor cursor(store_, root_, shape);
    if (cursor.insertByKey(e, false) != BTreeCursor::InsertResult::Ok) return false;
    // Cached under the allocated page number taken before the insert.
    roots_[folded(storageName)] = root;
    ++rootsVersion_;
    return true;
}

bool Catalog::scan(const std::string& storageName, uint32_t* root, bool rewriteRoot, uint32_t newRoot) {
    TreeShape shape;
    shape.leafKind = kCatalogLeafPage;
    BTreeCursor cursor(store_, root_, shape);
    while (cursor.next()) {
        uint32_t length;
        const uint8_t* e = cursor.entry(&length);
        std::string_view name(reinterpret_cast<const char*>(e) + kCatalogEntryHeader, length - kCatalogEntryHeader);
        if (!nameEqual(name, storageName)) continue;
        // The entry keeps its length, so a new root is written in place.
        if (rewriteRoot && !cursor.rewriteWord(10, newRoot)) return false;
        *root = rewriteRoot ? newRoot : getU32(e + 10);
        return true;
    }
    return false;
}

uint32_t Catalog::rootOf(const std::string& storageName) {
    auto it = roots_.find(folded(storageName));
    if (it != roots_.end()) return it->second;
    // A name that is not found is not cached, so a table created later is still found.
    uint32_t root = kChainEnd;
    if (scan(storageName, &root, false, 0)) {
        roots_[folded(storageName)] = root;
        ++rootsVersion_;
    }
    return root;
}

TableTreeRoot* Catalog::findTable(const std::string& storageName) {
    if (rootOf(storageName) == kChainEnd) return nullptr;
    std::string key = folded(storageName);
    auto h = handles_.find(key);
    if (h != handles_.end()) return h->second.get();
    // One handle per folded name, owned by the catalog, so returned pointers stay valid across
    // later calls.
    auto handle = std::make_unique<TableTreeRoot>(*this, storageName);
    TableTreeRoot* raw = handle.get();
    handles_[key] = std::move(handle);
    return raw;
}

bool Catalog::setRootOf(const std::string& storageName, uint32_t root) {
    uint32_t written = kChainEnd;
    // The entry is rewritten first; the cache changes only if that succeeded.
    if (!scan(storageName, &written, true, root)) return false;
    roots_[folded(storageName)] = root;
    ++rootsVersion_;
    return true;
}

}  // namespace rt::db
