#include "database/page_cache.h"

namespace rt::db {

CachedPage* PageCache::find(uint32_t number) const {
    for (CachedPage* p = chains_[number % chains_.size()]; p; p = p->nextInChain)
        if (p->number == number) return p;
    return nullptr;
}

CachedPage* PageCache::insert(std::unique_ptr<CachedPage> page) {
    if (count_ >= 2 * chains_.size()) grow();
    CachedPage* p = page.release();
    auto& head = chains_[p->number % chains_.size()];
    p->nextInChain = head;
    head = p;
    ++count_;
    return p;
}

void PageCache::grow() {
    std::vector<CachedPage*> chains(chains_.size() * 4, nullptr);
    for (CachedPage* head : chains_) {
        while (head) {
            CachedPage* next = head->nextInChain;
            auto& into = chains[head->number % chains.size()];
            head->nextInChain = into;
            into = head;
            head = next;
        }
    }
    chains_.swap(chains);
}

void PageCache::clear() {
    for (auto& head : chains_) {
        while (head) {
            CachedPage* next = head->nextInChain;
            delete head;
            head = next;
        }
    }
    count_ = 0;
}

}  // namespace rt::db
