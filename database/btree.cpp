#include "database/btree.h"

#include <algorithm>
#include <cstring>

namespace rt::db {

namespace {
constexpr size_t kMaxDepth = 48;  // far above any real tree; guards against cycles in a damaged file
// An over-full leaf spreads over this many neighbours on each side; the group
// takes one page more when its pages would be left with less free room than
// kSpreadReserve each (so that the next inserts do not spread again at once).
constexpr size_t kSpreadReach = 2;
constexpr uint32_t kSpreadReserve = kEntryArea / 32;

uint32_t entryLength(const CachedPage* p, uint32_t offset) { return getU16(p->area() + offset); }

}  // namespace

Bytes makeSeparator(const Bytes& key, uint32_t childCount, uint32_t child) {
    Bytes e(kInteriorEntryHeader, '\0');
    e += key;
    uint8_t* b = reinterpret_cast<uint8_t*>(e.data());
    putU16(b, static_cast<uint32_t>(e.size()));
    b[2] = kLive;
    putU16(b + 6, childCount > 0xFFFF ? 0xFFFF : childCount);
    putU32(b + 8, child);
    return e;
}

namespace {
// Unsigned byte-string order, a proper prefix first. Keys are short, so a
// plain loop beats a library call per entry.
inline bool keyLess(const char* a, size_t an, std::string_view b) {
    const size_t n = an < b.size() ? an : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return uint8_t(a[i]) < uint8_t(b[i]);
    return an < b.size();
}
inline bool keyLess(std::string_view a, std::string_view b) { return keyLess(a.data(), a.size(), b); }

std::string_view separatorKeyAt(const uint8_t* area, uint32_t at) {
    return std::string_view(reinterpret_cast<const char*>(area) + at + kInteriorEntryHeader,
                            getU16(area + at) - kInteriorEntryHeader);
}
}  // namespace

CachedPage* BTreeCursor::pageAny(uint32_t number, const Position* parent) {
    CachedPage* p = store_.load(number);
    if (!p) {
        failed_ = true;
        return nullptr;
    }
    bool parentRead = true;
    if (!p->orderChecked && !checkOrder(p, parent, &parentRead)) {
        // A parent that could not be read again says nothing of this page.
        if (parentRead) store_.noteDamage();
        failed_ = true;
        return nullptr;
    }
    return p;
}

bool BTreeCursor::checkOrder(CachedPage* p, const Position* parent, bool* parentRead) {
    // Swapped or altered keys leave a page whose layout is sound, so they are
    // looked for here, once per reading from the file: the keys (separators,
    // or live entries of a leaf) must ascend and lie within the separator that
    // led here and the one after it. The first separator of a page bounds
    // nothing below: smaller keys descend through it too.
    PagePin pin(p);
    PagePin parentPin;
    std::string_view low, high;
    bool haveLow = false, haveHigh = false;
    if (parent) {
        CachedPage* up = store_.load(parent->page);
        if (!up) return *parentRead = false;
        parentPin = PagePin(up);
        const uint8_t* area = up->area();
        const uint32_t at = parent->offset, used = up->used();
        if (up->kind() == kInteriorPage && at < used && getU32(area + at + 8) == p->number) {
            if (at > 0) {
                low = separatorKeyAt(area, at);
                haveLow = true;
            }
            const uint32_t after = at + getU16(area + at);
            if (after < used) {
                high = separatorKeyAt(area, after);
                haveHigh = true;
            }
        }
    }
    const uint8_t* area = p->area();
    const uint32_t used = p->used();
    const bool interior = p->kind() == kInteriorPage;
    const bool rowIdKeys = !interior && shape_.leafKind != kCatalogLeafPage && shape_.keyColumns.empty();
    Bytes built[2];  // this key and the one before, built in turn
    int slot = 0;
    auto keyAt = [&](uint32_t at, std::string_view& key) {
        if (interior) {
            key = separatorKeyAt(area, at);
        } else if (rowIdKeys) {
            key = std::string_view(reinterpret_cast<const char*>(area) + at + kEntryPrefix, 4);
        } else {
            Bytes& k = built[slot];
            slot ^= 1;
            if (!leafKey(area + at, getU16(area + at), k)) return false;
            key = k;
        }
        return true;
    };
    // Keys in order need only the first and the last compared with the bounds.
    uint32_t firstAt = used, lastAt = used;
    if (interior || rowIdKeys || !integerKeysAscend(p, &firstAt, &lastAt)) {
        firstAt = lastAt = used;
        std::string_view key, previous;
        for (uint32_t at = 0; at < used; at += getU16(area + at)) {
            if (!interior && area[at + 2] != kLive) continue;
            if (!keyAt(at, key)) return false;
            if (firstAt < used && keyLess(key, previous)) return false;
            if (firstAt == used) firstAt = at;
            lastAt = at;
            previous = key;
        }
    }
    std::string_view key;
    if (firstAt < used && haveLow && (!keyAt(firstAt, key) || keyLess(key, low))) return false;
    if (lastAt < used && haveHigh && (!keyAt(lastAt, key) || keyLess(high, key))) return false;
    p->orderChecked = true;
    store_.noteInOrder(p->number);
    return true;
}

bool BTreeCursor::integerKeysAscend(const CachedPage* p, uint32_t* firstAt, uint32_t* lastAt) const {
    // The usual primary key, one integer column: its keys order as the signed
    // values do, so they are compared as numbers rather than built. Any other
    // field (another type, none, one that does not decode) leaves the page to
    // the general comparison.
    if (shape_.keyColumns.size() != 1 || shape_.leafKind == kCatalogLeafPage) return false;
    const uint8_t column = shape_.keyColumns[0];
    const uint8_t* area = p->area();
    const uint32_t used = p->used();
    uint8_t firstType = 0;
    int32_t previous = 0;
    for (uint32_t at = 0; at < used; at += getU16(area + at)) {
        if (area[at + 2] != kLive) continue;
        uint8_t type;
        const uint8_t* value;
        if (!findField(area + at, getU16(area + at), column, &type, &value)) return false;
        if (type != kTypeInteger && type != kTypeSmallInt) return false;
        if (firstType && type != firstType) return false;
        const int32_t v = type == kTypeInteger ? int32_t(getU32(value)) : int16_t(getU16(value));
        if (firstType && v < previous) return false;
        if (!firstType) *firstAt = at;
        firstType = type;
        previous = v;
        *lastAt = at;
    }
    return true;
}

CachedPage* BTreeCursor::page(uint32_t number, bool leaf, const Position* parent) {
    CachedPage* p = pageAny(number, parent);
    if (p && leaf && p->kind() != shape_.leafKind) {
        failed_ = true;
        return nullptr;
    }
    return p;
}

CachedPage* BTreeCursor::leaf() {
    const uint32_t number = path_.back().page;
    if (leafPin_ && leafPin_->number == number) return leafPin_.get();
    CachedPage* p = page(number, true, parentOf(path_, path_.size() - 1));
    leafPin_ = PagePin(p);
    return p;
}

bool BTreeCursor::leafKey(const uint8_t* e, uint32_t length, Bytes& key) const {
    if (shape_.leafKind == kCatalogLeafPage) {
        key = catalogKey(std::string_view(reinterpret_cast<const char*>(e) + kCatalogEntryHeader,
                                          length - kCatalogEntryHeader));
        return true;
    }
    return recordKey(e, length, shape_.keyColumns, key);
}

bool BTreeCursor::separatorKey(CachedPage* p, Bytes& key) {
    // The key of a page's first entry, whatever its kind.
    if (p->used() == 0) return false;
    const uint8_t* e = p->area();
    uint32_t length = getU16(e);
    if (p->kind() == kInteriorPage) {
        key.assign(reinterpret_cast<const char*>(e) + kInteriorEntryHeader, length - kInteriorEntryHeader);
        return true;
    }
    return leafKey(e, length, key);
}

bool BTreeCursor::descendLeftmost(uint32_t number) {
    for (;;) {
        if (path_.size() > kMaxDepth) return fail();
        CachedPage* p = pageAny(number, path_.empty() ? nullptr : &path_.back());
        if (!p) return fail();
        path_.push_back({number, 0});
        if (p->kind() != kInteriorPage) {
            if (p->kind() != shape_.leafKind) return fail();
            return true;
        }
        if (p->used() == 0) return fail();
        number = getU32(p->area() + 8);
    }
}

bool BTreeCursor::rebaseOnRoot(std::vector<Position>& path) {
    // The root split under us: new roots lead to the old one through their first entries.
    std::vector<Position> above;
    uint32_t number = root_.get();
    while (number != path.front().page) {
        if (above.size() > kMaxDepth) return fail();
        CachedPage* p = pageAny(number, above.empty() ? nullptr : &above.back());
        if (!p || p->kind() != kInteriorPage || p->used() == 0) return fail();
        above.push_back({number, 0});
        number = getU32(p->area() + 8);
    }
    path.insert(path.begin(), above.begin(), above.end());
    return true;
}

bool BTreeCursor::settle() {
    // From the current leaf position, find the next live entry in key order.
    for (;;) {
        CachedPage* p = leaf();
        if (!p) return fail();
        Position& at = path_.back();
        const uint8_t* area = p->area();
        while (at.offset < p->used()) {
            if (area[at.offset + 2] == kLive) {
                state_ = State::OnEntry;
                return true;
            }
            at.offset += entryLength(p, at.offset);
        }
        // Past the leaf: climb until a parent has a following child.
        size_t level = path_.size() - 1;
        for (;;) {
            if (level == 0) {
                if (root_.get() != path_.front().page) {
                    size_t before = path_.size();
                    if (!rebaseOnRoot(path_)) return false;
                    level = path_.size() - before;
                    continue;
                }
                path_.clear();
                leafPin_.release();
                state_ = State::AtEnd;
                return false;
            }
            --level;
            Position& up = path_[level];
            CachedPage* parent = pageAny(up.page, parentOf(path_, level));
            if (!parent) return fail();
            up.offset += entryLength(parent, up.offset);
            if (up.offset < parent->used()) {
                uint32_t child = getU32(parent->area() + up.offset + 8);
                path_.resize(level + 1);
                if (!descendLeftmost(child)) return false;
                break;
            }
        }
    }
}

bool BTreeCursor::next() {
    if (failed_) return false;
    switch (state_) {
    case State::AtEnd: return false;
    case State::BeforeFirst:
        path_.clear();
        if (!descendLeftmost(root_.get())) return false;
        return settle();
    case State::OnEntry: {
        CachedPage* p = leaf();
        if (!p) return fail();
        path_.back().offset += entryLength(p, path_.back().offset);
        return settle();
    }
    case State::AtLeafEnd: return settle();
    }
    return false;
}

bool BTreeCursor::seek(const Bytes& key, bool* equal) {
    if (equal) *equal = false;
    if (failed_) return false;
    path_.clear();
    uint32_t number = root_.get();
    const std::string_view wanted(key);
    // Row-id keys are compared where they lie in the page; other keys are built.
    const bool rowIdKeys = shape_.leafKind != kCatalogLeafPage && shape_.keyColumns.empty();
    // A key of one integer is read straight from each probed record instead
    // of being built through the record's fields.
    const bool wantedInteger = isIntegerKey(wanted);
    char integerKey[kIntegerKeyBytes];
    Bytes k;
    std::string_view found;
    for (;;) {
        if (path_.size() > kMaxDepth) return fail();
        CachedPage* p = pageAny(number, path_.empty() ? nullptr : &path_.back());
        if (!p) return fail();
        const uint8_t* area = p->area();
        const char* chars = reinterpret_cast<const char*>(area);
        uint32_t used = p->used();
        if (p->kind() == kInteriorPage) {
            if (used == 0) return fail();
            // The child is the one under the last separator below the key (or
            // the first). When the separators after the first all have one
            // length, as fixed-width keys give, they are searched by halves.
            uint32_t chosen = 0;
            const uint32_t first = getU16(area);
            const uint32_t width = first < used ? getU16(area + first) : 0;
            if (width > kInteriorEntryHeader && (used - first) % width == 0 && getU16(area + used - width) == width) {
                uint32_t lo = 0, hi = (used - first) / width;  // separators [lo, hi) after the first
                while (lo < hi) {
                    const uint32_t mid = (lo + hi) / 2;
                    if (keyLess(chars + first + mid * width + kInteriorEntryHeader, width - kInteriorEntryHeader, wanted)) lo = mid + 1;
                    else hi = mid;
                }
                if (lo > 0) chosen = first + (lo - 1) * width;
            } else {
                for (uint32_t at = 0; at < used; at += getU16(area + at)) {
                    uint32_t length = getU16(area + at);
                    if (keyLess(chars + at + kInteriorEntryHeader, length - kInteriorEntryHeader, wanted)) chosen = at;
                    else break;
                }
            }
            path_.push_back({number, chosen});
            number = getU32(area + chosen + 8);
            continue;
        }
        if (p->kind() != shape_.leafKind) return fail();
        leafPin_ = PagePin(p);
        // The live entries of a leaf are in key order (deleted ones may lie
        // anywhere), so the first live entry not below the key is found by
        // halves over their offsets: a few keys built instead of one per entry.
        indexLiveEntries(p);
        const uint16_t* live = p->liveEntries.data();
        const uint32_t count = uint32_t(p->liveEntries.size());
        auto keyAt = [&](uint32_t at) {
            const uint32_t length = getU16(area + at);
            if (rowIdKeys) {
                if (length < kRecordHeader) return false;
                found = std::string_view(chars + at + kEntryPrefix, 4);
            } else if (wantedInteger && integerKeyAt(area + at, length, integerKey)) {
                found = std::string_view(integerKey, sizeof integerKey);
            } else {
                if (!leafKey(area + at, length, k)) return false;
                found = k;
            }
            return true;
        };
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            if (!keyAt(live[mid])) return fail();
            if (keyLess(found.data(), found.size(), wanted)) lo = mid + 1;
            else hi = mid;
        }
        const uint32_t at = lo < count ? live[lo] : used;
        if (lo < count && equal && !keyAt(at)) return fail();
        path_.push_back({number, at});
        state_ = at < used ? State::OnEntry : State::AtLeafEnd;
        if (equal) {
            if (state_ == State::OnEntry) {
                *equal = found == wanted;
            } else {
                // An equal key may open the next leaf (its separator equals the key).
                std::vector<Position> saved = path_;
                State savedState = state_;
                Bytes probeKey;
                if (settle() && currentKey(probeKey)) *equal = probeKey == key;
                if (failed_) return false;
                path_ = saved;
                state_ = savedState;
            }
        }
        return true;
    }
}

