// Reads a database file's pages straight from the file, trusting nothing:
// for `check`, which reports every damaged page rather than the first, and
// for `recover`, which takes every live record it can still find.
//
// The catalog tree is walked from the header's root and each table tree from
// its catalog entry's root; a page that does not hold together (wrong kind or
// number, entries that overrun the page, records that do not decode, a
// separator naming a page past the file's end, a page reached twice) is given
// up with its subtree. Table leaf pages no tree reached are then offered to
// the tables whose trees were broken: a leaf goes to the first such table
// whose columns and types fit every record on it, which is how rows beneath a
// damaged interior page are found again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/record_codec.h"
#include "database/schema.h"

namespace dbtool {

struct TableSalvage {
    std::string name;         // the table's name ("sys$blob" for the system tables)
    std::string storageName;  // its catalog name (the table id's decimal text for user tables)
    uint32_t pagesReached = 0;
    uint32_t pagesGivenUp = 0;
    uint32_t orphanLeavesTaken = 0;
    uint32_t rows = 0;
    bool treeBroken = false;
};

struct SalvageReport {
    std::vector<std::string> problems;  // "table T: page N: what"
    std::vector<TableSalvage> tables;   // system tables first, then user tables by id
};

struct SalvagedTable {
    rt::db::TableSchema schema;                                 // columns by column number
    std::map<uint32_t, std::vector<rt::db::Field>> rowsById;    // live records, by row id
};

class PageWalker {
public:
    ~PageWalker();
    bool open(const std::string& path);
    const std::string& problem() const { return problem_; }
    uint32_t pageCount() const { return pageCount_; }

    SalvageReport walk();
    // After walk: the user tables with their schemas as sys$fields still tells
    // them, and their rows.
    const std::vector<SalvagedTable>& userTables() const { return userTables_; }
    // After walk: a long value's bytes from the records of sys$blob; false
    // when its chain cannot be followed.
    bool longValue(uint32_t id, std::string& bytes) const;

private:
    // A chunk (or nested list) of a value; `used` holds the records the value
    // has taken already: a damaged list that names one twice, or itself, is
    // refused instead of read round and round.
    bool longValueChunk(uint32_t id, std::string& bytes, int depth, std::set<uint32_t>& used) const;
    struct TreeWalk;
    bool readPage(uint32_t number, std::vector<uint8_t>& page);
    // Checks a page's layout; empty when sound, else what is wrong.
    std::string pageFault(const std::vector<uint8_t>& page, uint32_t number, uint32_t leafKind);
    void walkTree(uint32_t root, uint32_t leafKind, TreeWalk& walk);
    void takeLeaf(const std::vector<uint8_t>& page, TreeWalk& walk);

    FILE* file_ = nullptr;
    uint32_t pageCount_ = 0;
    uint32_t catalogRoot_ = 0;
    std::string problem_;
    std::set<uint32_t> reached_;
    std::vector<SalvagedTable> userTables_;
    std::map<uint32_t, std::vector<uint8_t>> blobRecords_;  // sys$blob entries by id
};

}  // namespace dbtool
