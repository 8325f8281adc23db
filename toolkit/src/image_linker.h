#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "coff_object.h"

namespace imagetool {

enum class Segment { Code, Data };

// One fix-up chain: every call/jmp rel32 field that calls the named routine.
// The code bytes already hold the links (each site the next site's offset, 0 last).
struct ImportChain {
    std::string name;
    std::vector<std::uint32_t> sites;  // ascending; sites.front() is the chain head
};

// A 32-bit word of the data segment that gets a base address added at load.
struct DataRelocation {
    std::uint32_t offset;
    Segment base;
};

struct DefinedSymbol {
    Segment segment;
    std::uint32_t offset;
    std::string name;  // COFF name, e.g. "_ImageMain"
};

struct LinkedImage {
    Bytes code;
    Bytes data;  // word 0 is the entry routine's code offset
    std::vector<ImportChain> imports;
    std::vector<std::uint32_t> dataAddressSites;  // code offsets that get the data base added
    std::vector<DataRelocation> dataRelocations;  // sorted by offset
    std::vector<DefinedSymbol> symbols;           // defined globals, by segment then offset
};

// Lays out the objects (in order) into a code and a data segment, resolves their
// symbols and applies their relocations. Throws Error for anything the image
// format cannot express.
LinkedImage linkImage(std::vector<CoffObject> objects, const std::string& entryName);

}  // namespace imagetool
