// Page cache: the pages of one database handle that are in memory, found
// through hash chains keyed by page number, within a budget of pages.
//
// Clean pages sit in two least-recently-used lists, one for interior pages
// and one for leaves. Every search walks the interior pages near the root, so
// a page to give up is taken from the leaves first; interior pages go only
// when no leaf can, or when they fill more than half the budget (a tiny
// budget). Changed (dirty) pages sit in a third list and are never given up:
// the page store first writes them back (after journaling their originals),
// which makes them clean. A pinned page is never given up either, so a pointer
// to a page stays valid while it is pinned; when every page is pinned or
// dirty the cache goes over its budget for a while rather than fail.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/page_format.h"

namespace rt::db {

struct CachedPage {
    uint32_t number = 0;
    bool dirty = false;
    int pins = 0;
    CachedPage* nextInChain = nullptr;
    CachedPage* newer = nullptr;  // neighbours in the page's list
    CachedPage* older = nullptr;
    uint8_t list = 0;
    // Offsets of a leaf's live entries (in key order), made by the first
    // search of the page and dropped by every change to its entries.
    bool indexed = false;
    std::vector<uint16_t> liveEntries;
    // False for a page just read from the file until a B-tree cursor has seen
    // its keys in order and within the separators that lead to it; pages made
    // or changed here keep their order and are trusted.
    bool orderChecked = true;
    uint8_t bytes[kPageSize] = {};

    void entriesChanged() { indexed = false; }

    uint32_t kind() const { return getU32(bytes + kPgKind); }
    uint32_t used() const { return getU16(bytes + kPgUsed); }
    void setUsed(uint32_t n) { putU16(bytes + kPgUsed, n); }
    uint8_t* area() { return bytes + kPageHeaderSize; }
    const uint8_t* area() const { return bytes + kPageHeaderSize; }
};

class PageCache {
public:
    static constexpr size_t kInitialChains = 32;
    static constexpr size_t kMinimumPages = 2;

    explicit PageCache(size_t capacityPages);
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;
    ~PageCache() { clear(); }

    void setCapacity(size_t pages) { capacity_ = pages < kMinimumPages ? kMinimumPages : pages; }
    size_t capacity() const { return capacity_; }
    size_t size() const { return count_; }
    bool full() const { return count_ >= capacity_; }
    size_t dirtyCount() const { return lists_[kDirty].count; }

    // The cached page, marked as just used; null when not cached.
    CachedPage* find(uint32_t number);
    // Enters a page (number, kind and dirty flag set); the cache owns it from then on.
    CachedPage* insert(std::unique_ptr<CachedPage> page);
    // Takes the clean unpinned page that is best given up out of the cache; null when none is.
    std::unique_ptr<CachedPage> evict();
    void setDirty(CachedPage* page, bool dirty);
    // The dirty pages, in no particular order.
    std::vector<CachedPage*> dirtyPages() const;
    bool anyPinned() const;
    void clear();

private:
    enum ListId : uint8_t { kLeaves, kInterior, kDirty, kListCount };
    struct List {
        CachedPage* newest = nullptr;
        CachedPage* oldest = nullptr;
        size_t count = 0;
    };

    ListId cleanListOf(const CachedPage* page) const { return page->kind() == kInteriorPage ? kInterior : kLeaves; }
    void link(CachedPage* page, ListId list);
    void unlink(CachedPage* page);
    CachedPage* oldestUnpinned(ListId list) const;
    void removeFromChain(CachedPage* page);
    void grow();

    std::vector<CachedPage*> chains_;
    List lists_[kListCount];
    size_t count_ = 0;
    size_t capacity_;
};

// Holds a pin on a cached page while in scope.
class PagePin {
public:
    PagePin() = default;
    explicit PagePin(CachedPage* p) : page_(p) { if (page_) ++page_->pins; }
    PagePin(const PagePin&) = delete;
    PagePin& operator=(const PagePin&) = delete;
    PagePin(PagePin&& o) noexcept : page_(o.page_) { o.page_ = nullptr; }
    PagePin& operator=(PagePin&& o) noexcept {
        if (this != &o) {
            release();
            page_ = o.page_;
            o.page_ = nullptr;
        }
        return *this;
    }
    ~PagePin() { release(); }
    void release() { if (page_) --page_->pins; page_ = nullptr; }
    CachedPage* operator->() const { return page_; }
    CachedPage* get() const { return page_; }
    explicit operator bool() const { return page_ != nullptr; }

private:
    CachedPage* page_ = nullptr;
};

}  // namespace rt::db
