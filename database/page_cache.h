// Page cache: every page read or made during the life of a database handle,
// in hash chains keyed by page number modulo the chain count. There are 32
// chains to begin with; they grow with the cache so that a large database
// does not make every lookup walk a long chain. Pages are never evicted, so a
// pointer to a cached page stays valid until the cache is cleared.
#pragma once

#include <array>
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
    uint8_t bytes[kPageSize] = {};

    uint32_t kind() const { return getU32(bytes + kPgKind); }
    uint32_t used() const { return getU16(bytes + kPgUsed); }
    void setUsed(uint32_t n) { putU16(bytes + kPgUsed, n); }
    uint8_t* area() { return bytes + kPageHeaderSize; }
    const uint8_t* area() const { return bytes + kPageHeaderSize; }
};

class PageCache {
public:
    static constexpr size_t kInitialChains = 32;

    PageCache() : chains_(kInitialChains, nullptr) {}
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    CachedPage* find(uint32_t number) const;
    // Enters a page at the head of its chain; the cache owns it from then on.
    CachedPage* insert(std::unique_ptr<CachedPage> page);
    template <typename Fn> void forEach(Fn fn) {
        for (auto* head : chains_)
            for (CachedPage* p = head; p; p = p->nextInChain) fn(*p);
    }
    void clear();
    ~PageCache() { clear(); }

private:
    void grow();

    std::vector<CachedPage*> chains_;
    size_t count_ = 0;
};

// Holds a pin on a cached page while in scope.
class PagePin {
public:
    PagePin() = default;
    explicit PagePin(CachedPage* p) : page_(p) { if (page_) ++page_->pins; }
    PagePin(const PagePin&) = delete;
    PagePin& operator=(const PagePin&) = delete;
    PagePin(PagePin&& o) noexcept : page_(o.page_) { o.page_ = nullptr; }
    PagePin& operator=(PagePin&& o) noexcept { release(); page_ = o.page_; o.page_ = nullptr; return *this; }
    ~PagePin() { release(); }
    void release() { if (page_) --page_->pins; page_ = nullptr; }
    CachedPage* operator->() const { return page_; }
    CachedPage* get() const { return page_; }
    explicit operator bool() const { return page_ != nullptr; }

private:
    CachedPage* page_ = nullptr;
};

}  // namespace rt::db
