/*
 * Encodes rows into leaf entries, reads them back, and derives byte keys from entries and values.
 * encodeRecord lays out the prefix, the row id and one field per non-NULL value through
 * encodeValue, with every number big-endian. decodeRecord, readColumn, findField and recordKey all
 * read through walkFields, which checks each field's width against the entry's end before handing
 * the field on. Key parts begin with 0x00 for NULL or 0x01 for a value, so NULL sorts before every
 * value; integer and text parts are built straight from the stored bytes.
 */
#include "database/record_codec.h"

namespace rt::db {

namespace {

// Big-endian, the byte order of every number written here.
void put16(Bytes& out, uint32_t v) { out.push_back(char(v >> 8)); out.push_back(char(v)); }
void put32(Bytes& out, uint32_t v) {
    out.push_back(char(v >> 24)); out.push_back(char(v >> 16)); out.push_back(char(v >> 8)); out.push_back(char(v));
}

// FLOAT keeps the 4-byte single-precision bits of the value narrowed from double; any other type
// handed here keeps all 8 bytes of the double, high word first.
void putFloatBytes(Bytes& out, const Value& v) {
    if (v.type == kTypeFloat) {
        float f = static_cast<float>(v.real);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &v.real, 8);
        put32(out, uint32_t(bits >> 32));
        put32(out, uint32_t(bits));
    }
}

// Width of a stored value starting at p with end e; 0 when it does not fit.
uint32_t valueWidth(uint8_t type, const uint8_t* p, const uint8_t* e) {
    // room counts the bytes left to the entry's end; a width that passes the final check never
    // reads past it.
    uint32_t room = static_cast<uint32_t>(e - p);
    uint32_t width;
    switch (type) {
    case kTypeSmallInt: width = 2; break;
    case kTypeInteger: case kTypeFloat: case kTypeLongVarChar: case kTypeLongVarBinary: width = 4; break;
    case kTypeDouble: width = 8; break;
    case kTypeDate: case kTypeTime: width = 6; break;
    case kTypeBoolean: width = 1; break;
    case kTypeVarChar: case kTypeForeignText:
        if (room < 4) return 0;
        // Comparing with room - 4 after the room < 4 test cannot wrap, as width + 4 could for a
        // huge declared length. Example: a varchar of length 3 needs 7 bytes, so with 6 left the
        // result is 0.
        width = getU32(p);
        if (width > room - 4) return 0;
        width += 4;
        break;
    case kTypeBinary:
        // A long-value body: its declared length does not always count the body
        // kind, so the field runs to the end of the entry.
        if (room < 4) return 0;
        return room;
    default: return 0;
    }
    return width <= room ? width : 0;
}

// Fills v (already reset to NULL) with a stored value; writing in place
// spares a temporary and keeps v's text buffer for reuse.
void decodeInto(uint8_t type, const uint8_t* p, uint32_t width, Value& v) {
    v.type = type;
    switch (type) {
    // Sign-extended from 16 bits: stored FF FE reads as -2.
    case kTypeSmallInt: v.integer = static_cast<int16_t>(getU16(p)); break;
    case kTypeInteger: v.integer = static_cast<int32_t>(getU32(p)); break;
    case kTypeLongVarChar: case kTypeLongVarBinary: v.integer = static_cast<int32_t>(getU32(p)); break;
    case kTypeBoolean: v.integer = p[0]; break;
    case kTypeFloat: {
        uint32_t bits = getU32(p);
        float f;
        std::memcpy(&f, &bits, 4);
        v.real = f;
        break;
    }
    case kTypeDouble: {
        uint64_t bits = uint64_t(getU32(p)) << 32 | getU32(p + 4);
        std::memcpy(&v.real, &bits, 8);
        break;
    }
    case kTypeDate: case kTypeTime:
        for (int i = 0; i < 3; ++i) v.parts[i] = getU16(p + 2 * i);
        break;
    // Text, foreign text and binary land here. For binary, valueWidth gave the rest of the entry,
    // so the text is everything after the 4-byte length.
    default: v.text.assign(reinterpret_cast<const char*>(p) + 4, width - 4); break;
    }
}

// Clears every member, not only the type, so a reused Value keeps nothing from an earlier decode.
void resetValue(Value& v) {
    v.type = kTypeNull;
    v.integer = 0;
    v.real = 0;
    v.parts[0] = v.parts[1] = v.parts[2] = 0;
    v.text.clear();
}

template <typename Fn>
bool walkFields(const uint8_t* entry, uint32_t length, Fn fn) {
    // False on a short header, on a field header cut off after one byte, or on a field whose width
    // does not fit. When fn returns false the walk stops and succeeds, leaving later fields
    // unchecked.
    if (length < kRecordHeader) return false;
    const uint8_t* p = entry + kRecordHeader;
    const uint8_t* e = entry + length;
    while (p < e) {
        if (e - p < 2) return false;
        uint8_t column = p[0], type = p[1];
        uint32_t width = valueWidth(type, p + 2, e);
        if (width == 0) return false;
        if (!fn(column, type, p + 2, width)) return true;
        p += 2 + width;
    }
    return true;
}

}  // namespace

