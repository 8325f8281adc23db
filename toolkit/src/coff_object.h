#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace imagetool {

namespace coff {
constexpr std::uint16_t kMachineI386 = 0x14C;

constexpr std::uint32_t kScnCntCode = 0x00000020;
constexpr std::uint32_t kScnCntInitializedData = 0x00000040;
constexpr std::uint32_t kScnCntUninitializedData = 0x00000080;
constexpr std::uint32_t kScnLnkInfo = 0x00000200;
constexpr std::uint32_t kScnLnkRemove = 0x00000800;
constexpr std::uint32_t kScnLnkComdat = 0x00001000;
constexpr std::uint32_t kScnLnkNRelocOverflow = 0x01000000;
constexpr std::uint32_t kScnMemDiscardable = 0x02000000;

constexpr std::uint16_t kRelDir32 = 0x06;
constexpr std::uint16_t kRelDir32NB = 0x07;
constexpr std::uint16_t kRelSection = 0x0A;
constexpr std::uint16_t kRelSecRel = 0x0B;
constexpr std::uint16_t kRelRel32 = 0x14;

constexpr std::uint8_t kClassExternal = 2;
constexpr std::uint8_t kClassStatic = 3;
constexpr std::uint8_t kClassWeakExternal = 105;

constexpr std::int16_t kSectionUndefined = 0;
constexpr std::int16_t kSectionAbsolute = -1;

constexpr std::uint8_t kComdatNoDuplicates = 1;
constexpr std::uint8_t kComdatAssociative = 5;
}  // namespace coff

struct CoffRelocation {
    std::uint32_t offset;       // within the section
    std::uint32_t symbolIndex;  // index into the symbol table (aux slots included)
    std::uint16_t type;
};

struct CoffSection {
    std::string name;
    std::uint32_t characteristics = 0;
    std::uint32_t alignment = 1;
    std::uint32_t size = 0;
    Bytes data;  // empty for uninitialised data
    std::vector<CoffRelocation> relocations;

    // COMDAT sections: the symbol that names the copy, and how duplicates are chosen.
    std::string comdatSymbol;
    std::uint8_t comdatSelection = 0;
    std::uint16_t comdatAssociate = 0;  // 1-based section number for associative sections

    bool isComdat() const { return (characteristics & coff::kScnLnkComdat) != 0; }
    bool isUninitialised() const { return (characteristics & coff::kScnCntUninitializedData) != 0; }
};

struct CoffSymbol {
    bool isAuxSlot = false;  // aux records occupy symbol-table slots but are not symbols
    std::string name;
    std::uint32_t value = 0;
    std::int16_t section = 0;  // 1-based; 0 undefined, -1 absolute, -2 debug
    std::uint8_t storageClass = 0;
    std::uint32_t weakTagIndex = 0;  // weak externals: the default definition
    bool hasWeakTag = false;

    bool isGlobal() const {
        return storageClass == coff::kClassExternal || storageClass == coff::kClassWeakExternal;
    }
    bool isCommon() const {
        return storageClass == coff::kClassExternal && section == coff::kSectionUndefined && value > 0;
    }
    bool isUndefinedReference() const {
        return isGlobal() && section == coff::kSectionUndefined && !isCommon();
    }
};

struct CoffObject {
    std::string name;  // for messages: "app.o" or "libgcc.a(_divdi3.o)"
    std::vector<CoffSection> sections;
    std::vector<CoffSymbol> symbols;

    const CoffSection& sectionByNumber(std::int16_t number) const { return sections.at(number - 1); }
};

// Reads an i386 COFF object; throws Error naming the object when it is not one.
CoffObject parseCoffObject(std::string name, ByteView bytes);

bool looksLikeI386Coff(ByteView bytes);

}  // namespace imagetool
