/*
 * Classifies an embedded plug-in file and lists the classes and controls it registers, reading the
 * PE image without loading it. DllView turns rvas and stored addresses into optional words,
 * strings and identifiers, answering nullopt instead of throwing. describePlugin collects every
 * address that a 32-bit absolute relocation patches. It tests each address first as a control
 * record, then as a class extension, then as a class definition. Spans claimed by accepted records
 * are skipped by the later passes.
 */
#include "plugin_scan.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "pe_file.h"

namespace imagetool {

namespace {

// These index the PE data directory table: the export table and the base relocation table.
constexpr std::uint32_t kExportDirectory = 0, kRelocationDirectory = 5;
// Upper bound on any record count; a larger count marks a field as not a definition.
constexpr std::uint32_t kMaxDefinitions = 4096;

// Every accessor answers nullopt or false on an unmapped or malformed spot, so guessing at record
// layouts never throws.
class DllView {
public:
    explicit DllView(const PeFile& pe) : pe_(pe) {}

    std::optional<std::uint32_t> word(std::uint32_t rva) const {
        try {
            // Any Error from mapping the four bytes to a file offset or reading them becomes
            // nullopt.
            return readLE32(pe_.bytes(), pe_.fileOffsetOf(rva, 4));
        } catch (const Error&) {
            return std::nullopt;
        }
    }
    // A field holding an address inside the DLL, as an rva.
    std::optional<std::uint32_t> pointer(std::uint32_t rva) const {
        auto va = word(rva);
        if (!va || *va < pe_.imageBase()) return std::nullopt;
        // Stored values are virtual addresses; e.g. with image base 0x10000000 a stored 0x10003000
        // becomes rva 0x3000, accepted only if a section covers it.
        const std::uint32_t target = *va - pe_.imageBase();
        if (!pe_.sectionOf(target)) return std::nullopt;
        return target;
    }
    std::optional<std::string> cString(std::uint32_t rva, std::size_t limit = 1024) const {
        const PeSection* s = pe_.sectionOf(rva);
        // Only bytes present in the file are read, so an rva in a section's zero-filled tail
        // yields nullopt.
        if (!s || rva - s->virtualAddress >= s->rawSize) return std::nullopt;
        const std::size_t at = std::size_t(s->rawOffset) + (rva - s->virtualAddress);
        const std::size_t end = std::min<std::size_t>(std::size_t(s->rawOffset) + s->rawSize, pe_.bytes().size());
        std::string text;
        // A control byte other than tab rejects the string. So does reaching the section's raw end
        // or `limit` characters without a terminating zero.
        for (std::size_t i = at; i < end && text.size() < limit; ++i) {
            if (pe_.bytes()[i] == 0) return text;
            if (!std::isprint(pe_.bytes()[i]) && pe_.bytes()[i] != '\t') return std::nullopt;
            text += static_cast<char>(pe_.bytes()[i]);
        }
        return std::nullopt;
    }
    std::optional<std::string> identifierAt(std::uint32_t fieldRva) const {
        auto target = pointer(fieldRva);
        if (!target) return std::nullopt;
        auto text = cString(*target, 255);
        // An identifier starts with a letter or underscore and continues with letters, digits or
        // underscores, at most 254 characters.
        if (!text || text->empty() || !(std::isalpha((unsigned char)(*text)[0]) || (*text)[0] == '_')) return std::nullopt;
        for (char c : *text)
            if (!std::isalnum((unsigned char)c) && c != '_') return std::nullopt;
        return text;
    }
    bool isCode(std::uint32_t fieldRva) const {
        auto target = pointer(fieldRva);
        if (!target) return false;
        const PeSection* s = pe_.sectionOf(*target);
        // In the PE format 0x20 marks a section as containing code and 0x20000000 as executable;
        // either flag is enough.
        return s && (s->characteristics & 0x20000020u);
    }
    const PeFile& pe() const { return pe_; }

private:
    const PeFile& pe_;
};

// Offsets 24 and 32 of the export directory hold the number of names and the rva of the
// name-pointer array; more than 65536 names is taken as a damaged table.
bool hasExport(const PeFile& pe, const DllView& dll, const std::string& wanted) {
    const auto [rva, size] = pe.directory(kExportDirectory);
    if (!rva || !size) return false;
    const auto names = dll.word(rva + 24), table = dll.word(rva + 32);
    if (!names || !table || *names > kMaxDefinitions * 16) return false;
    for (std::uint32_t i = 0; i < *names; ++i) {
        const auto name = dll.word(*table + 4 * i);
        if (!name) return false;
        if (dll.cString(*name) == wanted) return true;
    }
    return false;
}

// Returns the targets sorted and without duplicates; a block smaller than its 8-byte header ends
// the walk, since it would never advance.
std::vector<std::uint32_t> relocatedAddressTargets(const PeFile& pe, const DllView& dll) {
    std::set<std::uint32_t> targets;
    const auto [rva, size] = pe.directory(kRelocationDirectory);
    for (std::uint32_t at = rva; rva && at + 8 <= rva + size;) {
        const auto page = dll.word(at), blockSize = dll.word(at + 4);
        if (!page || !blockSize || *blockSize < 8) break;
        for (std::uint32_t e = 8; e + 2 <= *blockSize; e += 2) {
            auto entry = dll.word(at + e);
            if (!entry) break;
            // Each entry is 16 bits: the type in the top four bits and the offset within the
            // block's page in the low twelve. A full word is read and only its low half is used.
            const std::uint16_t value = static_cast<std::uint16_t>(*entry);
            if ((value >> 12) != 3) continue;  // 32-bit absolute addresses only
            if (auto target = dll.pointer(*page + (value & 0x0FFF))) targets.insert(*target);
        }
        // Blocks are stepped by their size rounded up to 4, e.g. a size of 10 advances 12.
        at += (*blockSize + 3) & ~3u;
    }
    return {targets.begin(), targets.end()};
}

// An array of `count` records of `size` bytes at the pointer field, each
// passing `valid`; records a claimed span so the records are not read again
// as definitions of their own.
template <typename Valid>
bool validArray(const DllView& dll, std::uint32_t pointerField, std::uint32_t countField, std::uint32_t size,
                Valid valid, std::vector<std::pair<std::uint32_t, std::uint32_t>>& claimed) {
    // A zero count is valid and claims nothing, whatever the pointer field holds.
    const auto count = dll.word(countField);
    if (!count || *count > kMaxDefinitions) return false;
    if (*count == 0) return true;
    const auto at = dll.pointer(pointerField);
    if (!at) return false;
    for (std::uint32_t i = 0; i < *count; ++i)
        if (!valid(*at + i * size)) return false;
    claimed.emplace_back(*at, *at + *count * size);
    return true;
}

}  // namespace

void describePlugin(ByteView file, PluginInfo& plugin) {
    std::optional<PeFile> pe;
    // Any Error while parsing the headers classifies the file as not a DLL and leaves hasMain and
    // the lists untouched.
    try {
        pe.emplace(file, plugin.fileName);
    } catch (const Error& e) {
        plugin.kind = "not a Windows DLL";
        return;
    }
    if (pe->is64Bit()) {
        plugin.kind = "64-bit DLL, which a 32-bit runtime cannot load";
        return;
    }
    plugin.kind = pe->isDll() ? "plug-in DLL" : "Windows executable, not a DLL";
    const DllView dll(*pe);
    plugin.hasMain = hasExport(*pe, dll, "MORXPluginMain");

    std::vector<std::pair<std::uint32_t, std::uint32_t>> claimed;
    // True when rva falls inside a span already taken by an accepted record or its member arrays.
    auto isClaimed = [&](std::uint32_t rva) {
        return std::any_of(claimed.begin(), claimed.end(), [&](auto& span) { return rva >= span.first && rva < span.second; });
    };
    // A field counts as text when it points into a section at a printable, zero-terminated string.
    auto text = [&](std::uint32_t field) { return dll.pointer(field) && dll.cString(*dll.pointer(field)); };
    auto property40 = [&](std::uint32_t at) { return dll.identifierAt(at + 4) && text(at + 8); };
    // Version 1 property records are 20 bytes but are checked by the same fields as the 40-byte
    // ones: an identifier pointer at +4 and a text pointer at +8.
    auto property20 = property40;
    auto method12 = [&](std::uint32_t at) { return text(at + 8); };
    auto method8 = [&](std::uint32_t at) { return text(at + 4); };
    auto event8 = [&](std::uint32_t at) { return text(at); };

    std::vector<std::string> classNames, extensions;
    const std::vector<std::uint32_t> targets = relocatedAddressTargets(*pe, dll);
    // Controls and extensions first: their member arrays are then claimed.
    for (std::uint32_t at : targets) {
        const auto version = dll.word(at);
        const auto name = dll.identifierAt(at + 4);
        const auto dataSize = dll.word(at + 8);
        // A candidate control needs a version word, an identifier name at +4 and a data size of at
        // most 1 MiB at +8.
        if (!version || !name || !dataSize || *dataSize > (1u << 20)) continue;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        bool control = false;
        // Versions 3 and 4 keep the property, method and event arrays as pointer and count pairs
        // at +32, +40 and +48. Version 1 keeps them at +24, +32 and +40, with smaller property and
        // method records. Every array must validate in full.
        if (*version == 3 || *version == 4)
            control = validArray(dll, at + 32, at + 36, 40, property40, spans) &&
                      validArray(dll, at + 40, at + 44, 12, method12, spans) &&
                      validArray(dll, at + 48, at + 52, 8, event8, spans);
        else if (*version == 1)
            control = validArray(dll, at + 24, at + 28, 20, property20, spans) &&
                      validArray(dll, at + 32, at + 36, 8, method8, spans) &&
                      validArray(dll, at + 40, at + 44, 8, event8, spans);
        if (control) {
            plugin.controls.push_back(*name);
            claimed.insert(claimed.end(), spans.begin(), spans.end());
            // The control record itself is claimed as 76 bytes for either version.
            claimed.emplace_back(at, at + 76);
        }
    }
    // Extension pass: an unclaimed record with an identifier name whose three member arrays
    // validate, with at least one count nonzero. The pointers are at +28, +36 and +44, the counts
    // at +32, +40 and +48, and the record claims 52 bytes.
    for (std::uint32_t at : targets) {
        if (isClaimed(at)) continue;
        const auto name = dll.identifierAt(at + 4);
        if (!name) continue;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        const auto properties = dll.word(at + 32), methods = dll.word(at + 40), events = dll.word(at + 48);
        const bool members = properties && methods && events && (*properties || *methods || *events);
        if (members && validArray(dll, at + 28, at + 32, 40, property40, spans) &&
            validArray(dll, at + 36, at + 40, 12, method12, spans) && validArray(dll, at + 44, at + 48, 8, event8, spans)) {
            extensions.push_back(*name);
            claimed.insert(claimed.end(), spans.begin(), spans.end());
            claimed.emplace_back(at, at + 52);
        }
    }
    // Class pass: the constructor at +20 and destructor at +24 must each be zero or point into a
    // code section, and not both be zero.
    for (std::uint32_t at : targets) {
        if (isClaimed(at)) continue;
        const auto name = dll.identifierAt(at + 4);
        const auto constructor = dll.word(at + 20), destructor = dll.word(at + 24);
        if (!name || !constructor || !destructor) continue;
        const bool constructorOk = *constructor == 0 || dll.isCode(at + 20);
        const bool destructorOk = *destructor == 0 || dll.isCode(at + 24);
        if (constructorOk && destructorOk && (*constructor || *destructor)) classNames.push_back(*name);
    }
    // Compares case-insensitively byte by byte, e.g. "Window" matches "WINDOW".
    auto sameName = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
               });
    };
    plugin.classes = classNames;
    // An extension of a class this plug-in defines adds its members; one of
    // another class is shown as an extension of it.
    for (const auto& e : extensions)
        if (std::none_of(classNames.begin(), classNames.end(), [&](const std::string& c) { return sameName(c, e); }))
            plugin.classes.push_back(e + " (extended)");
}

}  // namespace imagetool
