/*
 * Produces an executable that runs an existing application on this runtime: a copy of the runtime,
 * optionally with its resources rebuilt, followed by the application's blocks through
 * appendedExecutable. rehostedExecutable decides which of the old executable's resources to carry
 * over and merges them with the runtime's own. It hands the merged list to withResources, which
 * parses the runtime's PE headers, appends a new section holding the built resource tree, adds a
 * header for it after the existing section headers and points the resource data directory at it.
 * The runtime's own resource section stays in the file, but the directory no longer refers to it.
 */
#include "rehost.h"

#include <algorithm>

#include "pe_file.h"
#include "pe_resource_tree.h"

namespace imagetool {

namespace {

// Slot 2 of the PE data directory is the resource table.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
// Initialised data, readable.
constexpr std::uint32_t kResourceSectionFlags = 0x40000040u;

// Rounds v up to a multiple of `to`, for example alignUp(0x5A300, 0x1000) = 0x5B000; a zero
// alignment leaves v unchanged.
std::uint64_t alignUp(std::uint64_t v, std::uint64_t to) { return to ? (v + to - 1) / to * to : v; }

// Only numeric resource types can match; a named type never equals an id.
bool ofType(const Resource& r, std::uint32_t type) { return !r.type.named && r.type.id == type; }

}  // namespace

Bytes withResources(ByteView runtimeBytes, const std::vector<Resource>& resources) {
    const PeFile pe(runtimeBytes, "the runtime executable");
    if (pe.is64Bit()) throw Error("the runtime executable is a 64-bit program");
    // The new 40-byte section header goes directly behind the last existing one.
    const std::size_t headerAt = pe.sectionTableOffset() + 40 * pe.sections().size();
    // No section data is moved, so the extra header must end before the first raw data of any
    // section that has some, or before SizeOfHeaders if that comes sooner.
    std::uint64_t firstRaw = pe.sizeOfHeaders();
    for (const auto& s : pe.sections())
        if (s.rawSize) firstRaw = std::min<std::uint64_t>(firstRaw, s.rawOffset);
    if (headerAt + 40 > firstRaw)
        throw Error("the runtime executable has no room for one more section header");

    // The end of the image in memory takes the larger of each section's virtual and raw sizes, so
    // the new section cannot overlap any section's mapped bytes.
    std::uint64_t virtualEnd = 0;
    for (const auto& s : pe.sections())
        virtualEnd = std::max<std::uint64_t>(virtualEnd, std::uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize));
    const std::uint32_t sectionRva = static_cast<std::uint32_t>(alignUp(virtualEnd, pe.sectionAlignment()));
    // The tree is built knowing its own RVA, because PE resource data entries address their bytes
    // by RVA.
    const Bytes section = buildResourceSection(resources, sectionRva);

    // The new section's contents go behind everything the file holds (the
    // symbol table included), aligned as the file's sections are.
    Bytes out(runtimeBytes.begin(), runtimeBytes.end());
    // Pads the copy to the file alignment so that the new section's raw data starts on an aligned
    // offset.
    out.resize(alignUp(out.size(), pe.fileAlignment()), 0);
    const std::uint64_t rawOffset = out.size();
    const std::uint64_t rawSize = alignUp(section.size(), pe.fileAlignment());
    appendBytes(out, section);
    out.resize(rawOffset + rawSize, 0);
    // PE file offsets and sizes are 32-bit fields.
    if (out.size() > 0xFFFFFFFFu) throw Error("the rehosted executable would exceed 4 GB");

    const char name[8] = {'.', 'r', 's', 'r', 'c', '2', 0, 0};
    std::copy(name, name + 8, out.begin() + headerAt);
    // VirtualSize, VirtualAddress, SizeOfRawData and PointerToRawData: the virtual size is the
    // unpadded length, and the raw size is the padded one.
    writeLE32(out, headerAt + 8, static_cast<std::uint32_t>(section.size()));
    writeLE32(out, headerAt + 12, sectionRva);
    writeLE32(out, headerAt + 16, static_cast<std::uint32_t>(rawSize));
    writeLE32(out, headerAt + 20, static_cast<std::uint32_t>(rawOffset));
    // The relocation and line-number pointers and counts at bytes 24 to 35 are cleared, since the
    // section has neither.
    for (std::size_t field = 24; field < 36; field += 4) writeLE32(out, headerAt + field, 0);
    writeLE32(out, headerAt + 36, kResourceSectionFlags);