const uint8_t* BTreeCursor::entry(uint32_t* length) {
    if (state_ != State::OnEntry) return nullptr;
    CachedPage* p = leaf();
    if (!p) return nullptr;
    const uint8_t* e = p->area() + path_.back().offset;
    *length = getU16(e);
    return e;
}

bool BTreeCursor::currentKey(Bytes& key) {
    uint32_t length;
    const uint8_t* e = entry(&length);
    return e && leafKey(e, length, key);
}

bool BTreeCursor::keyStartsWith(const Bytes& prefix) {
    if (isIntegerKey(prefix) && state_ == State::OnEntry) {
        // The whole key is one integer: it starts with the prefix when it is the prefix.
        uint32_t length;
        char key[kIntegerKeyBytes];
        const uint8_t* e = entry(&length);
        if (e && integerKeyAt(e, length, key)) return std::string_view(key, sizeof key) == std::string_view(prefix);
    }
    Bytes key;
    return currentKey(key) && key.compare(0, prefix.size(), prefix) == 0 && key.size() >= prefix.size();
}

bool BTreeCursor::isIntegerKey(std::string_view key) const {
    return shape_.leafKind != kCatalogLeafPage && shape_.keyColumns.size() == 1 && key.size() == kIntegerKeyBytes &&
           key[0] == '\1';
}

