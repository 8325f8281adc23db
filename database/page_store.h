// Page store: the database file as a header and numbered 8192-byte pages.
//
// Owns the file, the page cache and the transaction state. Pages are read on
// first use (checked for a sound layout, and by the B-tree for key order; a
// damaged page is refused, never written), changed only after markChanged, and written back at commit,
// rollback and close, each write-back guarded by the rollback journal. The
// cache holds a budget of pages: when it is full a clean page is given up, and
// when only changed pages are left they are written back early, inside the
// transaction, their originals journaled and synced first, so a crash still
// rolls the file back. Above this layer nothing touches the file; the B-tree
// sees only cached pages, and a page pointer stays valid only while the page
// is pinned or until the next load or allocate.
//
// Failures of the file leave the store able to go on: a failed commit can be
// retried or rolled back (a rollback writes every page the transaction
// changed again), and a transaction that could be neither leaves its journal
// for the next open to play back. New pages are only numbered and cached when
// allocated, so a B-tree split, once begun, cannot fail half way for want of
// disk space. Once a damaged page or header has been met, the store writes
// nothing more.
//
// Other programs may have the same file open (file_locks.h has the locks).
// Every use of the pages is bracketed by beginRead or beginWrite and endRead:
// the first hold takes the shared lock and compares the header with the one
// this store last saw; when another program committed since, every cached
// page is dropped and the header's numbers taken afresh. Locks are kept for
// a short lease from when they were taken, so that a run of statements (and
// of small transactions) pays for them once. When it runs out, a shared lock
// is kept for another lease if no writer waits for it (one test of PENDING);
// otherwise, and always for RESERVED, the locks go at the first statement
// after it or, when the program goes quiet, on the lease thread (lock_lease.h). A write transaction holds RESERVED from its first change,
// and the file itself is written only under the exclusive lock, which a
// commit takes and gives up again.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/file_locks.h"
#include "database/page_cache.h"
#include "database/rollback_journal.h"
#include "runtime/file_object.h"

namespace rt::db {

class PageStore {
public:
    // The cache budget when none is set: RUNTIME_DATABASE_CACHE_PAGES pages
    // when that variable is set (tests use a few pages), else kDefaultCacheBytes.
    static constexpr size_t kDefaultCacheBytes = 32u << 20;
    static size_t defaultCachePages();

    PageStore() : cache_(defaultCachePages()) {}
    ~PageStore() { close(); }

    // How long locks are kept, from when they were taken, for the statements that follow.
    static constexpr uint32_t kLeaseMs = 10;

    // What beginRead and beginWrite found. Busy and Failed take no hold.
    enum class Start { Fresh, PagesChanged, SchemaChanged, Busy, Failed };
    // Takes a hold on the file under the shared lock. PagesChanged: another
    // program committed, every cached page is gone and the layers above must
    // forget what they found in pages; SchemaChanged: it also created tables
    // or columns.
    Start beginRead();
    // The same, for a statement that will change the file: RESERVED is taken
    // first (waiting for another writer without holding the shared lock, so
    // that the other writer's commit is never kept waiting for this one).
    Start beginWrite();
    // One more hold while one is held already (a cursor that outlives its statement).
    void addHold();
    void endRead();
    // Lets go of the locks when their lease has run out and nothing holds
    // them; true when this store has no lock left to watch.
    bool releaseIdleLock();
    // What the cache cost, for benchmarks: pages read from the file, pages
    // written early to make room (spills), and pages written in all.
    struct Counters {
        uint64_t misses = 0, spills = 0, writes = 0;
    };
    const Counters& counters() const { return counters_; }
    void resetCounters() { counters_ = Counters(); }
    // Set when a lock could not be had within the busy time-out; cleared by clearBusy.
    bool busy() const { return busy_; }
    void clearBusy() { busy_ = false; }

    void setCachePages(size_t pages) { cache_.setCapacity(pages); }
    size_t cachePages() const { return cache_.capacity(); }
    size_t pagesInMemory() const { return cache_.size(); }

    // Creates a new file holding the header and an empty catalog root (page 0).
    bool create(const std::string& path);
    // Opens an existing file (read-write, else read-only), recovering a crashed transaction.
    bool open(const std::string& path);
    // Commits an open transaction, writes the next row id and closes the file.
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // The page from the cache or the file; null when it cannot be read or is damaged.
    CachedPage* load(uint32_t number);
    // Appends a new zero-filled page of the given kind; it is marked changed.
    CachedPage* allocate(uint32_t kind);
    // Must precede every change to a page's bytes; begins the write transaction.
    bool markChanged(CachedPage* page);
    // Writes the state letter and the current transaction's stamp into an entry.
    void stamp(uint8_t* entry, uint8_t state) const;

