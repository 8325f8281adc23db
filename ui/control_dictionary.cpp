/*
 * Name-keyed map of a window's controls. Entries sit in 256 hash chains for lookup and in one
 * insertion-order list for indexed access. Each stored control is locked while it stays in the
 * dictionary and unlocked when it is replaced or cleared.
 */
#include "ui/control_dictionary.h"

#include "object/string_value.h"

namespace rt {

ControlDictionary::~ControlDictionary() { clear(); }

// FNV-1a over each byte passed through kNameUpperTable, so keys that the table maps alike hash
// alike.
uint32_t ControlDictionary::hashOf(std::string_view key) {
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= kNameUpperTable[c];
        h *= 16777619u;
    }
    return h;
}

void ControlDictionary::insert(std::string_view key, ObjectInstance* control) {
    uint32_t h = hashOf(key);
    for (Entry* e = buckets_[h & 0xFF]; e; e = e->nextInBucket)
        if (e->hash == h && nameEqual(e->key, key)) {
            // The new control is locked before the old one is unlocked, so replacing a control
            // with itself never drops its last lock. A replaced entry keeps its position in the
            // order list.
            lockObject(control);
            unlockObject(e->control);
            e->control = control;
            return;
        }
    lockObject(control);
    // New entries go at the front of their chain and at the end of the order list.
    auto* e = new Entry{buckets_[h & 0xFF], nullptr, h, std::string(key), control};
    buckets_[h & 0xFF] = e;
    if (tail_) tail_->nextInOrder = e; else head_ = e;
    tail_ = e;
    ++count_;
}

ObjectInstance* ControlDictionary::find(std::string_view key) const {
    uint32_t h = hashOf(key);
    for (Entry* e = buckets_[h & 0xFF]; e; e = e->nextInBucket)
        if (e->hash == h && nameEqual(e->key, key)) return e->control;
    return nullptr;
}

// Walks the order list, so the cost grows with the position; negative or past-the-end positions
// give null.
ObjectInstance* ControlDictionary::at(int32_t position) const {
    if (position < 0) return nullptr;
    for (Entry* e = head_; e; e = e->nextInOrder)
        if (position-- == 0) return e->control;
    return nullptr;
}

void ControlDictionary::clear() {
    // The dictionary is emptied before any entry is unlocked, so code run by an unlock sees an
    // empty dictionary.
    Entry* e = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    for (auto& b : buckets_) b = nullptr;
    while (e) {
        Entry* next = e->nextInOrder;
        ObjectInstance* c = e->control;
        delete e;
        unlockObject(c);
        e = next;
    }
}

std::string controlArrayKey(std::string_view name, int32_t index) {
    std::string key(name);
    // With an index, the key becomes "name$index", for example ("Box", 3) gives "Box$3"; kNoIndex
    // keeps the bare name.
    if (index != kNoIndex) key += "$" + std::to_string(index);
    return key;
}

}  // namespace rt