bool BTreeCursor::integerKeyAt(const uint8_t* e, uint32_t length, char* key) const {
    // The key part of a stored 32-bit integer: a present marker, then its
    // big-endian bytes with the sign bit flipped, as the built key has them.
    // Any other field leaves the key to be built.
    uint8_t type;
    const uint8_t* value;
    if (!findField(e, length, shape_.keyColumns[0], &type, &value) || type != kTypeInteger) return false;
    key[0] = '\1';
    key[1] = char(value[0] ^ 0x80);
    std::memcpy(key + 2, value + 1, 3);
    return true;
}

bool BTreeCursor::insertEntry(std::vector<Position>& path, const Bytes& e) {
    const uint32_t L = static_cast<uint32_t>(e.size());
    if (L > kEntryArea) return false;
    if (path.size() > kMaxDepth) return fail();
    const uint32_t number = path.back().page;
    const uint32_t P = path.back().offset;
    // Pages held across a load or an allocation are pinned, or the cache
    // could give them up under us.
    CachedPage* old = pageAny(number, parentOf(path, path.size() - 1));
    if (!old || !store_.markChanged(old)) return false;
    PagePin oldPin(old);
    const uint32_t U = old->used();
    if (P > U) return fail();
    const uint32_t T = U - P;
    uint8_t* area = old->area();
    auto stampIfLeaf = [&](uint8_t* at) { store_.stamp(at, kLive); };

    if (U + L <= kEntryArea) {
        std::memmove(area + P + L, area + P, T);
        std::memcpy(area + P, e.data(), L);
        stampIfLeaf(area + P);
        old->setUsed(U + L);
        if (old->indexed) {
            // The new entry joins the index; the entries behind it moved up by L.
            auto& live = old->liveEntries;
            auto at = std::lower_bound(live.begin(), live.end(), uint16_t(P));
            for (auto i = at; i != live.end(); ++i) *i = uint16_t(*i + L);
            live.insert(at, uint16_t(P));
        }
        return true;
    }
    old->entriesChanged();

    if (old->kind() != kInteriorPage && P < U && path.size() > 1) {
        switch (spreadOverSiblings(path, e)) {
        case Spread::Done: return true;
        case Spread::Failed: return false;
        case Spread::NotDone: break;
        }
    }
    // Split at the insertion point; first the page needs a parent.
    if (path.size() == 1) {
        CachedPage* top = store_.allocate(kInteriorPage);
        if (!top) return false;
        const uint32_t topNumber = top->number;
        Bytes first = makeSeparator({}, 0, number);
        std::memcpy(top->area(), first.data(), first.size());
        top->setUsed(static_cast<uint32_t>(first.size()));
        if (!root_.set(topNumber)) return false;  // may load (and give up) pages
        path.insert(path.begin(), Position{topNumber, 0});
    }
    const uint32_t kind = old->kind();
    auto countEntries = [](const uint8_t* from, uint32_t bytes) {
        uint32_t n = 0;
        for (uint32_t at = 0; at < bytes; at += getU16(from + at)) ++n;
        return n;
    };
    std::vector<Position> parentPath(path.begin(), path.end() - 1);
    CachedPage* parent = pageAny(parentPath.back().page, parentOf(parentPath, parentPath.size() - 1));
    if (!parent) return false;
    std::vector<Position> sepPath = parentPath;
    sepPath.back().offset += entryLength(parent, parentPath.back().offset);
    Bytes key;
    const Bytes tail(reinterpret_cast<const char*>(area) + P, T);
    const uint32_t tailCount = countEntries(area + P, T);
    auto fillPage = [&](CachedPage* sib, const Bytes& bytes) {
        std::memcpy(sib->area(), bytes.data(), bytes.size());
        sib->setUsed(static_cast<uint32_t>(bytes.size()));
        sib->entriesChanged();
    };
    auto cutOld = [&]() {
        std::memset(area + P, 0, T);
        old->setUsed(P);
        old->entriesChanged();
    };

    if (P + L <= kEntryArea) {
        CachedPage* sib = store_.allocate(kind);
        if (!sib) return false;
        PagePin sibPin(sib);
        fillPage(sib, tail);
        cutOld();
        std::memcpy(area + P, e.data(), L);
        stampIfLeaf(area + P);
        old->setUsed(P + L);
        old->entriesChanged();
        if (!separatorKey(sib, key) || !insertEntry(sepPath, makeSeparator(key, tailCount, sib->number))) return false;
        if (!rebaseOnRoot(parentPath)) return false;
        parentPath.push_back({number, P});
        path = parentPath;
        return true;
    }
    if (L + T <= kEntryArea) {
        CachedPage* sib = store_.allocate(kind);
        if (!sib) return false;
        PagePin sibPin(sib);
        fillPage(sib, e + tail);
        store_.stamp(sib->area(), kLive);
        cutOld();
        if (!separatorKey(sib, key) || !insertEntry(sepPath, makeSeparator(key, tailCount + 1, sib->number)))
            return false;
        sepPath.push_back({sib->number, 0});
        path = sepPath;
        return true;
    }
    CachedPage* lone = store_.allocate(kind);
    PagePin lonePin(lone);
    CachedPage* rest = lone ? store_.allocate(kind) : nullptr;
    if (!rest) return false;
    PagePin restPin(rest);
    fillPage(lone, e);
    store_.stamp(lone->area(), kLive);
    fillPage(rest, tail);
    cutOld();
    if (!separatorKey(lone, key)) return false;
    Bytes first = makeSeparator(key, 1, lone->number);
    if (!insertEntry(sepPath, first)) return false;
    std::vector<Position> secondPath = sepPath;
    secondPath.back().offset += static_cast<uint32_t>(first.size());
    if (!separatorKey(rest, key) || !insertEntry(secondPath, makeSeparator(key, tailCount, rest->number)))
        return false;
    if (!rebaseOnRoot(sepPath)) return false;
    sepPath.push_back({lone->number, 0});
    path = sepPath;
    return true;
}

