// Short previews of the values that cross the entry-point boundary, for the
// call trace and the crash report: numbers as numbers, strings quoted and cut
// to 40 characters, objects as their class name and a stable id, other
// pointers in hex. Every read of the application's memory is guarded: a
// pointer that leads nowhere gives its hex value instead of a fault.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

constexpr size_t kPreviewTextLimit = 40;

// Numbers objects by first sight, so that one object keeps one id in a trace.
// Not locked: the call trace uses it under its own lock.
class ObjectIds {
public:
    // The object's id, given a new one when first seen (0 when the table is full).
    uint32_t idOf(const void* object, const void* classRecord);
    // The id already given, or 0; does not change the table (safe after a fault).
    uint32_t knownIdOf(const void* object, const void* classRecord) const;

private:
    static constexpr uint32_t kSize = 1u << 15;  // a power of two
    struct Entry {
        const void* object;
        const void* classRecord;
        uint32_t id;
    };
    Entry entries_[kSize] = {};
    uint32_t given_ = 0;
};

// Appends text to out, whose used length is *used, as far as it fits (out
// stays ended by a zero).
void appendText(char* out, size_t size, size_t* used, const char* text);

// Copies n bytes when all of them can be read; false otherwise.
bool guardedRead(void* to, const void* from, size_t n);

// Appends the preview of one value of the given kind (a letter of an entry
// signature, see entry_table.h) to out, whose used length is *used. words
// points at the value's stack words (two for a double). After a fault the
// ids are only looked up (objects not seen before are named by address) and
// doubles are shown as their raw words: formatting them may allocate.
void previewValue(char kind, const uint32_t* words, ObjectIds* ids, bool afterFault, char* out, size_t size,
                  size_t* used);

// The number of stack words a value of that kind takes.
inline int stackWords(char kind) { return kind == 'd' ? 2 : 1; }

}  // namespace rt
