/*
 * Turns the raw word layout of the project description into plain ClassDescriptor and ProjectItem
 * records, checking every read against the segment bounds. CheckedWords moves a cursor through the
 * data segment and keeps the first failure, so each reader can issue all its reads in order and
 * look only at the final error. readProjectDescription reads the two pointer tables first, then
 * each class descriptor and each non-null item, and returns at the first damaged one. Class
 * indices are checked only against the class count, so a descriptor may name a class that is read
 * later.
 */
#include "loader/project_description.h"

#include <cstring>

namespace rt {
namespace {

// Reads 32-bit words from the data segment, refusing anything outside it.
// After the first failure every read fails and the first message stays.
class CheckedWords {
public:
    // where_ is the prefix of every message, giving texts such as "class descriptor 3: its kind 7
    // is unknown".
    CheckedWords(const SegmentBounds& bounds, uintptr_t at, std::string where)
        : bounds_(bounds), at_(at), where_(std::move(where)) {}

    uintptr_t at() const { return at_; }
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }

    // memcpy allows an unaligned cursor; the cursor moves four bytes only on a successful read, so
    // after a failure it stays where the failure happened.
    bool word(uint32_t& out, const char* what) {
        if (!ok()) return false;
        if (!bounds_.holdsData(at_, 4)) return fail(std::string("its ") + what + " lies outside the data segment");
        std::memcpy(&out, reinterpret_cast<const void*>(at_), 4);
        at_ += 4;
        return true;
    }

    // A count of entries of wordsEach words that must all follow inside the data.
    bool count(uint32_t& out, uint32_t wordsEach, const char* what) {
        if (!word(out, what)) return false;
        // The product is formed in 64 bits, so a count such as 0x40000000 entries of 2 words
        // (0x200000000 bytes) cannot wrap to a small size and pass. The cursor is not moved past
        // the entries; the caller reads them next.
        if (!bounds_.holdsData(at_, uint64_t(out) * wordsEach * 4))
            return fail(std::string("its ") + what + " (" + std::to_string(out) + ") runs past the data segment");
        return true;
    }

    // A string value pointer: nil, or a record and buffer inside the data.
    bool string(Str& out, const char* what) {
        uint32_t address;
        if (!word(address, what)) return false;
        if (address == 0) {
            out = Str();
            return true;
        }
        // First the record itself must lie in the data, then its buffer must hold length + 2
        // bytes.
        if (!bounds_.holdsData(address, sizeof(StringValue)))
            return fail(std::string("its ") + what + " string lies outside the data segment");
        const auto* record = reinterpret_cast<StringValue*>(address);
        // The negative test must come first: a length of -1 cast to 64 bits plus 2 wraps round to
        // 1 and would pass the bounds check.
        if (record->length < 0 || !bounds_.holdsData(reinterpret_cast<uintptr_t>(record->buffer),
                                                     uint64_t(record->length) + 2))
            return fail(std::string("the text of its ") + what + " string lies outside the data segment");
        out = Str::borrow(const_cast<StringValue*>(record));
        return true;
    }

    // With nullAllowed a 0 word passes without a code-segment check; without it even 0 must lie in
    // the code segment.
    bool code(uint32_t& out, const char* what, bool nullAllowed) {
        if (!word(out, what)) return false;
        if ((out != 0 || !nullAllowed) && !bounds_.holdsCode(out))
            return fail(std::string("its ") + what + " lies outside the code segment");
        return true;
    }

    // The word is read as signed so -1 can mark "none" where allowed; any other negative value, or
    // one at or above classCount (index 5 of 5 classes), fails.
    bool index(int32_t& out, uint32_t classCount, bool noneAllowed, const char* what) {
        uint32_t w;
        if (!word(w, what)) return false;
        out = static_cast<int32_t>(w);
        if (noneAllowed && out == -1) return true;
        if (out < 0 || static_cast<uint32_t>(out) >= classCount)
            return fail(std::string("its ") + what + " " + std::to_string(out) + " is not in the class table");
        return true;
    }

