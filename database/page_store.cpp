#include "database/page_store.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "database/lock_lease.h"
#include "database/open_database_files.h"

namespace rt::db {

namespace {
// File positions are 32-bit: the last page must end below 4 GB.
constexpr uint32_t kMaxPages = (0xFFFFFFFFu - kHeaderSize) / kPageSize;
// Pages written back with one write call when their numbers follow each other.
constexpr size_t kWriteBatchPages = 32;
}  // namespace

size_t PageStore::defaultCachePages() {
    char text[32];
    DWORD n = GetEnvironmentVariableA("RUNTIME_DATABASE_CACHE_PAGES", text, sizeof text);
    if (n > 0 && n < sizeof text) {
        unsigned long pages = std::strtoul(text, nullptr, 10);
        if (pages > 0) return pages;
    }
    return kDefaultCacheBytes / kPageSize;
}

bool PageStore::create(const std::string& path) {
    close();
    // An existing file is emptied only once nobody else is using it: opened
    // without truncating, locked, then cut.
    const bool existed = fileExists(path);
    if (existed ? !file_.openReadWrite(path) : !file_.create(path)) return false;
    path_ = path;
    const uint32_t wait = FileLocks::busyTimeout();
    if (locks_.lockReserved(wait) != FileLocks::Result::Ok || !locks_.lockExclusive(wait)) {
        busy_ = true;
        locks_.unlockAll();
        file_.close();
        return false;
    }
    std::memset(header_, 0, sizeof header_);
    putU32(header_ + kHdrMagic, kMagic);
    putU32(header_ + kHdrVersion, kFormatVersion);
    if ((existed && (!file_.setLength(0) || (fileExists(RollbackJournal::pathFor(path)) &&
                                             !deleteFile(RollbackJournal::pathFor(path))))) ||
        !file_.writeAt(0, header_, kHeaderSize)) {
        locks_.unlockAll();
        file_.close();
        return false;
    }
    pageCount_ = 0;
    transaction_ = 1;
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    nextRowId_ = storedNextRowId_ = 1;
    catalogRoot_ = 0;
    sharedSince_ = GetTickCount();
    CachedPage* root = allocate(kCatalogLeafPage);
    if (!root) {
        close();
        return false;
    }
    noteDatabaseFileOpened(this, path.c_str());
    return true;
}

bool PageStore::open(const std::string& path) {
    close();
    if (!file_.openReadWriteOrReadOnly(path)) return false;
    path_ = path;
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    transaction_ = 1;
    nextRowId_ = storedNextRowId_ = 1;
    // Nothing seen yet: the first check takes every number from the header.
    std::memset(header_, 0, sizeof header_);
    putU32(header_ + kHdrTransactionOpen, 0xFFFFFFFF);
    Start s = takeSharedAndCheck();
    if (s == Start::Busy || s == Start::Failed || catalogRoot_ >= pageCount_) {
        locks_.unlockAll();
        file_.close();
        return false;
    }
    watchLease();
    noteDatabaseFileOpened(this, path.c_str());
    return true;
}

void PageStore::watchLease() {
    if (holds_ == 0 && !watched_ && !closing_ && !transactionOpen_ && locks_.level() != FileLocks::None) {
        watched_ = true;
        LockLease::watch(this);
    }
}

void PageStore::close() {
    if (!file_.isOpen()) return;
    noteDatabaseFileClosed(this);
    // Off the lease thread's list for good before anything else changes.
    closing_ = true;
    if (watched_) LockLease::forget(this);
    watched_ = false;
    if (transactionOpen_) commit();
    if (transactionOpen_) rollback();  // the commit failed: leave the file as it was
    if (!file_.isReadOnly() && !everDamaged_ && nextRowId_ != storedNextRowId_ && !transactionOpen_ &&
        locks_.lockReserved(0) == FileLocks::Result::Ok && locks_.lockExclusive(0)) {
        // Row ids given out by transactions rolled back are not given out again.
        uint32_t id = nextRowId_;
        writeHeaderWords(kHdrNextRowId, &id, 1);
        file_.flush();
    }
    // A transaction that could be neither committed nor rolled back keeps its
    // journal: the next program to take the file plays it back.
    if (transactionOpen_ && fileTouched_) journal_.abandon();
    else journal_.finish();
    locks_.unlockAll();
    damaged_ = everDamaged_ = ioFailed_ = flagUnsure_ = busy_ = false;
    transactionOpen_ = fileTouched_ = schemaChanged_ = false;
    holds_ = 0;
    cache_.clear();
    dropDeletedBelow_.clear();
    inOrder_.clear();
    file_.close();
    closing_ = false;
}

PageStore::Start PageStore::takeSharedAndCheck() {
    // RESERVED alone keeps every other writer out just as well.
    if (locks_.level() < FileLocks::Reserved && !locks_.lockShared(FileLocks::busyTimeout())) {
        busy_ = true;
        return Start::Busy;
    }
    sharedSince_ = GetTickCount();
    uint8_t header[kHeaderSize];
    bool recovered = false;
    for (;;) {
        if (!file_.readAt(0, header, kHeaderSize)) {
            ioFailure();
            locks_.unlockAll();
            return Start::Failed;
        }
        if (getU32(header + kHdrMagic) != kMagic || getU32(header + kHdrVersion) != kFormatVersion) {
            noteDamage();
            locks_.unlockAll();
            return Start::Failed;
        }
        // Under the shared lock (or RESERVED) nobody is writing the file: a
        // set open flag is a writer that died half way through its commit.
        if (getU32(header + kHdrTransactionOpen) == 0) break;
        if (recovered || !recoverCrashedWriter()) {
            if (!busy_) ioFailure();
            locks_.unlockAll();
            return busy_ ? Start::Busy : Start::Failed;
        }
        recovered = true;
    }
    const int64_t length = file_.size();
    const bool same = !recovered && length == int64_t(kHeaderSize) + int64_t(pageCount_) * kPageSize &&
                      std::memcmp(header + kHdrWatchedFrom, header_ + kHdrWatchedFrom,
                                  kHdrWatchedTo - kHdrWatchedFrom) == 0;
    if (same) return Start::Fresh;
    // A file cut inside a page, or too short for its catalog, is not a database.
    if (length < int64_t(kHeaderSize) + kPageSize || (length - kHeaderSize) % kPageSize != 0) {
        noteDamage();
        locks_.unlockAll();
        return Start::Failed;
    }
    const bool schema = recovered || getU32(header + kHdrSchemaCounter) != getU32(header_ + kHdrSchemaCounter) ||
                        getU32(header + kHdrCatalogRoot) != getU32(header_ + kHdrCatalogRoot) ||
                        getU32(header_ + kHdrTransactionOpen) != 0;
    pageCount_ = static_cast<uint32_t>((length - kHeaderSize) / kPageSize);
    refreshFrom(header);
    return schema ? Start::SchemaChanged : Start::PagesChanged;
}

void PageStore::refreshFrom(const uint8_t* header) {
    // Only between transactions, with no cursor open: no page is changed or pinned.
    std::memcpy(header_, header, kHeaderSize);
    cache_.clear();
    dropDeletedBelow_.clear();
    inOrder_.clear();
    // Stamps must stay above every stamp another program has committed, or a
    // rollback here could bring back what it deleted.
    uint32_t stored = getU32(header + kHdrTransaction);
    if (stored + 1 > transaction_) transaction_ = stored + 1;
    storedNextRowId_ = getU32(header + kHdrNextRowId);
    if (storedNextRowId_ > nextRowId_) nextRowId_ = storedNextRowId_;
    catalogRoot_ = getU32(header + kHdrCatalogRoot);
}

bool PageStore::recoverCrashedWriter() {
    if (file_.isReadOnly()) return false;
    // The exclusive lock makes sure the writer is really gone (a live one holds RESERVED).
    const uint32_t wait = FileLocks::busyTimeout();
    const bool reservedBefore = locks_.level() >= FileLocks::Reserved;
    FileLocks::Result r = locks_.lockReserved(wait);
    if (r != FileLocks::Result::Ok) return lockBusy();
    const bool wasReader = !reservedBefore;
    if (!locks_.lockExclusive(wait)) {
        if (wasReader) locks_.downgradeToShared();
        return lockBusy();
    }
    uint8_t flag[4];
    bool ok = file_.readAt(kHdrTransactionOpen, flag, 4);
    if (ok && getU32(flag) != 0) ok = RollbackJournal::recover(file_, path_);
    if (wasReader) locks_.downgradeToShared();
    else locks_.downgradeToReserved();
    return ok;
}

bool PageStore::leaseRunning() const { return GetTickCount() - sharedSince_ < kLeaseMs; }

bool PageStore::renewSharedLease() {
    // A reader keeps going while no writer waits for it: no lock is given up
    // and taken again, and the cache stays good (nobody could commit).
    // RESERVED is never renewed, so that other writers take their turn.
    if (locks_.level() != FileLocks::Shared || locks_.writerWaiting()) return false;
    sharedSince_ = GetTickCount();
    return true;
}

PageStore::Start PageStore::beginRead() {
    std::lock_guard<std::mutex> g(guard_);
    if (!file_.isOpen()) return Start::Failed;
    if (holds_ > 0 || transactionOpen_) {
        ++holds_;
        return Start::Fresh;
    }
    if (locks_.level() != FileLocks::None) {
        if (leaseRunning() || renewSharedLease()) {
            ++holds_;
            return Start::Fresh;
        }
        // The lease is over and a writer waits for it: let it in.
        locks_.unlockAll();
    }
    Start s = takeSharedAndCheck();
    if (s != Start::Busy && s != Start::Failed) ++holds_;
    return s;
}

PageStore::Start PageStore::beginWrite() {
    std::lock_guard<std::mutex> g(guard_);
    if (!file_.isOpen()) return Start::Failed;
    if (transactionOpen_) {
        ++holds_;
        return Start::Fresh;
    }
    if (holds_ > 0) {
        // Cursors of this store are open: their pages must stay as they are,
        // so the shared lock stays and RESERVED is waited for on top of it.
        if (locks_.level() < FileLocks::Reserved &&
            locks_.lockReserved(FileLocks::busyTimeout()) != FileLocks::Result::Ok)
            return busy_ = true, Start::Busy;
        ++holds_;
        return Start::Fresh;
    }
    if (locks_.level() != FileLocks::None && (leaseRunning() || renewSharedLease()) &&
        (locks_.level() >= FileLocks::Reserved || locks_.lockReserved(0) == FileLocks::Result::Ok)) {
        ++holds_;
        return Start::Fresh;
    }
    // Another writer may be at work: wait for it holding nothing it could wait for.
    locks_.unlockAll();
    if (locks_.lockReserved(FileLocks::busyTimeout()) != FileLocks::Result::Ok) {
        locks_.unlockAll();
        busy_ = true;
        return Start::Busy;
    }
    Start s = takeSharedAndCheck();
    if (s == Start::Busy || s == Start::Failed) {
        locks_.unlockAll();
        return s;
    }
    ++holds_;
    return s;
}

void PageStore::addHold() {
    std::lock_guard<std::mutex> g(guard_);
    ++holds_;
}

void PageStore::endRead() {
    std::lock_guard<std::mutex> g(guard_);
    if (holds_ > 0) --holds_;
    if (holds_ > 0 || transactionOpen_ || !file_.isOpen()) return;
    lastUsed_ = GetTickCount();
    // The locks stay for the rest of their lease, for the next statement.
    if (leaseRunning() || renewSharedLease()) watchLease();
    else locks_.unlockAll();
}

bool PageStore::releaseIdleLock() {
    std::unique_lock<std::mutex> g(guard_, std::try_to_lock);
    if (!g.owns_lock()) return false;
    if (holds_ > 0 || transactionOpen_) return false;
    if (locks_.level() != FileLocks::None) {
        // Kept while statements follow each other and no writer waits; a
        // program gone quiet for a lease lets go.
        const bool quiet = GetTickCount() - lastUsed_ >= kLeaseMs;
        if (!quiet && (leaseRunning() || renewSharedLease())) return false;
        locks_.unlockAll();
    }
    watched_ = false;
    return true;
}

bool PageStore::validate(const CachedPage& page) const {
    uint32_t kind = page.kind();
    if (kind != kInteriorPage && kind != kCatalogLeafPage && kind != kTableLeafPage) return false;
    if (getU32(page.bytes + kPgNumber) != page.number) return false;
    uint32_t used = page.used();
    if (used > kEntryArea) return false;
    const uint8_t* area = page.area();
    for (uint32_t at = 0; at < used;) {
        if (used - at < kEntryPrefix) return false;
        uint32_t length = getU16(area + at);
        uint8_t state = area[at + 2];
        if (length > used - at || (state != kLive && state != kDeleted)) return false;
        switch (kind) {
        case kInteriorPage:
            if (length < kInteriorEntryHeader || getU32(area + at + 8) >= pageCount_) return false;
            break;
        case kCatalogLeafPage:
            if (length < kCatalogEntryHeader || getU32(area + at + 14) != length - kCatalogEntryHeader ||
                getU32(area + at + 10) >= pageCount_)
                return false;
            break;
        default:
            if (length < kRecordHeader) return false;
        }
        at += length;
    }
    return true;
}

void PageStore::removeStaleDeletedEntries(CachedPage& page, uint32_t below) const {
    // Deleted entries of finished transactions (stamps below the limit) are
    // dropped as the page comes in.
    // Only the cached copy changes: the file catches up when the page is next
    // written, so reading never writes (read-only files and damaged files stay untouched).
    uint8_t* area = page.area();
    uint32_t used = page.used();
    for (uint32_t at = 0; at < used;) {
        uint32_t length = getU16(area + at);
        if (area[at + 2] == kDeleted && getU24(area + at + 3) < below) {
            std::memmove(area + at, area + at + length, used - at - length);
            used -= length;
            std::memset(area + used, 0, length);
        } else {
            at += length;
        }
    }
    page.setUsed(used);
}

std::unique_ptr<CachedPage> PageStore::frame() {
    std::unique_ptr<CachedPage> page;
    while (cache_.full()) {
        auto victim = cache_.evict();
        if (!victim && spill()) victim = cache_.evict();
        if (!victim) break;  // all pinned: over budget until pins are let go
        page = std::move(victim);
    }
    if (!page) return std::make_unique<CachedPage>();
    page->dirty = false;
    page->pins = 0;
    page->orderChecked = true;
    page->entriesChanged();
    return page;
}

CachedPage* PageStore::load(uint32_t number) {
    if (CachedPage* p = cache_.find(number)) return p;
    if (!file_.isOpen() || number >= pageCount_) {
        noteDamage();
        return nullptr;
    }
    auto page = frame();
    page->number = number;
    ++counters_.misses;
    if (!file_.readAt(kHeaderSize + number * kPageSize, page->bytes, kPageSize)) {
        ioFailure();
        return nullptr;
    }
    if (!validate(*page)) {
        noteDamage();
        return nullptr;
    }
    page->orderChecked = number < inOrder_.size() && inOrder_[number];
    if (page->kind() == kTableLeafPage) {
        uint32_t below = dropDeletedBelow_.try_emplace(number, stampOfTransaction()).first->second;
        if (below) removeStaleDeletedEntries(*page, below);
    }
    return cache_.insert(std::move(page));
}

CachedPage* PageStore::allocate(uint32_t kind) {
    if (!file_.isOpen() || file_.isReadOnly()) return nullptr;
    if (!transactionOpen_ && !beginTransaction()) return nullptr;
    uint32_t number = pageCount_;
    // The file grows as the page is first written (at the latest when the
    // transaction ends, which sets the length exactly): a call per page saved.
    if (number >= kMaxPages) return nullptr;
    ++pageCount_;
    auto page = frame();
    std::memset(page->bytes, 0, kPageSize);
    page->number = number;
    putU32(page->bytes + kPgKind, kind);
    putU32(page->bytes + kPgNumber, number);
    dropDeletedBelow_[number] = 0;
    noteInOrder(number);
    CachedPage* p = cache_.insert(std::move(page));
    markChanged(p);
    return p;
}

bool PageStore::writeHeaderWords(uint32_t offset, const uint32_t* words, int count) {
    uint8_t bytes[20];
    for (int i = 0; i < count; ++i) putU32(bytes + 4 * i, words[i]);
    if (!file_.writeAt(offset, bytes, 4 * count)) return false;
    std::memcpy(header_ + offset, bytes, 4 * count);
    return true;
}

bool PageStore::beginTransaction() {
    if (file_.isReadOnly() || everDamaged_) return false;
    if (transaction_ > 0xFFFFFF) return false;  // stamps keep 24 bits
    std::lock_guard<std::mutex> g(guard_);
    if (locks_.level() < FileLocks::Reserved &&
        locks_.lockReserved(FileLocks::busyTimeout()) != FileLocks::Result::Ok)
        return lockBusy();
    // The header is the one last checked under the shared lock: the file
    // holds nothing of this transaction until its pages are first written.
    uint8_t header[kHeaderSize];
    std::memcpy(header, header_, kHeaderSize);
    putU32(header + kHdrTransactionOpen, 0);
    if (!journal_.begin(path_, header, pageCount_)) return ioFailure();
    transactionOpen_ = true;
    fileTouched_ = schemaChanged_ = false;
    chainHead_ = kChainEnd;
    return true;
}

bool PageStore::markChanged(CachedPage* page) {
    if (everDamaged_) return false;
    if (page->dirty) return true;
    if (!transactionOpen_ && !beginTransaction()) return false;
    cache_.setDirty(page, true);
    if (getU32(page->bytes + kPgTransaction) != transaction_) {
        putU32(page->bytes + kPgTransaction, transaction_);
        putU32(page->bytes + kPgChainNext, chainHead_);
        chainHead_ = page->number;
    }
    return true;
}

void PageStore::stamp(uint8_t* entry, uint8_t state) const {
    putU32(entry + 2, transaction_);
    entry[2] = state;
}

bool PageStore::setCatalogRoot(uint32_t root) {
    // Reaches the file with the commit's header.
    if (everDamaged_ || (!transactionOpen_ && !beginTransaction())) return false;
    catalogRoot_ = root;
    return true;
}

bool PageStore::writePages(std::vector<CachedPage*> pages, uint32_t waitMs) {
    if (everDamaged_) return false;
    // The file is written only under the exclusive lock: no reader is in
    // the middle of a statement, and none starts until the commit is done.
    if (!fileTouched_ && !locks_.lockExclusive(waitMs)) return lockBusy();
    std::sort(pages.begin(), pages.end(), [](const CachedPage* a, const CachedPage* b) { return a->number < b->number; });
    // First the journal gets every page about to be overwritten, synced.
    std::vector<uint8_t> bytes(kWriteBatchPages * kPageSize);
    bool journaled = false;
    for (CachedPage* p : pages) {
        if (!journal_.needs(p->number)) continue;
        if (!file_.readAt(kHeaderSize + p->number * kPageSize, bytes.data(), kPageSize) ||
            !journal_.save(p->number, bytes.data()))
            return ioFailure();
        journaled = true;
    }
    if (journaled && !journal_.sync()) return ioFailure();
    if (!fileTouched_ || flagUnsure_) {
        // The open flag goes on before the first page of the transaction is
        // overwritten (and again after a failed commit may have cleared it):
        // a crash from here on leaves a journal that must be played back.
        uint32_t words[2] = {transaction_, 1};
        if (!writeHeaderWords(kHdrTransaction, words, 2) || !file_.flush()) return ioFailure();
        fileTouched_ = true;
        flagUnsure_ = false;
    }
    // Then the pages, runs of following numbers in one write each.
    for (size_t i = 0; i < pages.size();) {
        size_t n = 1;
        while (i + n < pages.size() && n < kWriteBatchPages && pages[i + n]->number == pages[i]->number + n) ++n;
        const uint8_t* from = pages[i]->bytes;
        if (n > 1) {
            for (size_t k = 0; k < n; ++k) std::memcpy(bytes.data() + k * kPageSize, pages[i + k]->bytes, kPageSize);
            from = bytes.data();
        }
        if (!file_.writeAt(kHeaderSize + pages[i]->number * kPageSize, from, uint32_t(n * kPageSize))) return ioFailure();
        counters_.writes += n;
        for (size_t k = 0; k < n; ++k) {
            cache_.setDirty(pages[i + k], false);
            dropDeletedBelow_[pages[i + k]->number] = 0;
        }
        i += n;
    }
    return true;
}

bool PageStore::spill() {
    // Pinned pages stay: whoever holds them may be half way through a change.
    if (!transactionOpen_ || cache_.dirtyCount() == 0) return false;
    std::vector<CachedPage*> pages = cache_.dirtyPages();
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](const CachedPage* p) { return p->pins > 0; }), pages.end());
    // Readers are not waited for: while they read, the cache grows instead.
    const size_t count = pages.size();
    if (pages.empty() || !writePages(std::move(pages), 0)) return false;
    counters_.spills += count;
    return true;
}

