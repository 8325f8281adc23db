// See value_preview.h.
#include "loader/value_preview.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "object/class_record.h"
#include "object/object.h"
#include "object/string_value.h"

namespace rt {
namespace {


// A quoted preview of n bytes, cut to the limit; control characters escaped.
void appendQuoted(char* out, size_t size, size_t* used, const uint8_t* bytes, size_t n, bool cut) {
    // A byte can grow to four characters (a control byte becomes \x and two hex digits), so
    // appendText may still cut the preview when out is short, and the closing quote is lost with
    // it.
    appendText(out, size, used, "\"");
    for (size_t i = 0; i < n; ++i) {
        char piece[8] = {};
        const uint8_t c = bytes[i];
        if (c == '"' || c == '\\') std::snprintf(piece, sizeof piece, "\\%c", c);
        else if (c == '\r') std::strcpy(piece, "\\r");
        else if (c == '\n') std::strcpy(piece, "\\n");
        else if (c == '\t') std::strcpy(piece, "\\t");
        else if (c < 0x20 || c == 0x7F) std::snprintf(piece, sizeof piece, "\\x%02X", c);
        else piece[0] = static_cast<char>(c);
        appendText(out, size, used, piece);
    }
    // The ... after the quote marks a source that held more bytes than the n shown.
    appendText(out, size, used, cut ? "\"..." : "\"");
}

void appendHex(char* out, size_t size, size_t* used, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    appendText(out, size, used, text);
}

void appendStringValue(char* out, size_t size, size_t* used, uint32_t pointer) {
    // A null StringValue pointer previews as an empty string. The header is read first, and a
    // negative length or a missing buffer falls back to the hex pointer.
    if (pointer == 0) return appendText(out, size, used, "\"\"");
    StringValue s;
    uint8_t text[kPreviewTextLimit];
    if (!guardedRead(&s, reinterpret_cast<const void*>(pointer), sizeof s) || s.length < 0 || !s.buffer)
        return appendHex(out, size, used, pointer);
    const size_t n = static_cast<size_t>(s.length) < kPreviewTextLimit ? static_cast<size_t>(s.length)
                                                                        : kPreviewTextLimit;
    // At most kPreviewTextLimit bytes are read, starting at buffer + 1. A 100-character string
    // shows 40 of them and is marked cut.
    if (!guardedRead(text, s.buffer + 1, n)) return appendHex(out, size, used, pointer);
    appendQuoted(out, size, used, text, n, static_cast<size_t>(s.length) > n);
}

void appendCString(char* out, size_t size, size_t* used, uint32_t pointer) {
    if (pointer == 0) return appendText(out, size, used, "null");
    uint8_t text[kPreviewTextLimit + 1];
    size_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(pointer);
    // Byte by byte: the string may end just before memory that cannot be read.
    while (n <= kPreviewTextLimit && guardedRead(&text[n], p + n, 1) && text[n]) ++n;
    // n is 0 both for an empty string and for an unreadable first byte. This second read tells
    // them apart, so only the unreadable case falls back to hex.
    if (n == 0 && !guardedRead(text, p, 1)) return appendHex(out, size, used, pointer);
    // The loop stops at n == 41 when the first 41 bytes hold no zero; only 40 are shown, and they
    // are marked cut.
    appendQuoted(out, size, used, text, n > kPreviewTextLimit ? kPreviewTextLimit : n, n > kPreviewTextLimit);
}

// An object when its header leads to a class record with a readable name;
// anything else is a plain pointer.
void appendObjectOrPointer(char* out, size_t size, size_t* used, uint32_t pointer, ObjectIds* ids,
                           bool afterFault) {
    if (pointer == 0) return appendText(out, size, used, "nil");
    ObjectInstance header;
    ClassRecord cls;
    StringValue name;
    char nameText[64];
    // Each read is checked before the pointer it yields is followed. The class record must carry
    // kClassRecordHeader and a name of 1 to 63 characters, which leaves room in nameText for the
    // terminating zero.
    const bool isObject =
        guardedRead(&header, reinterpret_cast<const void*>(pointer), sizeof header) && header.cls &&
        guardedRead(&cls, header.cls, sizeof cls) && cls.header == kClassRecordHeader && cls.name &&
        guardedRead(&name, cls.name, sizeof name) && name.buffer && name.length > 0 &&
        name.length < static_cast<int32_t>(sizeof nameText) && guardedRead(nameText, name.buffer + 1, name.length);
    if (!isObject) return appendHex(out, size, used, pointer);
    nameText[name.length] = 0;
    appendText(out, size, used, nameText);
    const void* object = reinterpret_cast<const void*>(pointer);
    // Without a table the id is 0. After a fault only knownIdOf is used, so the table is never
    // written, and an object not seen before shows as Name@address instead of Name#id.
    const uint32_t id = !ids ? 0 : afterFault ? ids->knownIdOf(object, header.cls) : ids->idOf(object, header.cls);
    char suffix[24];
    if (id) std::snprintf(suffix, sizeof suffix, "#%u", static_cast<unsigned>(id));
    else std::snprintf(suffix, sizeof suffix, "@%08X", static_cast<unsigned>(pointer));
    appendText(out, size, used, suffix);
}

uint32_t slotOf(const void* object) {
    // Hashes the address with its low four bits dropped. Callers mask the result with kSize - 1 to
    // get the first slot of a linear probe.
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(object) >> 4) * 2654435761u);
}

}  // namespace