    // Only the first message is kept; later failures still return false but leave error_ as it
    // was.
    bool fail(const std::string& what) {
        if (ok()) error_ = where_ + ": " + what;
        return false;
    }

private:
    const SegmentBounds& bounds_;
    uintptr_t at_;
    std::string where_;
    std::string error_;
};

// Every field is read in turn even after a failure, since CheckedWords turns later reads into
// no-ops; d may be left partly filled, but the returned message is then non-empty. Kind 0 is a
// defined class and kind 1 a reference to one.
std::string readClassDescriptor(uintptr_t address, uint32_t position, uint32_t classCount,
                                const SegmentBounds& bounds, ClassDescriptor& d) {
    CheckedWords in(bounds, address, "class descriptor " + std::to_string(position));
    uint32_t kind = 0;
    in.word(kind, "kind");
    if (in.ok() && kind > 1) in.fail("its kind " + std::to_string(kind) + " is unknown");
    d.kind = static_cast<DescriptorKind>(kind);
    // A reference descriptor holds only its kind and the class name.
    if (d.kind == DescriptorKind::Reference) {
        in.string(d.name, "class name");
        return in.error();
    }
    // ignored receives words that must be checked but are not kept.
    uint32_t size = 0, ignored = 0, flag = 0;
    in.word(size, "instance size");
    d.instanceSize = static_cast<int32_t>(size);
    // An instance must hold its 16-byte header; anything near the address space is nonsense.
    if (in.ok() && (d.instanceSize < 16 || d.instanceSize > 0x1000000))
        in.fail("its instance size " + std::to_string(d.instanceSize) + " is impossible");
    in.string(d.name, "class name");
    in.index(d.superclassIndex, classCount, true, "superclass index");
    in.word(flag, "hooks flag");
    d.hasHooks = flag != 0;
    // The constructor and destructor words are present only when the hooks flag is set, and either
    // may be 0.
    if (d.hasHooks) {
        in.code(d.constructor, "constructor", true);
        in.code(d.destructor, "destructor", true);
    }
    in.word(flag, "interface flag");
    // Only the low byte of the interface flag counts.
    d.isInterface = (flag & 0xFF) != 0;

    uint32_t count = 0;
    if (in.count(count, 1, "interface count"))
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            int32_t index;
            if (in.index(index, classCount, false, "interface index")) d.interfaces.push_back(index);
        }
    // An interface's method entries are a name only (1 word); a concrete class's are a name and a
    // code address (2 words), so the space check scales with the kind.
    if (in.count(count, d.isInterface ? 1 : 2, "method count"))
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            DescribedMethod m;
            in.string(m.name, "method name");
            if (!d.isInterface) in.code(m.code, "method address", false);
            d.methods.push_back(std::move(m));
        }
    // Each event-handler entry is 3 words: name, code address and hook number.
    if (in.count(count, 3, "event handler count"))
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            DescribedHandler h;
            in.string(h.name, "event handler name");
            in.code(h.code, "event handler address", false);
            in.word(ignored, "hook number");
            h.hook = static_cast<int32_t>(ignored);
            d.handlers.push_back(std::move(h));
        }
    if (in.count(count, 2, "menu handler count"))
        for (uint32_t i = 0; i < count && in.ok(); ++i) {
            DescribedMenuHandler h;
            in.string(h.itemName, "menu item name");
            in.code(h.code, "menu handler address", false);
            d.menuHandlers.push_back(std::move(h));
        }
    // The virtual table is left in place: virtualTable points at its first entry, and each entry
    // is only checked to lie in the code segment.
    if (in.count(d.virtualCount, 1, "virtual method count")) {
        d.virtualTable = reinterpret_cast<const uint32_t*>(in.at());
        for (uint32_t i = 0; i < d.virtualCount && in.ok(); ++i) in.code(ignored, "virtual method address", false);
    }
    (void)ignored;
    return in.error();
}

