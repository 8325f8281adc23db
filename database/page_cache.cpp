#include "database/page_cache.h"

namespace rt::db {

CachedPage* PageCache::find(uint32_t number) const {
    for (CachedPage* p = chains_[number % kChains]; p; p = p->nextInChain)
        if (p->number == number) return p;
    return nullptr;
}

CachedPage* PageCache::insert(std::unique_ptr<CachedPage> page) {
    CachedPage* p = page.release();
    auto& head = chains_[p->number % kChains];
    p->nextInChain = head;
    head = p;
    return p;
}

void PageCache::clear() {
    for (auto& head : chains_) {
        while (head) {
            CachedPage* next = head->nextInChain;
            delete head;
            head = next;
        }
    }
}

}  // namespace rt::db