BTreeCursor::Spread BTreeCursor::spreadOverSiblings(std::vector<Position>& path, const Bytes& e) {
    // The group: this leaf and up to kSpreadReach siblings on each side under
    // the same parent. Its entries, with the new one in place, are dealt out
    // evenly over its pages (one more when they would be left too full), and
    // the separators of all but the first page are made anew from their first
    // keys. Entries keep their states and stamps, so a rollback works on them
    // wherever they went; the first page keeps its first entry (or gains a
    // smaller key that led to it), so its separator stays right.
    const size_t level = path.size() - 1;
    const Position up = path[level - 1];
    CachedPage* parent = pageAny(up.page, parentOf(path, level - 1));
    if (!parent) return Spread::Failed;
    PagePin parentPin(parent);
    const uint8_t* pa = parent->area();
    const uint32_t parentUsed = parent->used();
    std::vector<uint32_t> seps;
    size_t mine = 0;
    for (uint32_t at = 0; at < parentUsed; at += getU16(pa + at)) {
        if (at == up.offset) mine = seps.size();
        seps.push_back(at);
    }
    if (seps.size() < 2 || seps[mine] != up.offset) return Spread::NotDone;
    size_t first = mine > kSpreadReach ? mine - kSpreadReach : 0;
    size_t last = std::min(seps.size() - 1, mine + kSpreadReach);

    std::vector<CachedPage*> pages;
    std::vector<PagePin> pins;
    for (size_t i = first; i <= last; ++i) {
        const Position link{up.page, seps[i]};
        CachedPage* p = page(getU32(pa + seps[i] + 8), true, &link);
        if (!p) return Spread::Failed;
        pins.emplace_back(p);
        pages.push_back(p);
    }
    // A next neighbour with a quarter of a page free takes the overflow alone:
    // two pages copied instead of the whole group.
    for (size_t side : {mine + 1, mine - 1}) {
        if (side < first || side > last || pages[side - first]->used() > kEntryArea * 3 / 4) continue;
        pages = {pages[std::min(side, mine) - first], pages[std::max(side, mine) - first]};
        first = std::min(side, mine);
        last = first + 1;
        break;
    }
    // Buffers kept from one spread to the next: no allocation per spread.
    static thread_local Bytes all;
    static thread_local std::vector<uint32_t> starts;  // entry offsets in the group, then its end
    all.clear();
    starts.clear();
    uint32_t newAt = 0;
    for (size_t i = first; i <= last; ++i) {
        const CachedPage* p = pages[i - first];
        const char* bytes = reinterpret_cast<const char*>(p->area());
        if (i == mine) {
            const uint32_t P = path[level].offset;
            all.append(bytes, P);
            newAt = uint32_t(all.size());
            all += e;
            all.append(bytes + P, p->used() - P);
        } else {
            all.append(bytes, p->used());
        }
    }
    uint8_t* raw = reinterpret_cast<uint8_t*>(all.data());
    for (uint32_t at = 0; at < all.size(); at += getU16(raw + at)) {
        if (getU16(raw + at) == 0) return Spread::NotDone;
        starts.push_back(at);
    }
    starts.push_back(uint32_t(all.size()));

    // Cuts at the entry boundaries nearest to equal shares.
    const size_t w = pages.size();
    const uint64_t total = all.size();
    std::vector<size_t> cuts;  // indexes into starts; the first is 0, the last the end
    auto deal = [&](size_t m) {
        cuts.assign(1, 0);
        for (size_t k = 1; k < m; ++k) {
            const uint64_t target = total * k / m;
            size_t b = size_t(std::upper_bound(starts.begin(), starts.end(), uint32_t(target)) - starts.begin());
            if (b > 0 && target - starts[b - 1] < starts[b < starts.size() ? b : b - 1] - target) --b;
            b = std::max(b, cuts.back() + 1);
            if (b >= starts.size() - 1) return false;
            cuts.push_back(b);
        }
        cuts.push_back(starts.size() - 1);
        for (size_t k = 0; k + 1 < cuts.size(); ++k)
            if (starts[cuts[k + 1]] - starts[cuts[k]] > kEntryArea) return false;
        return true;
    };
    const bool same = total + w * kSpreadReserve <= w * kEntryArea && deal(w);
    if (!same && !deal(w + 1)) return Spread::NotDone;
    const size_t m = cuts.size() - 1;

    // The parent's separators for the group, made anew; they must fit.
    Bytes rebuilt(reinterpret_cast<const char*>(pa), seps[first] + getU16(pa + seps[first]));
    std::vector<uint32_t> sepAt(m, seps[first]);
    Bytes key;
    for (size_t k = 1; k < m; ++k) {
        const uint32_t from = starts[cuts[k]];
        if (!leafKey(raw + from, getU16(raw + from), key)) return Spread::Failed;
        sepAt[k] = uint32_t(rebuilt.size());
        rebuilt += makeSeparator(key, uint32_t(cuts[k + 1] - cuts[k]), k < w ? pages[k]->number : 0);
    }
    const uint32_t after = seps[last] + getU16(pa + seps[last]);
    rebuilt.append(reinterpret_cast<const char*>(pa) + after, parentUsed - after);
    if (rebuilt.size() > kEntryArea) return Spread::NotDone;

    if (!store_.markChanged(parent)) return Spread::Failed;
    for (CachedPage* p : pages)
        if (!store_.markChanged(p)) return Spread::Failed;
    if (m > w) {
        CachedPage* added = store_.allocate(pages.front()->kind());
        if (!added) return Spread::Failed;
        pins.emplace_back(added);
        pages.push_back(added);
        putU32(reinterpret_cast<uint8_t*>(rebuilt.data()) + sepAt[m - 1] + 8, added->number);
    }
    store_.stamp(raw + newAt, kLive);
    for (size_t k = 0; k < m; ++k) {
        const uint32_t from = starts[cuts[k]], bytes = starts[cuts[k + 1]] - from;
        uint8_t* area = pages[k]->area();
        std::memcpy(area, raw + from, bytes);
        std::memset(area + bytes, 0, kEntryArea - bytes);
        pages[k]->setUsed(bytes);
        pages[k]->entriesChanged();
    }
    uint8_t* parentArea = parent->area();
    for (size_t k = 1; k < m; ++k) store_.stamp(reinterpret_cast<uint8_t*>(rebuilt.data()) + sepAt[k], kLive);
    std::memcpy(parentArea, rebuilt.data(), rebuilt.size());
    std::memset(parentArea + rebuilt.size(), 0, kEntryArea - rebuilt.size());
    parent->setUsed(uint32_t(rebuilt.size()));

    // The cursor follows the new entry.
    size_t k = 0;
    while (starts[cuts[k + 1]] <= newAt) ++k;
    path[level - 1].offset = sepAt[k];
    path[level] = {pages[k]->number, newAt - starts[cuts[k]]};
    return Spread::Done;
}

