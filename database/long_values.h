// Long values: long varchar and long varbinary bodies in "sys$blob".
// A record {prefix, u32 id, u8 column 1, u8 type 14, u32 field length,
// u32 body kind, body}. Kind 0 holds bytes (field length = bytes + 4); kind 1 a
// chunk list of {u32 id, u32 byte count} pairs (field length = 8 per pair).
// Values above 4000 bytes are cut into 4000-byte chunks; a list holds at most
// 500 pairs, further chunks going into a list whose first pair names the old one.
//
// Every record takes its id from the counter after the records it names, so
// a list's pairs name records of lower ids; its chunks ascend (only the
// first pair, naming an older list, may break the run). Reading checks that,
// each record's fields, and that each pair's byte count is what its record
// gives; a chain that breaks these rules, or names a record that is not
// there, is reported as damage of the file.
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
    // False, with the file reported damaged unless it could not be read, when the chain is broken.
    bool read(uint32_t id, Bytes& value);
    bool remove(uint32_t id);

private:
    // What a chain step needs to know of the record that names this one.
    struct Link {
        uint32_t owner;      // the naming list's id: records it names are older
        bool mayBeList;      // only a list's first pair may name another list
        uint32_t byteCount;  // the pair's byte count (reading only)
    };
    bool storeBody(uint32_t kind, const Bytes& body, uint32_t fieldLength, uint32_t* id);
    bool find(BTreeCursor& cursor, uint32_t id);
    bool readPart(BTreeCursor& cursor, uint32_t id, const Link* link, Bytes& value, int depth, bool* wasList);
    bool removePart(BTreeCursor& cursor, uint32_t id, const Link* link, int depth, bool* wasList);
    bool damaged();

    PageStore& store_;
    Catalog& catalog_;
    bool writeFailed_ = false;  // a removal stopped by the file, not by the chain
};

}  // namespace rt::db
