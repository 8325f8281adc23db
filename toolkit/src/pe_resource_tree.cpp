/*
 * Reads and writes the three-level resource tree of a PE file: type, then name, then language.
 * readResources walks the tree from the resource directory's file offset, following high-bit
 * targets into subdirectories and plain targets to data entries, and copies each resource's bytes
 * out. buildResourceSection does the reverse: it sorts and groups resources, sizes each region in
 * turn, and lays out directories, name strings, data entries and data in one buffer whose data
 * addresses are relative to the given section address. Names compare case-insensitively for ASCII
 * letters only.
 */
#include "pe_resource_tree.h"

#include <algorithm>
#include <map>

namespace imagetool {

namespace {

// Set in a name field it marks a string offset; set in a target it marks a subdirectory rather
// than a data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;

// Only ASCII a-z are folded; other UTF-16 units compare as they are.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Because names compare case-insensitively, "icon" and "ICON" are neither less than the other and
// end up adjacent.
bool keyLess(const ResourceKey& a, const ResourceKey& b) {
    // Named entries come first, sorted by name; then ids ascending.
    if (a.named != b.named) return a.named;
    if (!a.named) return a.id < b.id;
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char16_t x, char16_t y) { return upper(x) < upper(y); });
}

// Offsets it follows are relative to the start of the resource directory (rsrc_); any
// inconsistency throws through fail.
class TreeReader {
public:
    TreeReader(const PeFile& pe, std::size_t rsrc) : pe_(pe), b_(pe.bytes()), rsrc_(rsrc) {}

    struct Entry {
        ResourceKey key;
        std::uint32_t target;
    };

    std::vector<Entry> directory(std::uint32_t offset) {
        const std::size_t dir = rsrc_ + offset;
        pe_.need(dir, 16);
        // The header's named-entry and id-entry counts at offsets 12 and 14 together give the
        // entry count.
        const std::size_t count = std::size_t(readLE16(b_, dir + 12)) + readLE16(b_, dir + 14);
        // Directories may point at each other; a tree bigger than any real one is damaged.
        if ((entriesRead_ += count) > (1u << 20)) fail();
        pe_.need(dir + 16, count * 8);
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t name = readLE32(b_, dir + 16 + i * 8);
            entries.push_back({keyOf(name), readLE32(b_, dir + 20 + i * 8)});
        }
        return entries;
    }

    // The type and name levels must point at directories.
    std::uint32_t subdirectory(std::uint32_t target) {
        if (!(target & kHighBit)) fail();
        return target & ~kHighBit;
    }

    // The language level must point at a data entry, never a directory.
    std::uint32_t leaf(std::uint32_t target) {
        if (target & kHighBit) fail();
        return target;
    }

    [[noreturn]] void fail() { throw Error(pe_.what() + ": malformed resource directory"); }

private:
    // A high-bit name holds the offset of a UTF-16 string prefixed by its length in 16-bit units;
    // otherwise the value is a numeric id.
    ResourceKey keyOf(std::uint32_t name) {
        if (!(name & kHighBit)) return ResourceKey::number(name);
        const std::size_t at = rsrc_ + (name & ~kHighBit);
        pe_.need(at, 2);
        const std::size_t length = readLE16(b_, at);
        pe_.need(at + 2, length * 2);
        ResourceKey key;
        key.named = true;
        for (std::size_t i = 0; i < length; ++i) key.name += static_cast<char16_t>(readLE16(b_, at + 2 + i * 2));
        return key;
    }

    const PeFile& pe_;
    ByteView b_;
    std::size_t rsrc_;
    std::size_t entriesRead_ = 0;
};

std::size_t align(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

}  // namespace

