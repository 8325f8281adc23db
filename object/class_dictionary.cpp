/*
 * Implements the name dictionary. Each entry is allocated once and chained two ways: into one of
 * 256 buckets chosen by the low 8 bits of its hash, and into an insertion-order list. The
 * destructor walks that insertion-order list to free every entry.
 */
#include "object/class_dictionary.h"

#include "object/memory.h"

namespace rt {

uint32_t NameDictionary::hashOf(std::string_view key) {
    uint32_t hash = 0;
    for (char c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The byte is sign-extended: bytes from 0x80 set the high bits.
        uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        // Example for "Ab": 'A' gives 65; 'B' gives 66 ^ (65 << 2) = 66 ^ 260 = 326, which lands
        // in bucket 326 & 0xFF = 70.
        hash = byte ^ (hash << 2);
    }
    return hash;
}

NameDictionary::~NameDictionary() {
    for (DictionaryEntry* e = first_; e;) {
        DictionaryEntry* next = e->nextInOrder;
        strUnlock(e->key);
        memFree(e, sizeof(DictionaryEntry));
        e = next;
    }
}

const DictionaryEntry* NameDictionary::findEntry(std::string_view key) const {
    uint32_t hash = hashOf(key);
    for (const DictionaryEntry* e = buckets_[hash & 0xFF]; e; e = e->nextInBucket)
        if (e->hash == hash && nameEqual(strView(e->key), key)) return e;
    return nullptr;
}

void* NameDictionary::find(std::string_view key) const {
    const DictionaryEntry* e = findEntry(key);
    return e ? e->value : nullptr;
}

void NameDictionary::insert(std::string_view key, void* value) {
    // Inserting a present key only replaces its value; its place in the order and the count stay
    // unchanged.
    if (auto* present = const_cast<DictionaryEntry*>(findEntry(key))) {
        present->value = value;
        return;
    }
    auto* e = static_cast<DictionaryEntry*>(memAllocate(sizeof(DictionaryEntry)));
    e->hash = hashOf(key);
    // The key is copied into a string value, so the caller's view need not outlive the entry.
    e->key = strFromView(key);
    e->value = value;
    e->nextInOrder = nullptr;
    DictionaryEntry*& head = buckets_[e->hash & 0xFF];
    e->nextInBucket = head;
    head = e;
    if (last_) last_->nextInOrder = e;
    else first_ = e;
    last_ = e;
    ++count_;
}

}  // namespace rt