uint32_t ObjectIds::idOf(const void* object, const void* classRecord) {
    // Linear probing from the hashed slot, wrapping through the mask because kSize is a power of
    // two, for at most kSize probes. Ids start at 1, so 0 always means no id.
    for (uint32_t i = slotOf(object) & (kSize - 1), probes = 0; probes < kSize; i = (i + 1) & (kSize - 1), ++probes) {
        Entry& e = entries_[i];
        if (e.object == object) {
            // The same address with another class is a new object in a reused block.
            if (e.classRecord != classRecord) {
                e.classRecord = classRecord;
                e.id = ++given_;
            }
            return e.id;
        }
        // given_ counts every id handed out, including new ids for reused addresses, so the 24576
        // limit (kSize / 4 * 3) can be reached before that many slots are filled.
        if (!e.object) {
            // Kept at three quarters full so that lookups stay short.
            if (given_ >= kSize / 4 * 3) return 0;
            e = {object, classRecord, ++given_};
            return e.id;
        }
    }
    return 0;
}

uint32_t ObjectIds::knownIdOf(const void* object, const void* classRecord) const {
    for (uint32_t i = slotOf(object) & (kSize - 1), probes = 0; probes < kSize; i = (i + 1) & (kSize - 1), ++probes) {
        const Entry& e = entries_[i];
        // Follows the same probe as idOf, but a class mismatch gives 0 instead of a new id, and an
        // empty slot ends the search.
        if (e.object == object) return e.classRecord == classRecord ? e.id : 0;
        if (!e.object) return 0;
    }
    return 0;
}

void appendText(char* out, size_t size, size_t* used, const char* text) {
    while (*text && *used + 1 < size) out[(*used)++] = *text++;
    if (size) out[*used] = 0;
}

bool guardedRead(void* to, const void* from, size_t n) {
    if (n == 0) return true;
    // IsBadReadPtr checks the whole range before memcpy touches it; a null source or zero length
    // never reaches the check.
    if (!from || IsBadReadPtr(from, n)) return false;
    std::memcpy(to, from, n);
    return true;
}

void previewValue(char kind, const uint32_t* words, ObjectIds* ids, bool afterFault, char* out, size_t size,
                  size_t* used) {
    char text[48];
    switch (kind) {
        // Number kinds format into text and share the single appendText at the end. String,
        // C-string and object kinds append directly and return.
        case 'i': std::snprintf(text, sizeof text, "%d", static_cast<int>(words[0])); break;
        case 'u': std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(words[0])); break;
        case 'd': {
            // After a fault a double is printed as raw hex, high word first, with no
            // floating-point formatting.
            if (afterFault) {
                std::snprintf(text, sizeof text, "double 0x%08X%08X", static_cast<unsigned>(words[1]),
                              static_cast<unsigned>(words[0]));
                break;
            }
            double d;
            std::memcpy(&d, words, sizeof d);
            std::snprintf(text, sizeof text, "%.15g", d);
            break;
        }
        case 's': return appendStringValue(out, size, used, words[0]);
        case 'c': return appendCString(out, size, used, words[0]);
        case 'o': return appendObjectOrPointer(out, size, used, words[0], ids, afterFault);
        // Any other kind letter shows the first word in hex.
        default: std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(words[0])); break;
    }
    appendText(out, size, used, text);
}

}  // namespace rt
