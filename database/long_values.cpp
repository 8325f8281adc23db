/*
 * Stores long values in sys$blob as data records of at most kChunk bytes, joined by list records
 * of {id, byte count} pairs. write builds a chain bottom up, while read and remove walk it top
 * down with one cursor. Each step down passes a Link carrying the list's id, whether the child may
 * be a list, and (when reading) the bytes the child must yield. A broken chain goes through
 * damaged(), except when a removal could not mark a record deleted.
 */
#include "database/long_values.h"

#include <vector>

namespace rt::db {

namespace {
// Depths 0 through 64 are followed; anything deeper counts as a broken chain.
constexpr int kMaxNesting = 64;
const char kBlobTable[] = "sys$blob";
constexpr uint32_t kBodyData = 0, kBodyList = 1;
constexpr uint32_t kBodyOffset = 20;

// A "sys$blob" record's body kind and body, when its fields agree with each other.
struct BlobRecord {
    uint32_t kind = 0;
    const uint8_t* body = nullptr;
    uint32_t bodyLength = 0;
};

bool parseBlobRecord(const uint8_t* e, uint32_t length, BlobRecord& r) {
    // The record must hold one field, column 1 of binary type. A data body's field length counts
    // the body plus the 4-byte kind (100 bytes give 104), while a list's field length is exactly
    // its body (3 pairs give 24).
    if (!e || length < kBodyOffset || e[10] != 1 || e[11] != kTypeBinary) return false;
    r.kind = getU32(e + 16);
    r.body = e + kBodyOffset;
    r.bodyLength = length - kBodyOffset;
    const uint32_t fieldLength = getU32(e + 12);
    if (r.kind == kBodyData) return fieldLength == r.bodyLength + 4;
    return r.kind == kBodyList && r.bodyLength >= 8 && r.bodyLength % 8 == 0 && fieldLength == r.bodyLength;
}

// The pairs of a list, copied (reading them goes on to other pages), when
// each names an older record and the chunks after the first pair ascend.
bool listPairs(const BlobRecord& r, uint32_t owner, std::vector<uint32_t>& pairs) {
    // Even slots hold ids and odd slots hold byte counts.
    pairs.assign(r.bodyLength / 4, 0);
    for (uint32_t i = 0; i < pairs.size(); ++i) pairs[i] = getU32(r.body + 4 * i);
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i] >= owner) return false;
        // Only the third pair on is compared with the one before. Whether the second pair may be
        // below the first depends on the first being a list, which the caller learns only after
        // reading it.
        if (i >= 4 && pairs[i] <= pairs[i - 2]) return false;
    }
    return true;
}
}  // namespace

bool LongValues::storeBody(uint32_t kind, const Bytes& body, uint32_t fieldLength, uint32_t* id) {
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return false;
    *id = store_.takeRowId();
    // The header is 20 zero bytes filled in below, and the entry must fit one page's entry area.
    Bytes e(kBodyOffset, '\0');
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
    // Up to 4000 bytes fit one data record, and its field length counts the 4-byte kind.
    if (n <= kChunk) return storeBody(kBodyData, value, n + 4, id);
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
        if (!storeBody(kBodyData, value.substr(at, count), count + 4, &chunkId)) return false;
        // A list is flushed only when a further chunk comes, so exactly 500 chunks make one list.
        // Chunk 501 (at 2,000,000) is stored before the full list, so its id is below the list's,
        // which is why the second pair may be lower than a first pair that is a list.
        if (pairs == kPairsPerList) {
            uint32_t listId;
            if (!storeBody(kBodyList, list, 8 * pairs, &listId)) return false;
            list.clear();
            pairs = 0;
            addPair(listId, at);  // the bytes the older list holds
        }
        addPair(chunkId, count);
    }
    // The last list is stored after everything it names, so its id is the highest in the chain.
    return storeBody(kBodyList, list, 8 * pairs, id);
}

