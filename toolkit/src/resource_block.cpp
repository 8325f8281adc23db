/*
 * Packs numbered resources into the header's block format. The count is the highest number
 * present, so numbers missing below it get offsets but no bytes.
 */
#include "resource_block.h"

namespace imagetool {

Bytes buildResourceBlock(const std::map<std::uint32_t, Bytes>& resources) {
    // For example, {1: 3 bytes, 3: 5 bytes} gives count 3, offsets 0, 3 and 3, then 8 data bytes
    // in map order.
    const std::uint32_t count = resources.empty() ? 0 : resources.rbegin()->first;
    if (resources.count(0) || count > kMaxResourceNumber)
        throw Error("resource numbers must be 1 to " + std::to_string(kMaxResourceNumber));
    Bytes block;
    appendBE32(block, count);
    std::uint64_t offset = 0;
    for (std::uint32_t n = 1; n <= count; ++n) {
        // Checked before each offset is written, so the last resource may still run past 4 GB.
        if (offset > 0xFFFFFFFFu) throw Error("resources exceed 4 GB");
        appendBE32(block, static_cast<std::uint32_t>(offset));
        if (auto it = resources.find(n); it != resources.end()) offset += it->second.size();
    }
    for (const auto& [number, content] : resources) appendBytes(block, content);
    return block;
}

}  // namespace imagetool