// Types not listed here, NULL among them, append nothing and return false. Texts and binaries
// carry a 4-byte length first.
bool encodeValue(const Value& v, Bytes& out) {
    switch (v.type) {
    case kTypeSmallInt: put16(out, uint16_t(v.integer)); return true;
    case kTypeInteger: case kTypeLongVarChar: case kTypeLongVarBinary: put32(out, uint32_t(v.integer)); return true;
    case kTypeVarChar: case kTypeBinary: put32(out, uint32_t(v.text.size())); out += v.text; return true;
    case kTypeFloat: case kTypeDouble: putFloatBytes(out, v); return true;
    case kTypeDate: case kTypeTime: for (uint16_t part : v.parts) put16(out, part); return true;
    case kTypeBoolean: out.push_back(v.integer ? 1 : 0); return true;
    default: return false;
    }
}

Bytes encodeRecord(uint32_t rowId, const std::vector<Field>& fields) {
    // One allocation: room for the header and every field's usual width.
    size_t estimate = kRecordHeader;
    // Per field: column and type bytes, 8 for the widest fixed value, 4 for a length prefix, plus
    // any text.
    for (const Field& f : fields) estimate += 2 + 8 + 4 + f.value.text.size();
    Bytes out;
    out.reserve(estimate);
    // The prefix starts zeroed. Length and state are filled in at the end, and the stamp bytes
    // stay zero for the page store.
    out.assign(kEntryPrefix, '\0');
    put32(out, rowId);
    for (const Field& f : fields) {
        // NULL values get no field at all, and readers see a missing column as NULL.
        if (f.value.isNull()) continue;
        out.push_back(char(f.column));
        out.push_back(char(f.value.type));
        if (!encodeValue(f.value, out)) return {};
    }
    if (out.size() > kEntryArea) return {};  // every entry must fit a page
    // The length covers the whole entry, prefix included, big-endian in bytes 0 and 1.
    out[0] = char(out.size() >> 8);
    out[1] = char(out.size());
    out[2] = kLive;
    return out;
}

bool decodeRecord(const uint8_t* entry, uint32_t length, std::vector<Field>& fields) {
    // On a malformed record, the fields decoded before the fault stay in fields.
    fields.clear();
    return walkFields(entry, length, [&](uint8_t column, uint8_t type, const uint8_t* p, uint32_t width) {
        fields.push_back({column, Value()});
        decodeInto(type, p, width, fields.back().value);
        return true;
    });
}

bool findField(const uint8_t* entry, uint32_t length, uint8_t column, uint8_t* type, const uint8_t** value) {
    *type = 0;
    return walkFields(entry, length, [&](uint8_t c, uint8_t t, const uint8_t* p, uint32_t) {
        if (c != column) return true;
        *type = t;
        *value = p;
        return false;
    });
}

bool readColumn(const uint8_t* entry, uint32_t length, uint8_t column, Value& out) {
    // Reset first, so a column with no field reads as NULL.
    resetValue(out);
    return walkFields(entry, length, [&](uint8_t c, uint8_t type, const uint8_t* p, uint32_t width) {
        if (c != column) return true;
        decodeInto(type, p, width, out);
        return false;
    });
}

