#pragma once
#include <cstdint>
#include <map>

#include "byte_io.h"

namespace imagetool {

// Numbered resources (1-based) packed as: big-endian count C, C big-endian offsets
// relative to the end of the offset table, then the resources in number order.
// Numbers not supplied below the highest get zero-length entries.
Bytes buildResourceBlock(const std::map<std::uint32_t, Bytes>& resources);

constexpr std::uint32_t kMaxResourceNumber = 65535;

}  // namespace imagetool