    const std::size_t pe32 = pe.peHeaderOffset();
    const std::size_t optional = pe.optionalHeaderOffset();
    const std::uint16_t sections = static_cast<std::uint16_t>(pe.sections().size() + 1);
    // NumberOfSections is a 16-bit little-endian field 6 bytes past the PE signature.
    out[pe32 + 6] = static_cast<std::uint8_t>(sections);
    out[pe32 + 7] = static_cast<std::uint8_t>(sections >> 8);
    // SizeOfInitializedData grows by the padded raw size of the new section.
    writeLE32(out, optional + 8, readLE32(out, optional + 8) + static_cast<std::uint32_t>(rawSize));  // initialised data
    // SizeOfImage must cover the new section, rounded up to the section alignment.
    writeLE32(out, optional + 56,
              static_cast<std::uint32_t>(alignUp(std::uint64_t(sectionRva) + section.size(), pe.sectionAlignment())));
    writeLE32(out, optional + 64, 0);  // the checksum no longer holds; 0 means none
    // The write below fails only when the directory slot is empty and NumberOfRvaAndSizes says the
    // table has no slot 2. An empty slot inside the table is simply filled in.
    if (pe.directory(kResourceDirectoryIndex) == std::pair<std::uint32_t, std::uint32_t>{0, 0} &&
        readLE32(out, optional + 92) <= kResourceDirectoryIndex)
        throw Error("the runtime executable has no resource directory entry");
    writeLE32(out, pe.dataDirectoryOffset() + 8 * kResourceDirectoryIndex, sectionRva);
    writeLE32(out, pe.dataDirectoryOffset() + 8 * kResourceDirectoryIndex + 4, static_cast<std::uint32_t>(section.size()));
    return out;
}

// When oldExecutable is empty, or holds no group icons and no version information, base stays an
// unchanged copy of the runtime.
RehostResult rehostedExecutable(ByteView runtime, const ApplicationSource& app, ByteView oldExecutable) {
    RehostResult result;
    Bytes base(runtime.begin(), runtime.end());
    if (!oldExecutable.empty()) {
        const PeFile oldPe(oldExecutable, app.path);
        const std::vector<Resource> old = readResources(oldPe);
        const bool icons = std::any_of(old.begin(), old.end(), [](auto& r) { return ofType(r, kGroupIconType); });
        const bool version = std::any_of(old.begin(), old.end(), [](auto& r) { return ofType(r, kVersionType); });
        if (icons || version) {
            std::vector<Resource> merged;
            // The runtime's resources come first, minus the types being replaced; the old
            // executable's matching resources are appended after them.
            for (Resource r : readResources(PeFile(runtime, "the runtime executable"))) {
                // The old executable's icons replace the runtime's: their ids are the group's.
                if (icons && (ofType(r, kIconType) || ofType(r, kGroupIconType))) continue;
                if (version && ofType(r, kVersionType)) continue;
                // A runtime that marks "no image" by its own size would no longer
                // be that size: it becomes a placeholder, patched below.
                if (r.type.matches(ResourceKey::text("PICKLE")) && r.bytes.size() == 8 &&
                    readLE32(r.bytes, 0) == runtime.size())
                    r.bytes = {'P', 'I', 'C', 'K', 0, 0, 0, 0};
                merged.push_back(std::move(r));
            }
            for (const Resource& r : old)
                if ((icons && (ofType(r, kIconType) || ofType(r, kGroupIconType))) || (version && ofType(r, kVersionType)))
                    merged.push_back(r);
            if (icons) result.kept.push_back("icon group");
            if (version) result.kept.push_back("version information");
            // The runtime is rebuilt only when something is carried over, so `kept` is empty
            // whenever base is the plain runtime.
            base = withResources(runtime, merged);
        }
    }
    // The blocks are copied because `app` is const and the resource block may need filling in.
    ImageBlocks blocks = app.blocks;
    // An application without a resource block gets an empty one (count 0).
    if (blocks.resourceBlock.empty()) blocks.resourceBlock = Bytes(4, 0);
    result.executable = appendedExecutable(base, blocks);
    return result;
}

}  // namespace imagetool
