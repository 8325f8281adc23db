// Records and keys: how a row's values become the bytes of a table leaf entry
// and how the sort key of an entry is derived from them.
//
// Record: prefix (u16 length, state, u24 stamp), u32 row id, then fields
// {u8 column, u8 type code, value}; a NULL column has no field. Keys are byte
// strings compared unsigned, a proper prefix first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/page_format.h"

namespace rt::db {

using Bytes = std::string;  // raw bytes; std::string compares them as unsigned

struct Value {
    uint8_t type = kTypeNull;
    int32_t integer = 0;        // smallint, integer, boolean, long-value id
    double real = 0;            // float, double
    uint16_t parts[3] = {};     // date: year, month, day; time: hour, minute, second
    Bytes text;                 // varchar, binary

    bool isNull() const { return type == kTypeNull; }
    static Value ofInteger(int32_t v, uint8_t type = kTypeInteger) { Value x; x.type = type; x.integer = v; return x; }
    static Value ofText(Bytes v, uint8_t type = kTypeVarChar) { Value x; x.type = type; x.text = std::move(v); return x; }
    static Value ofReal(double v, uint8_t type = kTypeDouble) { Value x; x.type = type; x.real = v; return x; }
    static Value ofParts(uint8_t type, int a, int b, int c) {
        Value x; x.type = type; x.parts[0] = uint16_t(a); x.parts[1] = uint16_t(b); x.parts[2] = uint16_t(c); return x;
    }
};

struct Field {
    uint8_t column;
    Value value;
};

// Appends the stored form of a value (without column and type bytes); false for a type that cannot be stored.
bool encodeValue(const Value& v, Bytes& out);
// The whole entry for a record, stamped later by the page store; empty when a value cannot be stored.
Bytes encodeRecord(uint32_t rowId, const std::vector<Field>& fields);

// Walks a record's fields; false when a field runs past the entry or has an unknown type.
bool decodeRecord(const uint8_t* entry, uint32_t length, std::vector<Field>& fields);
// One column of a record: false on a malformed record; a missing column gives type 0.
bool readColumn(const uint8_t* entry, uint32_t length, uint8_t column, Value& out);
// The stored bytes of one column of a record, undecoded: *type 0 when the
// record has no field for it; false when the record does not decode.
bool findField(const uint8_t* entry, uint32_t length, uint8_t column, uint8_t* type, const uint8_t** value);

inline uint32_t entryRowId(const uint8_t* entry) { return getU32(entry + kEntryPrefix); }

// Key part of one value: 0x00 for NULL, else 0x01 and the ordered form.
void appendKeyPart(const Value& v, Bytes& key);
// Key of a record under the given key columns (row id bytes when there are none).
bool recordKey(const uint8_t* entry, uint32_t length, const std::vector<uint8_t>& keyColumns, Bytes& key);
// Key of a catalog entry: 01 01, the storage name in upper case, 00.
Bytes catalogKey(std::string_view storageName);

}  // namespace rt::db