bool PageStore::writeBack() {
    if (!writePages(cache_.dirtyPages(), FileLocks::busyTimeout())) return false;
    const int64_t length = int64_t(kHeaderSize) + int64_t(pageCount_) * kPageSize;
    if (file_.size() != length && !file_.setLength(uint32_t(length))) return ioFailure();
    return file_.flush() || ioFailure();
}

bool PageStore::writeClosingHeader() {
    // One write: the flag cleared, the next row id, the catalog root, and the
    // counters that tell other programs their pages (and schema) are stale.
    uint32_t words[5] = {0, nextRowId_, catalogRoot_, getU32(header_ + kHdrChangeCounter) + 1,
                         getU32(header_ + kHdrSchemaCounter) + (schemaChanged_ ? 1 : 0)};
    if (!writeHeaderWords(kHdrTransactionOpen, words, 5) || !file_.flush()) {
        // The transaction stays open; before its pages are written again the
        // flag must be set once more.
        flagUnsure_ = true;
        return ioFailure();
    }
    storedNextRowId_ = nextRowId_;
    return true;
}

void PageStore::endTransaction() {
    journal_.finish();
    ++transaction_;
    transactionOpen_ = fileTouched_ = schemaChanged_ = false;
    chainHead_ = kChainEnd;
    // RESERVED stays for the rest of the lease: the next transaction needs no lock.
    locks_.downgradeToReserved();
    if (holds_ == 0) {
        if (leaseRunning()) watchLease();
        else locks_.unlockAll();
    }
}