bool LongValues::find(BTreeCursor& cursor, uint32_t id) {
    Bytes key(4, '\0');
    putU32(reinterpret_cast<uint8_t*>(key.data()), id);
    bool equal = false;
    if (!cursor.seek(key, &equal) || !equal) return false;
    // The cursor may stop just before the matching entry, so it steps forward once.
    if (!cursor.onEntry()) cursor.next();
    return cursor.onEntry();
}

bool LongValues::damaged() {
    // A read that failed for want of the disk is that, not damage.
    if (!store_.ioFailed()) store_.noteDamage();
    // Always false, so callers can return it as their own result.
    return false;
}

bool LongValues::readPart(BTreeCursor& cursor, uint32_t id, const Link* link, Bytes& value, int depth, bool* wasList) {
    if (depth > kMaxNesting || !find(cursor, id)) return false;
    uint32_t length = 0;
    const uint8_t* e = cursor.entry(&length);
    BlobRecord r;
    if (!parseBlobRecord(e, length, r)) return false;
    *wasList = r.kind == kBodyList;
    const size_t before = value.size();
    if (r.kind == kBodyData) {
        value.append(reinterpret_cast<const char*>(r.body), r.bodyLength);
    } else {
        // Only a list's first pair may name another list.
        if (link && !link->mayBeList) return false;
        std::vector<uint32_t> pairs;
        if (!listPairs(r, id, pairs)) return false;
        bool firstWasList = false;
        for (size_t i = 0; i < pairs.size(); i += 2) {
            // The chunk after an older list is older than that list; after that they ascend.
            if (i == 2 && !firstWasList && pairs[2] <= pairs[0]) return false;
            // A first pair's count is the bytes held by the older list, matching addPair(listId,
            // at) in write.
            const Link next{id, i == 0, pairs[i + 1]};
            bool list = false;
            if (!readPart(cursor, pairs[i], &next, value, depth + 1, &list)) return false;
            if (i == 0) firstWasList = list;
        }
    }
    // The top call has no link, so only nested parts are checked against the pair's count.
    return !link || value.size() - before == link->byteCount;
}

bool LongValues::read(uint32_t id, Bytes& value) {
    value.clear();
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return damaged();
    BTreeCursor cursor(store_, *root, TreeShape{});
    bool list = false;
    if (readPart(cursor, id, nullptr, value, 0, &list)) return true;
    // A partly assembled value is not handed back.
    value.clear();
    return damaged();
}

bool LongValues::removePart(BTreeCursor& cursor, uint32_t id, const Link* link, int depth, bool* wasList) {
    if (depth > kMaxNesting || !find(cursor, id)) return false;
    uint32_t length = 0;
    const uint8_t* e = cursor.entry(&length);
    BlobRecord r;
    if (!parseBlobRecord(e, length, r)) return false;
    *wasList = r.kind == kBodyList;
    std::vector<uint32_t> pairs;
    // The list is checked before anything is marked, so a malformed list is not deleted. A child
    // that fails later leaves the records already marked.
    if (r.kind == kBodyList && ((link && !link->mayBeList) || !listPairs(r, id, pairs))) return false;
    if (!cursor.markDeleted()) {
        // Records this failure as a write problem, so remove does not report the file damaged.
        writeFailed_ = true;
        return false;
    }
    bool firstWasList = false;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (i == 2 && !firstWasList && pairs[2] <= pairs[0]) return false;
        // Removal does not check byte counts, so 0 is passed.
        const Link next{id, i == 0, 0};
        bool list = false;
        if (!removePart(cursor, pairs[i], &next, depth + 1, &list)) return false;
        if (i == 0) firstWasList = list;
    }
    return true;
}

bool LongValues::remove(uint32_t id) {
    TableTreeRoot* root = catalog_.findTable(kBlobTable);
    if (!root) return damaged();
    BTreeCursor cursor(store_, *root, TreeShape{});
    bool list = false;
    // Reset for each removal, so a failure from an earlier call is not carried over.
    writeFailed_ = false;
    if (removePart(cursor, id, nullptr, 0, &list)) return true;
    return writeFailed_ ? false : damaged();
}

}  // namespace rt::db