    bool commit();
    bool rollback();

    uint32_t pageCount() const { return pageCount_; }
    uint32_t transaction() const { return transaction_; }
    uint32_t stampOfTransaction() const { return transaction_ & 0xFFFFFF; }
    bool transactionOpen() const { return transactionOpen_; }
    uint32_t takeRowId() { return nextRowId_++; }
    uint32_t nextRowId() const { return nextRowId_; }
    uint32_t catalogRoot() const { return catalogRoot_; }
    bool setCatalogRoot(uint32_t root);
    // The open transaction writes the system tables: its commit moves the schema counter.
    void noteSchemaChange() { schemaChanged_ = true; }
    bool readOnly() const { return file_.isReadOnly(); }
    // Set when a page or the header was found damaged; cleared by clearDamage.
    bool damaged() const { return damaged_; }
    void clearDamage() { damaged_ = false; }
    // For the layers above that find damage the page layout cannot show
    // (keys out of order, a broken long-value chain): nothing is written from then on.
    void noteDamage() { damaged_ = everDamaged_ = true; }
    // A page whose keys were seen in order (or that was made here) comes back
    // from the file trusted for the rest of the session: only this process
    // writes the file, and only pages it holds in order.
    void noteInOrder(uint32_t number) {
        if (number >= inOrder_.size()) inOrder_.resize(size_t(number) + 1024);
        inOrder_[number] = true;
    }
    // Set when the file could not be read or written; cleared by clearIoFailure.
    bool ioFailed() const { return ioFailed_; }
    void clearIoFailure() { ioFailed_ = false; }

private:
    Start takeSharedAndCheck();
    bool recoverCrashedWriter();
    void refreshFrom(const uint8_t* header);
    void endTransaction();
    void watchLease();
    bool leaseRunning() const;
    bool renewSharedLease();
    bool discardTransaction();
    bool lockBusy() { busy_ = true; return false; }
    bool beginTransaction();
    // A page frame for a page about to be read or made: a clean page given
    // up by the cache when it is full, else a new one.
    std::unique_ptr<CachedPage> frame();
    // Writes changed pages to the file (originals journaled and synced first); they become clean.
    // The exclusive lock is waited for up to waitMs when this transaction has
    // not written the file yet.
    bool writePages(std::vector<CachedPage*> pages, uint32_t waitMs);
    // Writes every unpinned changed page early, to make room; true when one was written.
    bool spill();
    bool writeBack();
    // Ends a transaction in the file: the open flag cleared, the counters moved.
    bool writeClosingHeader();
    bool writeHeaderWords(uint32_t offset, const uint32_t* words, int count);
    bool validate(const CachedPage& page) const;
    bool ioFailure() { ioFailed_ = true; return false; }
    void removeStaleDeletedEntries(CachedPage& page, uint32_t below) const;

    FileObject file_;
    FileLocks locks_{file_};
    std::string path_;
    // The header as this store last read or wrote it.
    uint8_t header_[kHeaderSize] = {};
    std::mutex guard_;  // holds and the lease, against the lease thread
    int holds_ = 0;
    uint32_t sharedSince_ = 0;  // tick count when the lease began
    uint32_t lastUsed_ = 0;     // tick count when the last hold went
    bool watched_ = false;      // on the lease thread's list
    bool closing_ = false;
    bool fileTouched_ = false;  // this transaction has written the database file
    bool schemaChanged_ = false;
    bool busy_ = false;
    Counters counters_;
    PageCache cache_;
    RollbackJournal journal_;
    uint32_t pageCount_ = 0;
    uint32_t transaction_ = 1;
    // A leaf read back after the cache gave it up must come in laid out as it
    // left, or offsets that cursors hold into it go stale. So deleted entries
    // are dropped with the stamp limit of the page's first reading in this
    // session, and not at all once the page was written (the file then holds
    // what the cache held) or when it was made in this session.
    std::unordered_map<uint32_t, uint32_t> dropDeletedBelow_;
    std::vector<bool> inOrder_;  // by page number, for this session
    bool transactionOpen_ = false;
    uint32_t chainHead_ = kChainEnd;
    uint32_t nextRowId_ = 1;
    uint32_t storedNextRowId_ = 1;
    uint32_t catalogRoot_ = 0;
    bool damaged_ = false;
    bool everDamaged_ = false;  // a damaged file is never written to
    bool ioFailed_ = false;
    bool flagUnsure_ = false;   // a failed commit may have left the open flag clear in the file
};

}  // namespace rt::db
