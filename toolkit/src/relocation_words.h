#pragma once
#include <cstdint>
#include <vector>

#include "byte_io.h"
#include "image_linker.h"

namespace imagetool {

// Encodes the relocated data words as skip words (0x8000 | bytes-1, up to 4096
// bytes) and run words (0x4000 | n-1 for the code base, 0x4200 | n-1 for the data
// base, up to 512 consecutive words). Relocations must be sorted and not overlap.
std::vector<std::uint16_t> encodeRelocationWords(const std::vector<DataRelocation>& relocations);

Bytes relocationWordBytes(const std::vector<std::uint16_t>& words);

}  // namespace imagetool