std::string readProjectItem(uintptr_t address, int position, uint32_t classCount, const SegmentBounds& bounds,
                            ProjectItem& item) {
    // position counts from 0, while messages number items from 1.
    CheckedWords in(bounds, address, "project item " + std::to_string(position + 1));
    item.position = position;
    in.word(item.kind, "kind");
    uint32_t w = 0;
    switch (item.kind) {
        // A picture's bytes run from just after its value word to the end of the data segment; its
        // length is that remaining span, not a stored size.
        case kItemPicture:
            in.word(item.value, "value");
            item.bytes = reinterpret_cast<const uint8_t*>(in.at());
            if (in.ok()) item.length = static_cast<uint32_t>(bounds.dataEnd - in.at());
            break;
        case kItemMenuBar:
        case kItemSettings:
            // A settings item has an extra word before its length, which is read and dropped.
            if (item.kind == kItemSettings) in.word(w, "unused pointer");
            in.word(item.length, "length");
            item.bytes = reinterpret_cast<const uint8_t*>(in.at());
            if (in.ok() && !bounds.holdsData(in.at(), item.length))
                in.fail("its " + std::to_string(item.length) + " bytes run past the data segment");
            break;
        case kItemMovie:
        case kItemPlainObject1:
        case kItemPlainObject2:
        case kItemPlainObject3:
        case kItemCursor:
            in.word(item.value, "value");
            break;
        case kItemProjectObject:
            in.index(item.classIndex, classCount, false, "class index");
            // The variable word is an address in the data segment where buildProjectItem later
            // stores the new object.
            if (in.word(w, "variable address") && !bounds.holdsData(w, 4))
                in.fail("its variable lies outside the data segment");
            item.variable = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(w));
            break;
        // Here the length comes before a pointer, and the bytes lie elsewhere in the data segment
        // rather than after the item.
        case kItemDatabase:
            in.word(item.length, "length");
            in.word(w, "bytes pointer");
            item.bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(w));
            if (in.ok() && !bounds.holdsData(w, item.length)) in.fail("its bytes lie outside the data segment");
            in.word(item.value, "value A");
            in.word(item.valueB, "value B");
            break;
        default:
            break;  // unknown kinds are skipped
    }
    return in.error();
}

}  // namespace

std::string readProjectDescription(const uint32_t* description, const SegmentBounds& bounds,
                                   ProjectDescription& out) {
    CheckedWords in(bounds, reinterpret_cast<uintptr_t>(description), "the project description");
    uint32_t classCount = 0, itemCount = 0;
    std::vector<uint32_t> classPointers, itemPointers;
    // Each count is checked to leave room for its pointer table before the loop reads it, so these
    // loops stay inside the data segment.
    if (in.count(classCount, 1, "class count"))
        for (uint32_t i = 0; i < classCount; ++i) in.word(classPointers.emplace_back(), "class pointer");
    if (in.count(itemCount, 1, "item count"))
        for (uint32_t i = 0; i < itemCount; ++i) in.word(itemPointers.emplace_back(), "item pointer");
    // Nothing is read through the pointers unless both tables were read whole.
    if (!in.ok()) return in.error();

    // Built in a local and moved into out only on full success, so on a failure out is left
    // untouched.
    ProjectDescription d;
    d.classes.resize(classCount);
    for (uint32_t i = 0; i < classCount; ++i) {
        std::string failure = readClassDescriptor(classPointers[i], i, classCount, bounds, d.classes[i]);
        if (!failure.empty()) return failure;
    }
    d.items.resize(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        d.items[i].position = static_cast<int>(i);
        // A null item pointer leaves the slot with its default kind and only the position set.
        if (itemPointers[i] == 0) continue;
        std::string failure = readProjectItem(itemPointers[i], static_cast<int>(i), classCount, bounds, d.items[i]);
        if (!failure.empty()) return failure;
    }
    out = std::move(d);
    return {};
}

}  // namespace rt
