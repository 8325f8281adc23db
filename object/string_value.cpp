// String values: creation, references, views and the internal operations the
// rest of the runtime builds on. Operations that would return a whole input
// return the same record with one more reference instead of copying.
#include "object/string_value.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "object/memory.h"
#include "object/reference_count.h"

namespace rt {
namespace {
const char kEmptyC[1] = {0};
const uint8_t kEmptyPascal[2] = {0, 0};

// A shared record that needs a private copy before it is changed in place.
StringValue* strDuplicate(const StringValue* s) { return strMake(s->buffer + 1, s->length); }
}  // namespace

StringValue* strMake(const void* bytes, int n) {
    if (n <= 0) return nullptr;
    void* record;
    void* buffer;
    memAllocateTwo(sizeof(StringValue), &record, n + 2, &buffer);
    auto* s = static_cast<StringValue*>(record);
    s->refCount = 1;
    s->length = n;
    s->capacity = n + 2;
    s->buffer = static_cast<uint8_t*>(buffer);
    s->buffer[0] = static_cast<uint8_t>(n > 255 ? 255 : n);
    if (bytes) std::memcpy(s->buffer + 1, bytes, static_cast<size_t>(n));
    s->buffer[n + 1] = 0;
    return s;
}

StringValue* strFromC(const char* s) { return s ? strMake(s, static_cast<int>(std::strlen(s))) : nullptr; }
StringValue* strFromPascal(const uint8_t* p) { return p ? strMake(p + 1, p[0]) : nullptr; }
StringValue* strFromView(std::string_view v) { return strMake(v.data(), static_cast<int>(v.size())); }

// Counts change by interlocked operations once a Thread has started: its Run
// handler may copy and drop the same strings as the main thread.
void strLock(StringValue* s) {
    if (s) countUp(&s->refCount);
}

void strUnlock(StringValue* s) {
    if (!s) return;
    if (countDown(&s->refCount)) {
        memFreeTwo(s->buffer, s->capacity, s, sizeof(StringValue));
    }
}

void strAssign(StringValue** slot, StringValue* value) {
    if (*slot == value) return;
    strLock(value);
    strUnlock(*slot);
    *slot = value;
}

const char* strCView(const StringValue* s) { return s ? reinterpret_cast<const char*>(s->buffer + 1) : kEmptyC; }
const uint8_t* strPascalView(const StringValue* s) { return s ? s->buffer : kEmptyPascal; }

StringValue* strLeft(StringValue* s, int n) {
    int len = strLength(s);
    if (n >= len) { strLock(s); return s; }
    if (n <= 0) return nullptr;
    return strMake(s->buffer + 1, n);
}

StringValue* strRight(StringValue* s, int n) {
    int len = strLength(s);
    if (n >= len) { strLock(s); return s; }
    if (n <= 0) return nullptr;
    return strMake(s->buffer + 1 + (len - n), n);
}

StringValue* strFrom(StringValue* s, int i) {
    int len = strLength(s);
    if (i >= len) return nullptr;
    if (i <= 0) { strLock(s); return s; }
    return strMake(s->buffer + 1 + i, len - i);
}

StringValue* strPart(StringValue* s, int i, int n) {
    int len = strLength(s);
    if (i >= len || n <= 0) return nullptr;
    if (i < 0) i = 0;  // a negative position would read before the text
    if (i == 0 && n >= len) { strLock(s); return s; }
    int take = n < len - i ? n : len - i;
    return strMake(s->buffer + 1 + i, take);
}

StringValue* strConcat(StringValue* a, StringValue* b) {
    int la = strLength(a), lb = strLength(b);
    if (lb == 0) { strLock(a); return a; }
    if (la == 0) { strLock(b); return b; }
    StringValue* r = strMake(nullptr, la + lb);
    std::memcpy(r->buffer + 1, a->buffer + 1, static_cast<size_t>(la));
    std::memcpy(r->buffer + 1 + la, b->buffer + 1, static_cast<size_t>(lb));
    return r;
}

StringValue* strAppendByte(StringValue* s, uint8_t c) {
    int len = strLength(s);
    StringValue* r = strMake(nullptr, len + 1);
    if (len) std::memcpy(r->buffer + 1, s->buffer + 1, static_cast<size_t>(len));
    r->buffer[len + 1] = c;
    return r;
}

uint8_t* strWritableByte(StringValue** slot, int i) {
    static uint8_t nilByte;
    StringValue* s = *slot;
    if (!s) {
        nilByte = 0;
        return &nilByte;
    }
    if (s->refCount != 1) {
        StringValue* copy = strDuplicate(s);
        strUnlock(s);
        *slot = s = copy;
    }
    return s->buffer + 1 + i;
}

StringValue* strDecimal(int32_t n) {
    char text[16];
    int len = std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
    return strMake(text, len);
}

// Upper-casing table for name equality: ASCII letters and the Mac Roman accented
// letters map to their capitals; everything else maps to itself. Built at
// compile time: registries compare names from static initialisers.
static constexpr std::array<uint8_t, 256> makeNameUpperTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
    constexpr uint8_t pairs[][2] = {
        {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82},
        {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB},
        {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD},
        {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3}, {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE},
        {0xD8, 0xD9}, {0xF5, 0x49},
    };
    for (auto& p : pairs) t[p[0]] = p[1];
    return t;
}
constexpr std::array<uint8_t, 256> kNameUpperTable = makeNameUpperTable();

int nameCompare(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        uint8_t x = kNameUpperTable[static_cast<uint8_t>(a[i])];
        uint8_t y = kNameUpperTable[static_cast<uint8_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace rt