void BTreeCursor::indexLiveEntries(CachedPage* p) {
    if (p->indexed) return;
    const uint8_t* area = p->area();
    p->liveEntries.clear();
    for (uint32_t at = 0, used = p->used(); at < used; at += getU16(area + at))
        if (area[at + 2] == kLive) p->liveEntries.push_back(uint16_t(at));
    p->indexed = true;
}

bool BTreeCursor::keepDeletedEntriesInOrder(const Bytes& entryBytes) {
    // A search stops at the first live entry not below the key, which puts the
    // new entry behind any deleted entries just before that one. When one of
    // them sorts after the new key and a rollback revives it, the page (and a
    // split of it) would hold keys out of order, and a search by key would
    // miss it. So the new entry goes before the first of them not below its key.
    CachedPage* p = leaf();
    if (!p) return fail();
    const uint32_t at = path_.back().offset;
    indexLiveEntries(p);
    const auto& live = p->liveEntries;
    auto next = std::lower_bound(live.begin(), live.end(), uint16_t(at));
    const uint8_t* area = p->area();
    const uint32_t gap = next == live.begin() ? 0 : *(next - 1) + getU16(area + *(next - 1));
    if (gap >= at) return true;
    Bytes key, other;
    if (!leafKey(reinterpret_cast<const uint8_t*>(entryBytes.data()), uint32_t(entryBytes.size()), key)) return false;
    for (uint32_t from = gap; from < at; from += getU16(area + from)) {
        if (!leafKey(area + from, getU16(area + from), other)) return false;
        if (!keyLess(other, key)) {
            path_.back().offset = from;
            break;
        }
    }
    return true;
}

