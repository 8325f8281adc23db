/*
 * Keeps each cached page in two structures at once: a hash chain by page number for lookup, and
 * one of the dirty, interior or leaf recency lists, ordered oldest to newest. find moves a clean
 * page to the newest end of its list. insert grows the chain table once it holds twice as many
 * pages as chains. evict takes the oldest unpinned clean page and never a dirty one. Evicted pages
 * are handed back as owning pointers, and clear deletes every page still chained.
 */
#include "database/page_cache.h"

namespace rt::db {

PageCache::PageCache(size_t capacityPages) : chains_(kInitialChains, nullptr) { setCapacity(capacityPages); }

void PageCache::link(CachedPage* page, ListId id) {
    List& list = lists_[id];
    // Each page is added at the newest end, and count tracks the list's length.
    page->list = id;
    page->older = list.newest;
    page->newer = nullptr;
    if (list.newest) list.newest->newer = page;
    else list.oldest = page;
    list.newest = page;
    ++list.count;
}

void PageCache::unlink(CachedPage* page) {
    // The page's list field still names this list afterwards, which relinking relies on.
    List& list = lists_[page->list];
    if (page->newer) page->newer->older = page->older;
    else list.newest = page->older;
    if (page->older) page->older->newer = page->newer;
    else list.oldest = page->newer;
    page->newer = page->older = nullptr;
    --list.count;
}

CachedPage* PageCache::find(uint32_t number) {
    for (CachedPage* p = chains_[number % chains_.size()]; p; p = p->nextInChain) {
        if (p->number != number) continue;
        // Dirty pages are not moved, so they stay in the order they became dirty.
        if (p->list != kDirty && lists_[p->list].newest != p) {
            unlink(p);
            link(p, ListId(p->list));
        }
        return p;
    }
    return nullptr;
}

CachedPage* PageCache::insert(std::unique_ptr<CachedPage> page) {
    // Growth happens before the page is added: with N chains, insert grows the table once N * 2
    // pages are cached.
    if (count_ >= 2 * chains_.size()) grow();
    CachedPage* p = page.release();
    auto& head = chains_[p->number % chains_.size()];
    p->nextInChain = head;
    head = p;
    ++count_;
    link(p, p->dirty ? kDirty : cleanListOf(p));
    return p;
}

CachedPage* PageCache::oldestUnpinned(ListId id) const {
    for (CachedPage* p = lists_[id].oldest; p; p = p->newer)
        if (p->pins == 0) return p;
    return nullptr;
}

void PageCache::removeFromChain(CachedPage* page) {
    for (CachedPage** at = &chains_[page->number % chains_.size()]; *at; at = &(*at)->nextInChain) {
        if (*at == page) {
            *at = page->nextInChain;
            page->nextInChain = nullptr;
            return;
        }
    }
}

std::unique_ptr<CachedPage> PageCache::evict() {
    CachedPage* victim = nullptr;
    // With capacity 100 and 51 interior pages, the oldest unpinned interior page goes first;
    // otherwise leaves go before interior pages. Null means every clean page is pinned.
    if (lists_[kInterior].count > capacity_ / 2) victim = oldestUnpinned(kInterior);
    if (!victim) victim = oldestUnpinned(kLeaves);
    if (!victim) victim = oldestUnpinned(kInterior);
    if (!victim) return nullptr;
    unlink(victim);
    removeFromChain(victim);
    --count_;
    return std::unique_ptr<CachedPage>(victim);
}

void PageCache::setDirty(CachedPage* page, bool dirty) {
    // Nothing moves when the state is unchanged; otherwise the page goes to the newest end of its
    // new list.
    if (page->dirty == dirty) return;
    page->dirty = dirty;
    unlink(page);
    link(page, dirty ? kDirty : cleanListOf(page));
}

std::vector<CachedPage*> PageCache::dirtyPages() const {
    std::vector<CachedPage*> pages;
    pages.reserve(lists_[kDirty].count);
    // Returned oldest first, in the order the pages became dirty.
    for (CachedPage* p = lists_[kDirty].oldest; p; p = p->newer) pages.push_back(p);
    return pages;
}

bool PageCache::anyPinned() const {
    for (const List& list : lists_)
        for (CachedPage* p = list.oldest; p; p = p->newer)
            if (p->pins > 0) return true;
    return false;
}

void PageCache::grow() {
    // Grows the table to four times its size, re-chaining every page by its number modulo the new
    // size.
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
    // The lists are reset because they still point at the deleted pages.
    for (List& list : lists_) list = List();
    count_ = 0;
}

}  // namespace rt::db