// A named key never matches a numeric one, even when their text and number look alike.
bool ResourceKey::matches(const ResourceKey& other) const {
    if (named != other.named) return false;
    if (!named) return id == other.id;
    return name.size() == other.name.size() &&
           std::equal(name.begin(), name.end(), other.name.begin(),
                      [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

// Non-ASCII units become '?', so the result is meant for display, not for lookup.
std::string ResourceKey::display() const {
    if (!named) return std::to_string(id);
    std::string ascii;
    for (char16_t c : name) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

// A file with no resource directory yields an empty list; the order follows the tree as stored.
std::vector<Resource> readResources(const PeFile& pe) {
    std::vector<Resource> out;
    if (pe.resourceRva() == 0) return out;
    TreeReader tree(pe, pe.fileOffsetOf(pe.resourceRva(), 16));
    for (const auto& type : tree.directory(0))
        for (const auto& name : tree.directory(tree.subdirectory(type.target)))
            for (const auto& language : tree.directory(tree.subdirectory(name.target))) {
                const std::uint32_t entry = tree.leaf(language.target);
                // Data entries are also located relative to the directory start, while the RVA
                // inside each one is an image address mapped separately below.
                const std::size_t at = pe.fileOffsetOf(pe.resourceRva(), 16) + entry;
                pe.need(at, 16);
                const std::uint32_t rva = readLE32(pe.bytes(), at);
                const std::uint32_t size = readLE32(pe.bytes(), at + 4);
                Resource r;
                r.type = type.key;
                r.name = name.key;
                r.language = language.key.id;
                r.codePage = readLE32(pe.bytes(), at + 8);
                // Throws when the resource's bytes are not all present in the file contents of a
                // section.
                r.fileOffset = pe.fileOffsetOf(rva, size);
                r.bytes.assign(pe.bytes().begin() + r.fileOffset, pe.bytes().begin() + r.fileOffset + size);
                out.push_back(std::move(r));
            }
    return out;
}

// The returned bytes are meant to sit at sectionRva, since every data entry records sectionRva
// plus the data's offset.
Bytes buildResourceSection(const std::vector<Resource>& resources, std::uint32_t sectionRva) {
    // Group into type -> name -> language, each level sorted as Windows expects.
    std::vector<const Resource*> sorted;
    for (const auto& r : resources) sorted.push_back(&r);
    // Stable, so resources with equal type, name and language keep their input order; such
    // duplicates are all kept.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
        if (!a->type.matches(b->type)) return keyLess(a->type, b->type);
        if (!a->name.matches(b->name)) return keyLess(a->name, b->name);
        return a->language < b->language;
    });
    struct NameGroup {
        const ResourceKey* key;
        std::vector<const Resource*> languages;
    };
    struct TypeGroup {
        const ResourceKey* key;
        std::vector<NameGroup> names;
    };
    std::vector<TypeGroup> types;
    // After sorting, equal keys are adjacent, so a new group starts exactly when the key changes.
    for (const Resource* r : sorted) {
        if (types.empty() || !types.back().key->matches(r->type)) types.push_back({&r->type, {}});
        auto& names = types.back().names;
        if (names.empty() || !names.back().key->matches(r->name)) names.push_back({&r->name, {}});
        names.back().languages.push_back(r);
    }

    // Sizes: directories, then name strings, then data entries, then the data.
    auto directorySize = [](std::size_t entries) { return 16 + 8 * entries; };
    // Example: one type with two names of one language each gives 24 (root) + 32 (type) + 2 * 24
    // (languages) = 104 bytes of directories.
    std::size_t directories = directorySize(types.size());
    for (const auto& t : types) {
        directories += directorySize(t.names.size());
        for (const auto& n : t.names) directories += directorySize(n.languages.size());
    }
    std::size_t strings = 0;
    for (const auto& t : types) {
        if (t.key->named) strings += 2 + 2 * t.key->name.size();
        for (const auto& n : t.names)
            if (n.key->named) strings += 2 + 2 * n.key->name.size();
    }
    // Continuing the example with no names and two resources: entries start at 104, data at
    // align(136, 8) = 136, and a 5-byte resource pads the total to 144.
    const std::size_t entriesAt = align(directories + strings, 4);
    const std::size_t dataAt = align(entriesAt + 16 * resources.size(), 8);
    std::size_t total = dataAt;
    for (const Resource* r : sorted) total = align(total + r->bytes.size(), 8);

    Bytes out(total, 0);
    // Cursors for each region; directories start at 0 and strings right after all directories.
    std::size_t nextDirectory = 0, nextString = directories, nextEntry = entriesAt, nextData = dataAt;
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Ids go in the entry as they are; names are written at the next string slot and referenced by
    // offset with the high bit set.
    auto writeKey = [&](const ResourceKey& key) -> std::uint32_t {
        if (!key.named) return key.id;
        const std::size_t at = nextString;
        put16(at, static_cast<std::uint16_t>(key.name.size()));
        for (std::size_t i = 0; i < key.name.size(); ++i) put16(at + 2 + 2 * i, key.name[i]);
        nextString += 2 + 2 * key.name.size();
        return static_cast<std::uint32_t>(at) | kHighBit;
    };
    // A directory header with `named`/`ids` counts; returns where its entries go.
    auto openDirectory = [&](std::size_t named, std::size_t ids) {
        const std::size_t at = nextDirectory;
        put16(at + 12, static_cast<std::uint16_t>(named));
        put16(at + 14, static_cast<std::uint16_t>(ids));
        nextDirectory += directorySize(named + ids);
        return at + 16;
    };
    auto countNamed = [](auto& list, auto keyOf) {
        std::size_t n = 0;
        for (auto& item : list) n += keyOf(item)->named;
        return n;
    };

    // Sorting puts named keys first, matching the named count written before the id count.
    const std::size_t typeNamed = countNamed(types, [](const TypeGroup& t) { return t.key; });
    std::size_t typeSlot = openDirectory(typeNamed, types.size() - typeNamed);
    for (const auto& t : types) {
        writeLE32(out, typeSlot, writeKey(*t.key));
        // The child directory is opened right after this, at nextDirectory, so directories are
        // laid out depth-first and fill exactly the space counted above.
        writeLE32(out, typeSlot + 4, static_cast<std::uint32_t>(nextDirectory) | kHighBit);
        typeSlot += 8;
        const std::size_t nameNamed = countNamed(t.names, [](const NameGroup& n) { return n.key; });
        std::size_t nameSlot = openDirectory(nameNamed, t.names.size() - nameNamed);
        for (const auto& n : t.names) {
            writeLE32(out, nameSlot, writeKey(*n.key));
            writeLE32(out, nameSlot + 4, static_cast<std::uint32_t>(nextDirectory) | kHighBit);
            nameSlot += 8;
            std::size_t languageSlot = openDirectory(0, n.languages.size());
            for (const Resource* r : n.languages) {
                writeLE32(out, languageSlot, r->language);
                // A language entry points at its data entry without the high bit, marking it as a
                // leaf.
                writeLE32(out, languageSlot + 4, static_cast<std::uint32_t>(nextEntry));
                languageSlot += 8;
                // The data entry holds sectionRva plus the data's offset, size and code page; its
                // last 4 bytes stay zero.
                writeLE32(out, nextEntry, sectionRva + static_cast<std::uint32_t>(nextData));
                writeLE32(out, nextEntry + 4, static_cast<std::uint32_t>(r->bytes.size()));
                writeLE32(out, nextEntry + 8, r->codePage);
                nextEntry += 16;
                std::copy(r->bytes.begin(), r->bytes.end(), out.begin() + nextData);
                nextData = align(nextData + r->bytes.size(), 8);
            }
        }
    }
    return out;
}

}  // namespace imagetool
