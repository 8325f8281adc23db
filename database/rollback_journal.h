// Rollback journal: keeps a database file whole across a crash or a power cut.
//
// The file format lets a commit overwrite pages in place, so a process that
// dies half way through a commit would leave a mix of old and new pages. The
// journal, a file beside the database named after it with "-journal" added,
// holds what the transaction is about to overwrite. Its head fills the first
// 512-byte sector (rewritten in place, so it changes whole or not at all):
//   'KXJ2', u32 salt (random for each journal), u32 page count before the
//   transaction, u32 record count, the 64-byte header before the transaction,
//   u32 checksum of the 80 bytes before it;
// then from offset 512 records {u32 page number, 8192 old bytes, u32 checksum}.
// Checksums are seeded by the salt and the record's index, so bytes left by an
// earlier journal or never written at all do not pass for a record.
//
// Order of writing: the head (count 0) is synced before the database's
// transaction-open flag is set; records are written, synced, and only then
// the head's record count is raised and synced again; pages of the database
// are overwritten only after that. After a power cut the records beyond the
// count may hold anything, but their pages were never overwritten, so
// recovery plays back exactly the counted records (all of which must check),
// cuts off pages the transaction appended and puts back the old header. A
// journal beside a file whose flag is clear belongs to a finished transaction
// or to a writer that has not written the file yet, and is left alone: it may be a live writer's, which the next writer's
// journal replaces.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "runtime/file_object.h"

namespace rt::db {

class RollbackJournal {
public:
    static constexpr uint32_t kSectorSize = 512;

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
    // Makes every saved record safe: syncs them, then raises and syncs the count.
    bool sync();
    // Ends the transaction's journal: closes and deletes it.
    void finish();
    // Closes the journal of a transaction that could not be ended, leaving it
    // for the next open to play back.
    void abandon();

    // Restores the database, whose transaction-open flag is set, from the
    // journal a crashed writer left (the caller holds the exclusive lock).
    // Returns false when the file cannot be put back (it must then not be
    // opened). A journal whose numbers the file format cannot hold (a page
    // count past the largest file, a record past the count or the file) is
    // refused whole: nothing of it is written.
    static bool recover(FileObject& database, const std::string& databasePath);

private:
    bool writeHead(uint32_t recordCount);

    FileObject file_;
    std::string path_;
    uint8_t head_[kSectorSize] = {};
    uint32_t pageCountBefore_ = 0;
    uint32_t records_ = 0;        // records written
    uint32_t syncedRecords_ = 0;  // records counted in the head
    std::set<uint32_t> saved_;
};

}  // namespace rt::db