bool PageStore::commit() {
    if (!transactionOpen_) return true;
    if (!writeBack() || !writeClosingHeader()) return false;
    std::lock_guard<std::mutex> g(guard_);
    endTransaction();
    return true;
}

bool PageStore::discardTransaction() {
    // Nothing of the transaction reached the file: dropping the cache undoes
    // it, provided no cursor of this store stands on a page.
    if (fileTouched_ || flagUnsure_ || holds_ > 1 || cache_.anyPinned()) return false;
    cache_.clear();
    dropDeletedBelow_.clear();
    inOrder_.clear();
    pageCount_ = journal_.pageCountBefore();
    catalogRoot_ = getU32(header_ + kHdrCatalogRoot);
    return true;
}

bool PageStore::rollback() {
    if (!transactionOpen_) return true;
    if (discardTransaction()) {
        std::lock_guard<std::mutex> g(guard_);
        endTransaction();
        return true;
    }
    uint32_t current = stampOfTransaction();
    for (uint32_t n = chainHead_; n != kChainEnd;) {
        // A page written back early is read again from the file.
        CachedPage* p = load(n);
        if (!p) break;
        cache_.setDirty(p, true);  // written again even if a failed commit wrote it already
        if (p->kind() != kInteriorPage) {
            uint8_t* area = p->area();
            for (uint32_t at = 0; at < p->used(); at += getU16(area + at)) {
                uint8_t* e = area + at;
                if (getU24(e + 3) != current) continue;
                if (!markChanged(p)) return false;
                p->entriesChanged();
                e[2] = e[2] == kDeleted ? kLive : kDeleted;
                e[3] = e[4] = e[5] = 0;
            }
        }
        n = getU32(p->bytes + kPgChainNext);
    }
    if (!writeBack() || !writeClosingHeader()) return false;
    std::lock_guard<std::mutex> g(guard_);
    endTransaction();
    return true;
}

}  // namespace rt::db
