#pragma once
// The whole resource directory of a PE file, read into a flat list and written
// back as a new resource section. Type and name keys are either integer ids or
// UTF-16 names, kept exactly so that nothing is lost on the way through.
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"
#include "pe_file.h"

namespace imagetool {

struct ResourceKey {
    bool named = false;
    std::uint32_t id = 0;
    std::u16string name;

    static ResourceKey number(std::uint32_t id) { return {false, id, {}}; }
    static ResourceKey text(const std::string& ascii) { return {true, 0, std::u16string(ascii.begin(), ascii.end())}; }
    bool matches(const ResourceKey& other) const;  // names without regard to ASCII case
    std::string display() const;                   // "14" or "PICKLE"
};

struct Resource {
    ResourceKey type, name;
    std::uint32_t language = 0, codePage = 0;
    Bytes bytes;
    std::size_t fileOffset = 0;  // where the bytes were found (reading only)
};

// Standard resource type ids.
constexpr std::uint32_t kIconType = 3, kGroupIconType = 14, kVersionType = 16;

// Throws Error (naming the file) on a malformed directory; no resources gives an empty list.
std::vector<Resource> readResources(const PeFile& pe);

// A resource section image for `resources`, to be mapped at `sectionRva`.
Bytes buildResourceSection(const std::vector<Resource>& resources, std::uint32_t sectionRva);

}  // namespace imagetool
