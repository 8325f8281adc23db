// B-tree over cached pages: the catalog and every table are one each.
//
// Interior pages hold separators {prefix, u16 child count, u32 child, key};
// leaves hold catalog entries or records. A cursor is the stack of positions
// (page, byte offset in the entry area) from the root to a leaf; leaves have no
// sibling links, so stepping past a leaf climbs to the parent and descends to
// the leftmost leaf of the next child. A leaf that overflows at its end splits
// there, so rows added in key order fill pages completely; one that overflows
// in the middle first spreads its entries over its neighbours, so keys that
// arrive in any order still leave pages nearly full. Deleting marks an entry 'D';
// the page store drops it when the page is next loaded in a later transaction.
// A new entry goes before deleted entries that sort after it, so every entry
// of a page, live or deleted, is in key order and a rollback keeps it so.
//
// A page read from the file is used only once its keys ascend and lie within
// the separators that led to it (a damaged page's layout may be sound while
// its order is not); otherwise the page store is told the file is damaged.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "database/deferred_reinsert_file.h"
#include "database/page_store.h"
#include "database/record_codec.h"

namespace rt::db {

// Where a tree keeps its root page number (the header or a catalog entry).
class TreeRoot {
public:
    virtual ~TreeRoot() = default;
    virtual uint32_t get() = 0;
    virtual bool set(uint32_t root) = 0;
};

class CatalogTreeRoot : public TreeRoot {
public:
    explicit CatalogTreeRoot(PageStore& store) : store_(store) {}
    uint32_t get() override { return store_.catalogRoot(); }
    bool set(uint32_t root) override { return store_.setCatalogRoot(root); }

private:
    PageStore& store_;
};

struct TreeShape {
    uint32_t leafKind = kTableLeafPage;
    std::vector<uint8_t> keyColumns;  // table trees: empty means by row id
};

class BTreeCursor {
public:
    BTreeCursor(PageStore& store, TreeRoot& root, TreeShape shape)
        : store_(store), root_(root), shape_(std::move(shape)) {
        path_.reserve(kUsualDepth);  // one allocation instead of one per level reached
    }
    ~BTreeCursor() { close(); }
    BTreeCursor(const BTreeCursor&) = delete;
    BTreeCursor& operator=(const BTreeCursor&) = delete;

    // Back to "before the first entry".
    void rewind() { path_.clear(); leafPin_.release(); state_ = State::BeforeFirst; }
    // Positions at the first live entry whose key is not below key; *equal tells
    // whether that entry's key equals key (looking into following leaves too).
    bool seek(const Bytes& key, bool* equal = nullptr);
    // Steps to the next live entry; false at the end or on a damaged page.
    bool next();
    bool onEntry() const { return state_ == State::OnEntry; }
    // Current entry (valid until the cursor moves or the tree changes: the
    // cursor keeps its leaf pinned in the cache).
    const uint8_t* entry(uint32_t* length);
    bool currentKey(Bytes& key);
    bool keyStartsWith(const Bytes& prefix);

    // Inserts an entry at the current position (after seek); the cursor moves onto it.
    bool insert(const Bytes& entryBytes);
    // Seeks by the entry's key and inserts; with unique set an equal live key fails it.
    enum class InsertResult { Ok, Duplicate, Failed };
    InsertResult insertByKey(const Bytes& entryBytes, bool unique);
    bool markDeleted();
    // Overwrites a 32-bit field of the current entry (its length stays).
    bool rewriteWord(uint32_t offset, uint32_t value);
    // Update: the current record becomes 'D'; the new one goes in here when the key
    // is unchanged, else into the deferred re-insertion file until close.
    // With unique set, a new key already present (live, or moved here earlier by
    // this cursor) refuses the replacement: false with *duplicate set.
    bool replace(const Bytes& newEntry, bool unique = false, bool* duplicate = nullptr);
    // Replays deferred records and lets go of the position.
    bool close();

    bool failed() const { return failed_; }
    bool leafKey(const uint8_t* e, uint32_t length, Bytes& key) const;
    // Counts live entries by walking the whole tree (used by checks and tests).
    PageStore& store() { return store_; }

private:
    struct Position {
        uint32_t page;
        uint32_t offset;
    };
    static constexpr size_t kUsualDepth = 6;
    enum class State { BeforeFirst, OnEntry, AtLeafEnd, AtEnd };

    // A page of the tree; parent is the position (page, separator offset)
    // that leads to it, when known. A page just read from the file must first
    // pass checkOrder, or the file is reported damaged.
    CachedPage* page(uint32_t number, bool leaf, const Position* parent);
    CachedPage* pageAny(uint32_t number, const Position* parent);
    bool checkOrder(CachedPage* p, const Position* parent, bool* parentRead);
    // True when the live keys, all of one integer column, ascend (first and last live entries set).
    bool integerKeysAscend(const CachedPage* p, uint32_t* firstAt, uint32_t* lastAt) const;
    static const Position* parentOf(const std::vector<Position>& path, size_t level) {
        return level > 0 && level <= path.size() ? &path[level - 1] : nullptr;
    }
    void indexLiveEntries(CachedPage* p);
    // Moves the insertion point before deleted entries that sort after the new key.
    bool keepDeletedEntriesInOrder(const Bytes& entryBytes);
    // The leaf page of the current position, pinned until the cursor leaves it.
    CachedPage* leaf();
    bool descendLeftmost(uint32_t pageNumber);
    bool settle();
    bool insertEntry(std::vector<Position>& path, const Bytes& e);
    // An over-full leaf shares its entries with its neighbours under the same
    // parent (a page added only when they cannot hold them all). NotDone
    // leaves everything as it was, for a split at the insertion point.
    enum class Spread { Done, NotDone, Failed };
    Spread spreadOverSiblings(std::vector<Position>& path, const Bytes& e);
    bool rebaseOnRoot(std::vector<Position>& path);
    bool separatorKey(CachedPage* p, Bytes& key);
    bool fail() { failed_ = true; state_ = State::AtEnd; leafPin_.release(); return false; }
    // Keys of trees whose key is one integer column, handled without building them.
    static constexpr size_t kIntegerKeyBytes = 5;
    bool isIntegerKey(std::string_view key) const;
    bool integerKeyAt(const uint8_t* e, uint32_t length, char* key) const;

    PageStore& store_;
    TreeRoot& root_;
    TreeShape shape_;
    std::vector<Position> path_;
    PagePin leafPin_;
    State state_ = State::BeforeFirst;
    bool failed_ = false;
    DeferredReinsertFile deferred_;
    std::set<Bytes> deferredKeys_;  // keys waiting in the deferred file (unique trees)
};

Bytes makeSeparator(const Bytes& key, uint32_t childCount, uint32_t child);

}  // namespace rt::db
