// Rollback journal: keeps a database file whole across a crash.
//
// The file format lets a commit overwrite pages in place, so a process that
// dies half way through a commit would leave a mix of old and new pages. The
// journal, a file beside the database named after it with "-journal" added,
// holds what the transaction is about to overwrite:
//   u32 'KXJ1', u32 page count before the transaction, the 64-byte header
//   before the transaction, then records {u32 page number, 8192 old bytes}.
// The journal head is synced before the database's transaction-open flag is
// set, and the records before any page is overwritten. Opening a file whose
// flag is set plays the records back, cuts off pages the transaction appended
// and puts back the old header. A journal beside a file whose flag is clear
// belongs to a finished transaction and is simply removed.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "runtime/file_object.h"

namespace rt::db {

class RollbackJournal {
public:
    static std::string pathFor(const std::string& databasePath) { return databasePath + "-journal"; }

    // Starts the journal of a transaction; header is the 64-byte file header before it.
    bool begin(const std::string& databasePath, const uint8_t* header, uint32_t pageCount);
    bool isActive() const { return file_.isOpen(); }
    uint32_t pageCountBefore() const { return pageCountBefore_; }
    // Saves a page's bytes as they are in the file, once per transaction.
    bool save(uint32_t pageNumber, const uint8_t* oldBytes);
    bool needs(uint32_t pageNumber) const {
        return pageNumber < pageCountBefore_ && saved_.count(pageNumber) == 0;
    }
    bool sync() { return file_.flush(); }
    // Ends the transaction's journal: closes and deletes it.
    void finish();

    // Restores the database from a journal left by a crash. Returns false when
    // the file cannot be put back (it must then not be opened).
    static bool recover(FileObject& database, const std::string& databasePath, bool transactionOpen);

private:
    FileObject file_;
    std::string path_;
    uint32_t pageCountBefore_ = 0;
    std::set<uint32_t> saved_;
};

}  // namespace rt::db
