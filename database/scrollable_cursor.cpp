// ScrollableCursor: a cursor's rows read once into a compact row store, then
// served by row number as DatabaseRecords; and the DatabaseQuery control,
// which runs its SQL into one and tells its list receivers.
#include "database/scrollable_cursor.h"

#include <vector>

#include "database/database_objects.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

namespace rt::db {

// Writes value as the compact integer the header describes; the magnitude is taken in unsigned
// arithmetic, so INT32_MIN does not overflow. For -100 the magnitude 100 gives a first byte 0x80 |
// 0x40 | 36 = 0xE4, then 0x01 for the remaining 1.
void putCompact(std::string& out, int32_t value) {
    uint32_t magnitude = value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    uint8_t first = uint8_t(magnitude & 0x3F) | (value < 0 ? 0x40 : 0);
    magnitude >>= 6;
    out += char(first | (magnitude ? 0x80 : 0));
    while (magnitude) {
        uint8_t b = uint8_t(magnitude & 0x7F);
        magnitude >>= 7;
        out += char(b | (magnitude ? 0x80 : 0));
    }
}

// Reads one compact integer at pos and advances pos past it; false when the bytes end before the
// last byte or the number runs longer than five bytes.
bool getCompact(std::string_view in, size_t& pos, int32_t& value) {
    if (pos >= in.size()) return false;
    uint8_t b = uint8_t(in[pos++]);
    bool negative = b & 0x40;
    uint32_t magnitude = b & 0x3F;
    int shift = 6;
    while (b & 0x80) {
        // Five bytes carry 6 + 4 × 7 = 34 bits, enough for 32; a sixth byte would shift by 34 and
        // is refused.
        if (pos >= in.size() || shift > 31) return false;
        b = uint8_t(in[pos++]);
        magnitude |= uint32_t(b & 0x7F) << shift;
        shift += 7;
    }
    value = negative ? int32_t(uint32_t(0) - magnitude) : int32_t(magnitude);
    return true;
}

namespace {

// Each row is its column texts, each a compact length then its bytes, followed by a name number
// and an identity number per column; rowStarts holds each row's first byte offset in bytes.
struct RowStore {
    std::string bytes;
    std::vector<uint32_t> rowStarts;
    std::vector<std::string> names, identities;  // distinct texts, referred to by number
};

struct ScrollableFields {
    RowStore* store;
    int32_t columnCount;
    ObjectInstance* reserved[2];
};
// Holds only with 4-byte pointers: the four fields then take 4 + 4 + 2 × 4 = 16 bytes after the
// 24.
static_assert(24 + sizeof(ScrollableFields) == 40);

// Returns the index of t in texts, appending it first when absent, so repeated texts share one
// number.
int32_t numberOf(std::vector<std::string>& texts, std::string_view t) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == t) return int32_t(i);
    texts.emplace_back(t);
    return int32_t(texts.size() - 1);
}

// Null when o is null, the class is not registered, or o is not a ScrollableCursor.
ScrollableFields* scrollFields(ObjectInstance* o) {
    ClassRecord* cls = builtInClass("ScrollableCursor");
    return o && cls && objectIsa(o, cls) ? fieldsOf<ScrollableFields>(o) : nullptr;
}

}  // namespace

ObjectInstance* newScrollableCursor(ObjectInstance* cursor) {
    ClassRecord* cls = builtInClass("ScrollableCursor");
    ObjectInstance* o = cls ? newObject(cls) : nullptr;
    if (o) scrollableCursorConstructor(o, cursor);
    return o;
}

}  // namespace rt::db

using namespace rt;
using namespace rt::db;

extern "C" {

// Consumes the source cursor to its end, so afterwards it stands at eof. Constructing again drops
// the rows held before. When cursor is not a cursor, the store stays empty with no columns.
void scrollableCursorConstructor(ObjectInstance* self, ObjectInstance* cursor) {
    ScrollableFields* f = scrollFields(self);
    if (!f) return;
    delete f->store;
    f->store = new RowStore;
    f->columnCount = 0;
    if (!isCursor(cursor)) return;
    ObjRef hold = ObjRef::borrow(cursor);
    auto* c = fieldsOf<CursorFields>(cursor);
    int32_t columns = cursorColumnCount(cursor);
    f->columnCount = columns;
    auto identity = operation<DBCursorColumnIdentity>(c->ops, kCurColumnIdentity);
    RowStore& s = *f->store;
    // Every value goes in as text, with its length in bytes.
    while (!c->eof) {
        s.rowStarts.push_back(uint32_t(s.bytes.size()));
        for (int32_t i = 0; i < columns; ++i) {
            Str v = Str::adopt(cursorStringValue(cursor, i));
            putCompact(s.bytes, v.length());
            s.bytes.append(v.view());
        }
        for (int32_t i = 0; i < columns; ++i) {
            StringValue* name = nullptr;
            StringValue* id = nullptr;
            // The name and identity texts are released once numbered; a column whose identity is
            // unknown, or that has no identity routine or engine, stores -1 for both numbers.
            if (identity && c->engine && identity(c->engine, i, &name, &id)) {
                putCompact(s.bytes, numberOf(s.names, strView(name)));
                putCompact(s.bytes, numberOf(s.identities, strView(id)));
                strUnlock(name);
                strUnlock(id);
            } else {
                putCompact(s.bytes, -1);
                putCompact(s.bytes, -1);
            }
        }
        cursorMoveNextImpl(cursor);
    }
}

int32_t scrollableCursorGetCount(ObjectInstance* self) {
    ScrollableFields* f = scrollFields(self);
    return f && f->store ? int32_t(f->store->rowStarts.size()) : 0;
}

// Row n counts from 1; only the column texts are read back, and the identity numbers after them
// are left.
ObjectInstance* scrollableCursorGetRow(ObjectInstance* self, int32_t n) {
    ScrollableFields* f = scrollFields(self);
    if (!f || !f->store || n < 1 || n > int32_t(f->store->rowStarts.size())) return nullptr;
    ObjectInstance* record = newDatabaseRecord();
    if (!record) return nullptr;
    std::string_view bytes = f->store->bytes;
    size_t pos = f->store->rowStarts[size_t(n - 1)];
    for (int32_t i = 0; i < f->columnCount; ++i) {
        int32_t length = 0;
        // A length that does not decode or runs past the store ends the row early, so the record
        // may hold fewer columns.
        if (!getCompact(bytes, pos, length) || length < 0 || pos + size_t(length) > bytes.size()) break;
        Str value(bytes.substr(pos, size_t(length)));
        pos += size_t(length);
        recordAppend(record, "", value.get());
    }
    return record;
}

// The pointer is cleared so count and row lookups after destruction give 0 and null.
void scrollableCursorDestructor(ObjectInstance* self, ClassRecord*) {
    auto* f = fieldsOf<ScrollableFields>(self);
    delete f->store;
    f->store = nullptr;
}

}  // extern "C"
