// Catalog: the B-tree, rooted at the header's catalog root, with one entry per
// stored table {prefix, u32 row id, u32 root page, u32 name length, name}.
// Tables are found by a scan comparing names without regard to case; root
// pages are remembered once found and rewritten in place when a root splits.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "database/btree.h"

namespace rt::db {

class Catalog;

// A table tree's root, kept in its catalog entry.
class TableTreeRoot : public TreeRoot {
public:
    TableTreeRoot(Catalog& catalog, std::string storageName) : catalog_(catalog), name_(std::move(storageName)) {}
    uint32_t get() override;
    bool set(uint32_t root) override;

private:
    Catalog& catalog_;
    std::string name_;
    // The root as last found, good while the catalog's roots stay as they were
    // (a cursor asks on every seek, a join's inner table once per outer row).
    uint32_t root_ = 0;
    uint64_t rootsVersion_ = 0;
};

class Catalog {
public:
    explicit Catalog(PageStore& store) : store_(store), root_(store) {}

    // Appends an empty table leaf page as root and adds the catalog entry.
    bool createTableStorage(const std::string& storageName);
    // The tree root of a stored table; null when there is no such table.
    TableTreeRoot* findTable(const std::string& storageName);
    uint32_t rootOf(const std::string& storageName);
    bool setRootOf(const std::string& storageName, uint32_t root);
    // After a rollback entries may have come or gone. Handles stay: open
    // cursors hold them, and each finds its root again through the catalog.
    void forget() {
        roots_.clear();
        ++rootsVersion_;
    }
    // Changes whenever a remembered root comes, changes or goes (never 0).
    uint64_t rootsVersion() const { return rootsVersion_; }

private:
    bool scan(const std::string& storageName, uint32_t* root, bool rewriteRoot, uint32_t newRoot);
    static std::string folded(const std::string& name);

    PageStore& store_;
    CatalogTreeRoot root_;
    std::map<std::string, uint32_t> roots_;
    uint64_t rootsVersion_ = 1;
    std::map<std::string, std::unique_ptr<TableTreeRoot>> handles_;
};

}  // namespace rt::db
