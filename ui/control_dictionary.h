// The controls of a window built from a description, by control-array key
// ("Name", or "Name$3" for member 3 of an array). A 256-bucket hash table that
// also keeps insertion order, which is the order of every walk over the
// controls. Keys compare as names do (without regard to case). The dictionary
// holds one reference on each control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "object/object.h"

namespace rt {

class ControlDictionary {
public:
    ControlDictionary() = default;
    ~ControlDictionary();
    ControlDictionary(const ControlDictionary&) = delete;
    ControlDictionary& operator=(const ControlDictionary&) = delete;

    // Inserting an existing key replaces its control (in place in the order).
    void insert(std::string_view key, ObjectInstance* control);
    ObjectInstance* find(std::string_view key) const;  // borrowed, or nil
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    ObjectInstance* at(int32_t position) const;        // in insertion order; nil past the end
    int32_t count() const { return count_; }
    // Releases every control.
    void clear();

    struct Entry {
        Entry* nextInBucket;
        Entry* nextInOrder;
        uint32_t hash;
        std::string key;
        ObjectInstance* control;
    };
    Entry* first() const { return head_; }

    static uint32_t hashOf(std::string_view key);

private:
    Entry* buckets_[256] = {};
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
    int32_t count_ = 0;
};

// The control-array key of a control: its name, or name + "$" + index when
// index is not the no-index marker.
constexpr int32_t kNoIndex = int32_t(0x80000000u);
std::string controlArrayKey(std::string_view name, int32_t index);

}  // namespace rt
