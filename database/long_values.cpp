#include "database/long_values.h"

namespace rt::db {

namespace {
constexpr int kMaxNesting = 64;
const char kBlobTable[] = "sys$blob";
}

bool LongValues::storeBody(uint32_t kind, const Bytes& body, uint32_t fieldLength, uint32_t* id) {
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return false;
    *id = store_.takeRowId();
    Bytes e(20, '\0');
    e += body;
    if (e.size() > kEntryArea) return false;
    uint8_t* b = reinterpret_cast<uint8_t*>(e.data());
    putU16(b, static_cast<uint32_t>(e.size()));
    b[2] = kLive;
    putU32(b + 6, *id);
    b[10] = 1;
    b[11] = kTypeBinary;
    putU32(b + 12, fieldLength);
    putU32(b + 16, kind);
    BTreeCursor cursor(store_, *root, TreeShape{});
    return cursor.insertByKey(e, false) == BTreeCursor::InsertResult::Ok;
}

bool LongValues::write(const Bytes& value, uint32_t* id) {
    const uint32_t n = static_cast<uint32_t>(value.size());
    if (n <= kChunk) return storeBody(0, value, n + 4, id);
    Bytes list;
    uint32_t pairs = 0;
    auto addPair = [&](uint32_t pairId, uint32_t count) {
        Bytes pair(8, '\0');
        putU32(reinterpret_cast<uint8_t*>(pair.data()), pairId);
        putU32(reinterpret_cast<uint8_t*>(pair.data()) + 4, count);
        list += pair;
        ++pairs;
    };
    for (uint32_t at = 0; at < n; at += kChunk) {
        uint32_t count = n - at < kChunk ? n - at : kChunk;
        uint32_t chunkId;
        if (!storeBody(0, value.substr(at, count), count + 4, &chunkId)) return false;
        if (pairs == kPairsPerList) {
            uint32_t listId;
            if (!storeBody(1, list, 8 * pairs, &listId)) return false;
            list.clear();
            pairs = 0;
            addPair(listId, at);  // readers ignore the count
        }
        addPair(chunkId, count);
    }
    return storeBody(1, list, 8 * pairs, id);
}

bool LongValues::find(BTreeCursor& cursor, uint32_t id) {
    Bytes key(4, '\0');
    putU32(reinterpret_cast<uint8_t*>(key.data()), id);
    bool equal = false;
    if (!cursor.seek(key, &equal) || !equal) return false;
    if (!cursor.onEntry()) cursor.next();
    return cursor.onEntry();
}

bool LongValues::read(uint32_t id, Bytes& value, int depth) {
    if (depth == 0) value.clear();
    if (depth > kMaxNesting) return false;
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return false;
    BTreeCursor cursor(store_, *root, TreeShape{});
    if (!find(cursor, id)) return false;
    uint32_t length;
    const uint8_t* e = cursor.entry(&length);
    if (length < 20 || e[11] != kTypeBinary) return false;
    uint32_t kind = getU32(e + 16);
    if (kind == 0) {
        value.append(reinterpret_cast<const char*>(e) + 20, length - 20);
        return true;
    }
    if (kind != 1 || (length - 20) % 8 != 0) return false;
    Bytes pairs(reinterpret_cast<const char*>(e) + 20, length - 20);
    for (size_t at = 0; at < pairs.size(); at += 8)
        if (!read(getU32(reinterpret_cast<const uint8_t*>(pairs.data()) + at), value, depth + 1)) return false;
    return true;
}

bool LongValues::remove(uint32_t id, int depth) {
    if (depth > kMaxNesting) return false;
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return false;
    BTreeCursor cursor(store_, *root, TreeShape{});
    if (!find(cursor, id)) return false;
    uint32_t length;
    const uint8_t* e = cursor.entry(&length);
    Bytes pairs;
    if (length >= 20 && getU32(e + 16) == 1) pairs.assign(reinterpret_cast<const char*>(e) + 20, length - 20);
    if (!cursor.markDeleted()) return false;
    bool ok = true;
    for (size_t at = 0; at + 8 <= pairs.size(); at += 8)
        ok = remove(getU32(reinterpret_cast<const uint8_t*>(pairs.data()) + at), depth + 1) && ok;
    return ok;
}

}  // namespace rt::db
