// The name dictionary: 256 buckets keyed by name equality, remembering insertion
// order. The class registry keeps the built-in and plug-in classes in one; the
// plug-in view of the entry-point table can use another.
//
// The hash folds only "a".."z" while lookups compare with full name equality, so
// two names that are equal only through the wider upper-casing table (accented
// letters) land in different buckets and do not find each other; lookups by the
// spelling a class was registered under, in any ASCII case, always succeed.
#pragma once

#include <cstdint>
#include <string_view>

#include "object/string_value.h"

namespace rt {

struct DictionaryEntry {
    DictionaryEntry* nextInBucket;
    DictionaryEntry* nextInOrder;
    uint32_t hash;
    StringValue* key;
    void* value;
};

class NameDictionary {
public:
    static constexpr int kBucketCount = 256;

    // Start at 0; per byte, read as signed 8-bit with a..z made upper case:
    // hash = byte XOR (hash << 2), in 32 bits.
    static uint32_t hashOf(std::string_view key);
    static int bucketOf(std::string_view key) { return static_cast<int>(hashOf(key) & 0xFF); }

    NameDictionary() = default;
    NameDictionary(const NameDictionary&) = delete;
    NameDictionary& operator=(const NameDictionary&) = delete;
    ~NameDictionary();

    // Null when absent.
    void* find(std::string_view key) const;
    const DictionaryEntry* findEntry(std::string_view key) const;
    // A present key gets the new value; a new one goes to the front of its bucket
    // and to the end of the insertion order.
    void insert(std::string_view key, void* value);

    const DictionaryEntry* firstInOrder() const { return first_; }
    const DictionaryEntry* lastInOrder() const { return last_; }
    const DictionaryEntry* bucketHead(int bucket) const { return buckets_[bucket & 0xFF]; }
    int size() const { return count_; }

private:
    DictionaryEntry* buckets_[kBucketCount] = {};
    DictionaryEntry* first_ = nullptr;
    DictionaryEntry* last_ = nullptr;
    int count_ = 0;
};

}  // namespace rt
