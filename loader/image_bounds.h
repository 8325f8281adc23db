// Where the image's data and code segments lie, for checking what the image
// hands over by pointer (the project description, settings, descriptors)
// before anything is read through it. Normally the loaded image's segments;
// tests set their own.
#pragma once

#include <cstdint>

namespace rt {

struct SegmentBounds {
    uintptr_t dataBegin = 0, dataEnd = 0;  // [begin, end)
    uintptr_t codeBegin = 0, codeEnd = 0;

    // True when [address, address + size) lies inside the data segment.
    bool holdsData(uintptr_t address, uint64_t size) const {
        return address >= dataBegin && address <= dataEnd && size <= dataEnd - address;
    }
    bool holdsCode(uintptr_t address) const { return address >= codeBegin && address < codeEnd; }
};

// The loaded image's segments, unless tests have set others.
SegmentBounds imageSegmentBounds();
// Tests: use these bounds instead; null returns to the loaded image.
void setSegmentBoundsOverride(const SegmentBounds* bounds);

}  // namespace rt
