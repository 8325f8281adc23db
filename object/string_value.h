// String values: reference-counted byte strings with a C view and a Pascal view.
//
// nil (a null pointer) is the empty string. A record is 16 bytes and, like its
// buffer, comes from the small-block allocator. Buffer layout: byte 0 is the
// Pascal length byte (length capped at 255), bytes 1..length the text, then a 0.
// The length field, not the terminator, is authoritative (text may hold zeros).
// The image lays out records of its own in its data segment with this exact shape.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

extern "C" {
struct StringValue {
    int32_t refCount;
    uint8_t* buffer;
    int32_t capacity;  // length + 2
    int32_t length;    // at least 1
};
static_assert(sizeof(StringValue) == 16, "the image relies on a 16-byte record");
}

namespace rt {

// ---- internal operations (positions count from 0) ----
// All returned StringValue* carry a new reference owned by the caller.
StringValue* strMake(const void* bytes, int n);  // bytes may be null: text left to fill
StringValue* strFromC(const char* s);
StringValue* strFromPascal(const uint8_t* p);
StringValue* strFromView(std::string_view v);
void strLock(StringValue* s);
void strUnlock(StringValue* s);
// Slot assignment: drops the slot's old value, references the new one.
void strAssign(StringValue** slot, StringValue* value);

inline int strLength(const StringValue* s) { return s ? s->length : 0; }
const char* strCView(const StringValue* s);
const uint8_t* strPascalView(const StringValue* s);
inline std::string_view strView(const StringValue* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s->buffer + 1), s->length) : std::string_view();
}

StringValue* strLeft(StringValue* s, int n);
StringValue* strRight(StringValue* s, int n);
StringValue* strFrom(StringValue* s, int i);
StringValue* strPart(StringValue* s, int i, int n);
StringValue* strConcat(StringValue* a, StringValue* b);
StringValue* strAppendByte(StringValue* s, uint8_t c);
// Pointer to byte i for changing in place; gives *slot a private copy first when shared.
uint8_t* strWritableByte(StringValue** slot, int i);
StringValue* strDecimal(int32_t n);

// Name equality and ordering through the fixed upper-casing table.
extern const std::array<uint8_t, 256> kNameUpperTable;
int nameCompare(std::string_view a, std::string_view b);  // -1, 0, 1
inline bool nameEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return nameCompare(a, b) == 0;
}
inline bool nameEqual(const StringValue* a, const StringValue* b) { return nameEqual(strView(a), strView(b)); }
inline bool nameEqual(const StringValue* a, const char* b) { return nameEqual(strView(a), std::string_view(b)); }

// RAII holder for internal use: owns one reference.
class Str {
public:
    Str() = default;
    // Adopts a reference the caller already owns (the result of strMake & co).
    static Str adopt(StringValue* s) { Str r; r.value_ = s; return r; }
    // Takes a new reference on a borrowed value.
    static Str borrow(StringValue* s) { strLock(s); return adopt(s); }
    explicit Str(std::string_view v) : value_(strFromView(v)) {}
    Str(const Str& o) : value_(o.value_) { strLock(value_); }
    Str(Str&& o) noexcept : value_(o.value_) { o.value_ = nullptr; }
    Str& operator=(const Str& o) { strAssign(&value_, o.value_); return *this; }
    Str& operator=(Str&& o) noexcept { if (this != &o) { strUnlock(value_); value_ = o.value_; o.value_ = nullptr; } return *this; }
    ~Str() { strUnlock(value_); }
    StringValue* get() const { return value_; }
    // Hands the reference to the caller (for results of entry points).
    StringValue* release() { StringValue* s = value_; value_ = nullptr; return s; }
    std::string_view view() const { return strView(value_); }
    const char* c_str() const { return strCView(value_); }
    int length() const { return strLength(value_); }
private:
    StringValue* value_ = nullptr;
};

}  // namespace rt