bool BTreeCursor::insert(const Bytes& entryBytes) {
    if (failed_ || path_.empty()) return false;
    if (!keepDeletedEntriesInOrder(entryBytes)) return false;
    if (!insertEntry(path_, entryBytes)) return false;
    state_ = State::OnEntry;
    return true;
}

BTreeCursor::InsertResult BTreeCursor::insertByKey(const Bytes& entryBytes, bool unique) {
    Bytes key;
    if (!leafKey(reinterpret_cast<const uint8_t*>(entryBytes.data()), static_cast<uint32_t>(entryBytes.size()), key))
        return InsertResult::Failed;
    bool equal = false;
    if (!seek(key, unique ? &equal : nullptr)) return InsertResult::Failed;
    if (unique && equal) return InsertResult::Duplicate;
    return insert(entryBytes) ? InsertResult::Ok : InsertResult::Failed;
}

bool BTreeCursor::markDeleted() {
    if (state_ != State::OnEntry) return false;
    CachedPage* p = leaf();
    if (!p || !store_.markChanged(p)) return false;
    if (p->indexed) {
        auto& live = p->liveEntries;
        auto at = std::lower_bound(live.begin(), live.end(), uint16_t(path_.back().offset));
        if (at != live.end() && *at == path_.back().offset) live.erase(at);
    }
    uint8_t* e = p->area() + path_.back().offset;
    if (e[2] == kLive && getU24(e + 3) == store_.stampOfTransaction()) {
        // Made in this very transaction: it must stay deleted even if the
        // transaction is rolled back (which revives entries deleted under the
        // current stamp), so it is marked as a deletion no rollback touches.
        e[2] = kDeleted;
        e[3] = e[4] = e[5] = 0;
        return true;
    }
    store_.stamp(e, kDeleted);
    return true;
}

