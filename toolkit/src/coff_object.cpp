/*
 * Parses an i386 COFF object file into sections, relocations and symbols. The string table after
 * the symbol table is found first so that long section and symbol names can be resolved. Sections
 * are read next with their raw data and relocations, then symbols with their auxiliary slots. Two
 * later passes record each COMDAT section's selection and COMDAT symbol, and reject a
 * non-associative COMDAT section that has no symbol.
 */
#include "coff_object.h"


namespace imagetool {

namespace {

constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::size_t kRelocationSize = 10;

std::string fixedName(ByteView b, std::size_t at) {
    return boundedString(b.data() + at, 8);
}

std::string stringTableEntry(ByteView strings, std::uint32_t offset, const std::string& objectName) {
    if (offset >= strings.size()) throw Error(objectName + ": bad string table offset");
    // The entry runs to its NUL or to the end of the table.
    return boundedString(strings.data() + offset, strings.size() - offset);
}

// Bits 20-23 encode 2^(n-1): e.g. code 5 gives 16; code 15 falls back to 1.
std::uint32_t alignmentFromCharacteristics(std::uint32_t characteristics) {
    std::uint32_t code = (characteristics >> 20) & 0xF;
    if (code == 0) return 16;  // unspecified: the COFF default
    if (code > 14) return 1;
    return 1u << (code - 1);
}

}  // namespace

// Offset 16 holds the optional header size, which must be 0 for an object.
bool looksLikeI386Coff(ByteView bytes) {
    return bytes.size() >= kFileHeaderSize && readLE16(bytes, 0) == coff::kMachineI386 &&
           readLE16(bytes, 16) == 0;  // objects carry no optional header
}

CoffObject parseCoffObject(std::string name, ByteView b) {
    if (!looksLikeI386Coff(b)) throw Error(name + ": not an i386 COFF object");
    CoffObject obj;
    obj.name = std::move(name);
    const std::string& what = obj.name;

    const std::uint16_t sectionCount = readLE16(b, 2);
    const std::uint32_t symbolTable = readLE32(b, 8);
    const std::uint32_t symbolCount = readLE32(b, 12);

    ByteView strings;
    // With no symbols the string table stays empty, so any long name then fails in
    // stringTableEntry.
    if (symbolCount > 0) {
        // The extra 4 bytes cover the string table's size word.
        requireRange(b, symbolTable, std::size_t(symbolCount) * kSymbolSize + 4, what);
        const std::size_t stringsAt = symbolTable + std::size_t(symbolCount) * kSymbolSize;
        const std::uint32_t stringsSize = readLE32(b, stringsAt);
        // The stored size counts its own 4-byte word, so offsets are measured from stringsAt.
        requireRange(b, stringsAt, stringsSize, what);
        strings = b.subspan(stringsAt, stringsSize);
    }

    requireRange(b, kFileHeaderSize, std::size_t(sectionCount) * kSectionHeaderSize, what);
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t h = kFileHeaderSize + std::size_t(i) * kSectionHeaderSize;
        CoffSection s;
        s.name = fixedName(b, h);
        if (s.name.size() > 1 && s.name[0] == '/') {
            // "/123": decimal offset of the long name in the string table.
            s.name = stringTableEntry(strings, static_cast<std::uint32_t>(std::stoul(s.name.substr(1))), what);
        }
        s.size = readLE32(b, h + 16);
        const std::uint32_t rawAt = readLE32(b, h + 20);
        const std::uint32_t relocAt = readLE32(b, h + 24);
        std::uint32_t relocCount = readLE16(b, h + 32);
        s.characteristics = readLE32(b, h + 36);
        s.alignment = alignmentFromCharacteristics(s.characteristics);
        // Uninitialised sections have a size but no file data.
        if (!s.isUninitialised() && s.size > 0) {
            requireRange(b, rawAt, s.size, what);
            s.data.assign(b.begin() + rawAt, b.begin() + rawAt + s.size);
        }
        std::size_t firstReloc = 0;
        // On overflow the first entry's address field holds the real count, and that entry is
        // skipped.
        if ((s.characteristics & coff::kScnLnkNRelocOverflow) && relocCount == 0xFFFF) {
            requireRange(b, relocAt, kRelocationSize, what);
            relocCount = readLE32(b, relocAt);  // the first entry holds the real count
            firstReloc = 1;
        }
        requireRange(b, relocAt, std::size_t(relocCount) * kRelocationSize, what);
        for (std::size_t r = firstReloc; r < relocCount; ++r) {
            const std::size_t at = relocAt + r * kRelocationSize;
            s.relocations.push_back({readLE32(b, at), readLE32(b, at + 4), readLE16(b, at + 8)});
        }
        obj.sections.push_back(std::move(s));
    }

    obj.symbols.resize(symbolCount);
    for (std::uint32_t i = 0; i < symbolCount; ++i) {
        const std::size_t at = symbolTable + std::size_t(i) * kSymbolSize;
        CoffSymbol& sym = obj.symbols[i];
        // First four bytes zero means the next four are a string table offset.
        sym.name = readLE32(b, at) == 0 ? stringTableEntry(strings, readLE32(b, at + 4), what) : fixedName(b, at);
        sym.value = readLE32(b, at + 8);
        // Read as signed so the special negative section numbers stay below zero; only numbers
        // above the section count are rejected.
        sym.section = static_cast<std::int16_t>(readLE16(b, at + 12));
        sym.storageClass = b[at + 16];
        const std::uint8_t auxCount = b[at + 17];
        if (sym.section > static_cast<std::int32_t>(obj.sections.size()))
            throw Error(what + ": symbol '" + sym.name + "' names a section that does not exist");
        // The aux slot is read only when it exists within the table.
        if (auxCount > 0 && i + 1 < symbolCount) {
            const std::size_t aux = at + kSymbolSize;
            if (sym.storageClass == coff::kClassWeakExternal) {
                sym.weakTagIndex = readLE32(b, aux);
                sym.hasWeakTag = true;
            } else if (sym.storageClass == coff::kClassStatic && sym.section > 0 && sym.value == 0) {
                CoffSection& s = obj.sections[sym.section - 1];
                if (s.isComdat() && s.comdatSelection == 0 && sym.name == s.name) {
                    s.comdatSelection = b[aux + 14];
                    s.comdatAssociate = readLE16(b, aux + 12);
                }
            }
        }
        // Aux slots are marked and skipped by advancing i, so later loops ignore them.
        for (std::uint8_t k = 0; k < auxCount && i + 1 < symbolCount; ++k) obj.symbols[++i].isAuxSlot = true;
    }

    // The COMDAT symbol of a section is the first symbol after its section definition
    // that lies in that section.
    for (std::size_t i = 0; i < obj.symbols.size(); ++i) {
        const CoffSymbol& sym = obj.symbols[i];
        if (sym.isAuxSlot || sym.section <= 0) continue;
        CoffSection& s = obj.sections[sym.section - 1];
        // The section's own definition symbol is skipped; associative sections need no COMDAT
        // symbol.
        if (s.isComdat() && s.comdatSelection != 0 && s.comdatSelection != coff::kComdatAssociative &&
            s.comdatSymbol.empty() && !(sym.storageClass == coff::kClassStatic && sym.name == s.name && sym.value == 0))
            s.comdatSymbol = sym.name;
    }
    for (const auto& s : obj.sections) {
        if (s.isComdat() && s.comdatSelection != coff::kComdatAssociative && s.comdatSymbol.empty())
            throw Error(what + ": COMDAT section " + s.name + " has no COMDAT symbol");
    }
    return obj;
}

}  // namespace imagetool
