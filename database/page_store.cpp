#include "database/page_store.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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
    if (!file_.create(path)) return false;
    path_ = path;
    uint8_t header[kHeaderSize] = {};
    putU32(header + kHdrMagic, kMagic);
    putU32(header + kHdrVersion, kFormatVersion);
    if (!file_.writeAt(0, header, kHeaderSize)) {
        file_.close();
        return false;
    }
    pageCount_ = 0;
    transaction_ = 1;
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    nextRowId_ = storedNextRowId_ = 1;
    catalogRoot_ = 0;
    CachedPage* root = allocate(kCatalogLeafPage);
    if (!root) {
        close();
        return false;
    }
    return true;
}

bool PageStore::open(const std::string& path) {
    close();
    if (!file_.openReadWriteOrReadOnly(path)) return false;
    path_ = path;
    uint8_t header[kHeaderSize];
    bool ok = file_.readAt(0, header, kHeaderSize) && getU32(header + kHdrMagic) == kMagic &&
              getU32(header + kHdrVersion) == kFormatVersion;
    if (ok) {
        bool flagSet = getU32(header + kHdrTransactionOpen) != 0;
        ok = RollbackJournal::recover(file_, path, flagSet) && file_.readAt(0, header, kHeaderSize) &&
             getU32(header + kHdrTransactionOpen) == 0;
    }
    int64_t length = ok ? file_.length() : -1;
    // A file cut inside a page, or too short for its catalog, is not a database.
    ok = ok && length >= kHeaderSize + kPageSize && (length - kHeaderSize) % kPageSize == 0;
    if (ok) {
        pageCount_ = static_cast<uint32_t>((length - kHeaderSize) / kPageSize);
        transaction_ = getU32(header + kHdrTransaction) + 1;
        nextRowId_ = storedNextRowId_ = getU32(header + kHdrNextRowId);
        catalogRoot_ = getU32(header + kHdrCatalogRoot);
        ok = catalogRoot_ < pageCount_;
    }
    if (!ok) {
        file_.close();
        return false;
    }
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    return true;
}

void PageStore::close() {
    if (!file_.isOpen()) return;
    if (transactionOpen_) commit();
    if (!file_.isReadOnly() && !everDamaged_ && nextRowId_ != storedNextRowId_ && !transactionOpen_) {
        uint32_t id = nextRowId_;
        writeHeaderWords(kHdrNextRowId, &id, 1);
        file_.flush();
    }
    if (transactionOpen_) rollback();  // the commit failed: leave the file as it was
    // A transaction that could be neither committed nor rolled back keeps its
    // journal: the next open plays it back.
    if (transactionOpen_) journal_.abandon();
    else journal_.finish();
    damaged_ = everDamaged_ = ioFailed_ = flagUnsure_ = false;
    transactionOpen_ = false;
    cache_.clear();
    dropDeletedBelow_.clear();
    inOrder_.clear();
    file_.close();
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
    uint8_t bytes[16];
    for (int i = 0; i < count; ++i) putU32(bytes + 4 * i, words[i]);
    return file_.writeAt(offset, bytes, 4 * count);
}

bool PageStore::beginTransaction() {
    if (file_.isReadOnly() || everDamaged_) return false;
    if (transaction_ > 0xFFFFFF) return false;  // stamps keep 24 bits
    uint8_t header[kHeaderSize];
    if (!file_.readAt(0, header, kHeaderSize) || !journal_.begin(path_, header, pageCount_)) return ioFailure();
    uint32_t words[3] = {transaction_, 1, nextRowId_};
    if (!writeHeaderWords(kHdrTransaction, words, 3) || !file_.flush()) {
        // Nothing was overwritten: with the flag set and no journal, the next
        // open simply clears the flag.
        journal_.finish();
        return ioFailure();
    }
    transactionOpen_ = true;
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
    if (everDamaged_ || (!transactionOpen_ && !beginTransaction())) return false;
    if (!writeHeaderWords(kHdrCatalogRoot, &root, 1)) return ioFailure();
    catalogRoot_ = root;
    return true;
}

bool PageStore::writePages(std::vector<CachedPage*> pages) {
    if (everDamaged_) return false;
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
    if (flagUnsure_) {
        // A failed commit may have cleared the flag in the file: set it again
        // before any page of the still open transaction is overwritten.
        uint32_t one = 1;
        if (!writeHeaderWords(kHdrTransactionOpen, &one, 1) || !file_.flush()) return ioFailure();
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
    return !pages.empty() && writePages(std::move(pages));
}

bool PageStore::writeBack() {
    if (!writePages(cache_.dirtyPages())) return false;
    const int64_t length = int64_t(kHeaderSize) + int64_t(pageCount_) * kPageSize;
    if (file_.size() != length && !file_.setLength(uint32_t(length))) return ioFailure();
    return file_.flush() || ioFailure();
}

bool PageStore::commit() {
    if (!transactionOpen_) return true;
    if (!writeBack()) return false;
    uint32_t words[2] = {0, nextRowId_};
    if (!writeHeaderWords(kHdrTransactionOpen, words, 2) || !file_.flush()) {
        // The transaction stays open; before its pages are written again the
        // flag must be set once more.
        flagUnsure_ = true;
        return ioFailure();
    }
    storedNextRowId_ = nextRowId_;
    journal_.finish();
    ++transaction_;
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    return true;
}

bool PageStore::rollback() {
    if (!transactionOpen_) return true;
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
    if (!writeBack()) return false;
    uint32_t zero = 0;
    if (!writeHeaderWords(kHdrTransactionOpen, &zero, 1) || !file_.flush()) {
        flagUnsure_ = true;
        return ioFailure();
    }
    journal_.finish();
    ++transaction_;
    transactionOpen_ = false;
    chainHead_ = kChainEnd;
    return true;
}

}  // namespace rt::db