bool BTreeCursor::rewriteWord(uint32_t offset, uint32_t value) {
    if (state_ != State::OnEntry) return false;
    CachedPage* p = leaf();
    if (!p || !store_.markChanged(p)) return false;
    uint8_t* e = p->area() + path_.back().offset;
    if (offset + 4 > getU16(e)) return false;
    putU32(e + offset, value);
    return true;
}

bool BTreeCursor::replace(const Bytes& newEntry, bool unique, bool* duplicate) {
    if (duplicate) *duplicate = false;
    Bytes oldKey, newKey;
    if (!currentKey(oldKey)) return false;
    if (!leafKey(reinterpret_cast<const uint8_t*>(newEntry.data()), static_cast<uint32_t>(newEntry.size()), newKey))
        return false;
    if (newEntry.size() > kEntryArea) return false;
    if (oldKey != newKey && unique) {
        // A moved key must not land on a live one, nor on one moved earlier by this cursor.
        bool equal = false;
        BTreeCursor probe(store_, root_, shape_);
        if (deferredKeys_.count(newKey) || (probe.seek(newKey, &equal) && equal)) {
            if (duplicate) *duplicate = true;
            return false;
        }
    }
    if (!markDeleted()) return false;
    if (oldKey == newKey) return insert(newEntry);
    if (unique) deferredKeys_.insert(newKey);
    return deferred_.append(newEntry);
}

bool BTreeCursor::close() {
    deferredKeys_.clear();
    bool ok = deferred_.replay([this](const Bytes& record) {
        return insertByKey(record, false) == InsertResult::Ok;
    });
    path_.clear();
    leafPin_.release();
    state_ = State::AtEnd;
    return ok;
}

}  // namespace rt::db
