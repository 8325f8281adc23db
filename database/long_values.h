// Long values: long varchar and long varbinary bodies in "sys$blob".
// A record {prefix, u32 id, u8 column 1, u8 type 14, u32 field length,
// u32 body kind, body}. Kind 0 holds bytes (field length = bytes + 4); kind 1 a
// chunk list of {u32 id, u32 byte count} pairs (field length = 8 per pair).
// Values above 4000 bytes are cut into 4000-byte chunks; a list holds at most
// 500 pairs, further chunks going into a list whose first pair names the old one.
#pragma once

#include "database/btree.h"
#include "database/catalog.h"

namespace rt::db {

class LongValues {
public:
    static constexpr uint32_t kChunk = 4000;
    static constexpr uint32_t kPairsPerList = 500;

    LongValues(PageStore& store, Catalog& catalog) : store_(store), catalog_(catalog) {}

    bool write(const Bytes& value, uint32_t* id);
    bool read(uint32_t id, Bytes& value, int depth = 0);
    bool remove(uint32_t id, int depth = 0);

private:
    bool storeBody(uint32_t kind, const Bytes& body, uint32_t fieldLength, uint32_t* id);
    bool find(BTreeCursor& cursor, uint32_t id);

    PageStore& store_;
    Catalog& catalog_;
};

}  // namespace rt::db
