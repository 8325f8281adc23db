// Fixed layout of the database file: header, pages, entries, type codes.
// Every multi-byte number in the file is big-endian.
#pragma once

#include <cstdint>
#include <cstring>

namespace rt::db {

constexpr uint32_t kMagic = 0xFEEDDBDB;
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kPageSize = 8192;
constexpr uint32_t kPageHeaderSize = 18;
constexpr uint32_t kEntryArea = kPageSize - kPageHeaderSize;  // 8174
constexpr uint32_t kChainEnd = 0xFFFFFFFF;

// Header fields (byte offsets in the file).
constexpr uint32_t kHdrMagic = 0, kHdrVersion = 4, kHdrTransaction = 8, kHdrTransactionOpen = 12,
                   kHdrNextRowId = 16, kHdrCatalogRoot = 20;
// Two words of the header's zero area that every commit of this engine moves,
// so that another program sharing the file sees its cached pages (and its
// schema) went stale; readers of the format that know nothing of them leave
// them alone.
constexpr uint32_t kHdrChangeCounter = 24, kHdrSchemaCounter = 28;
// The header bytes whose change means another program changed the file.
constexpr uint32_t kHdrWatchedFrom = 8, kHdrWatchedTo = 32;

// Page header fields.
constexpr uint32_t kPgKind = 0, kPgNumber = 4, kPgTransaction = 8, kPgChainNext = 12, kPgUsed = 16;

enum PageKind : uint32_t {
    kInteriorPage = 0x0001BEEF,
    kCatalogLeafPage = 0xBEEF0002,
    kTableLeafPage = 0xBEEF0003,
};

// Every entry starts with: u16 length, u8 state, u24 stamp.
constexpr uint32_t kEntryPrefix = 6;
constexpr uint8_t kLive = 'A';
constexpr uint8_t kDeleted = 'D';
constexpr uint32_t kInteriorEntryHeader = 12;  // prefix, u16 child count, u32 child
constexpr uint32_t kCatalogEntryHeader = 18;   // prefix, row id, root, name length
constexpr uint32_t kRecordHeader = 10;         // prefix, row id

enum TypeCode : uint8_t {
    kTypeNull = 0,
    kTypeSmallInt = 2,
    kTypeInteger = 3,
    kTypeForeignText = 4,
    kTypeVarChar = 5,
    kTypeFloat = 6,
    kTypeDouble = 7,
    kTypeDate = 8,
    kTypeTime = 9,
    kTypeTimestamp = 10,
    kTypeBoolean = 12,
    kTypeBinary = 14,
    kTypeLongVarChar = 15,
    kTypeLongVarBinary = 16,
    kTypeUnknown = 255,
};

inline bool isStorableType(int code) {
    switch (code) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 12: case 15: case 16: return true;
    default: return false;
    }
}

inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t getU24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void putU16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void putU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Case mapping of keys and catalog names: a-z to A-Z only.
inline uint8_t keyUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

}  // namespace rt::db