namespace {
// Key parts of the usual key columns, from stored (big-endian) integer bytes
// and from text bytes: a present marker, then bytes that sort as the values do.
void appendIntegerKey(const uint8_t* stored, uint32_t width, Bytes& key) {
    // Example: SMALLINT -1 is stored as FF FF and becomes 7F FF, while 1 (00 01) becomes 80 01, so
    // the bytes compare in numeric order.
    key.push_back('\1');
    key.push_back(char(stored[0] ^ 0x80));  // signed values sort numerically
    key.append(reinterpret_cast<const char*>(stored) + 1, width - 1);
}
void appendTextKey(const uint8_t* text, size_t length, Bytes& key) {
    key.push_back('\1');
    for (size_t i = 0; i < length; ++i) key.push_back(char(keyUpper(text[i])));
    // The terminator makes a text sort before any longer text it begins: 01 A B 00 is less than 01
    // A B C 00.
    key.push_back('\0');
}
}  // namespace

void appendKeyPart(const Value& v, Bytes& key) {
    if (v.isNull()) {
        key.push_back('\0');
        return;
    }
    switch (v.type) {
    // Integer kinds go through the stored encoding, so the part equals the one appendStoredKeyPart
    // builds from the same stored field.
    case kTypeSmallInt: case kTypeInteger: case kTypeLongVarChar: case kTypeLongVarBinary: {
        Bytes stored;
        encodeValue(v, stored);
        appendIntegerKey(reinterpret_cast<const uint8_t*>(stored.data()), uint32_t(stored.size()), key);
        return;
    }
    case kTypeVarChar: case kTypeForeignText:
        appendTextKey(reinterpret_cast<const uint8_t*>(v.text.data()), v.text.size(), key);
        return;
    default: break;
    }
    key.push_back('\1');
    switch (v.type) {
    case kTypeFloat: case kTypeDouble: {
        Bytes stored;
        encodeValue(v, stored);
        Bytes reversed(stored.rbegin(), stored.rend());
        if (uint8_t(reversed[0]) & 0x80)
            for (char& c : reversed) c = char(~uint8_t(c));
        else
            reversed[0] = char(uint8_t(reversed[0]) ^ 0x80);
        key += reversed;
        break;
    }
    // DATE and TIME are big-endian u16 triples, so their bytes sort by year, month, day or by
    // hour, minute, second; binary parts are led by their 4-byte length.
    default: encodeValue(v, key); break;
    }
}

namespace {
// The key part of a stored field, built from its bytes: integers and texts,
// the usual key columns, without decoding them first.
void appendStoredKeyPart(uint8_t type, const uint8_t* p, uint32_t width, Bytes& key) {
    switch (type) {
    case kTypeSmallInt: case kTypeInteger: case kTypeLongVarChar: case kTypeLongVarBinary:
        appendIntegerKey(p, width, key);
        return;
    case kTypeVarChar: case kTypeForeignText:
        // Skips the 4-byte length; the terminator added by appendTextKey marks the end instead.
        appendTextKey(p + 4, width - 4, key);
        return;
    default: {
        // Other types are decoded and passed to appendKeyPart, giving what a Value of the same
        // type would give.
        Value v;
        decodeInto(type, p, width, v);
        appendKeyPart(v, key);
        return;
    }
    }
}
}  // namespace

bool recordKey(const uint8_t* entry, uint32_t length, const std::vector<uint8_t>& keyColumns, Bytes& key) {
    key.clear();
    if (length < kRecordHeader) return false;
    if (keyColumns.empty()) {
        // With no key columns, the key is the 4 stored row id bytes, big-endian, so entries order
        // by row id as an unsigned number.
        key.assign(reinterpret_cast<const char*>(entry) + kEntryPrefix, 4);
        return true;
    }
    // Each key column is found by a fresh walk from the first field, so fields may be stored in
    // any column order. A malformed record returns false with the key half built.
    for (uint8_t column : keyColumns) {
        bool found = false;
        const bool ok = walkFields(entry, length, [&](uint8_t c, uint8_t type, const uint8_t* p, uint32_t width) {
            if (c != column) return true;
            appendStoredKeyPart(type, p, width, key);
            found = true;
            return false;
        });
        if (!ok) return false;
        if (!found) key.push_back('\0');  // no field: NULL
    }
    return true;
}

Bytes catalogKey(std::string_view storageName) {
    Bytes key = "\1\1";
    // Upper-cased with keyUpper, as text key parts are.
    for (char c : storageName) key.push_back(char(keyUpper(uint8_t(c))));
    key.push_back('\0');
    return key;
}

}  // namespace rt::db
