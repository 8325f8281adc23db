/*
 * Parses the PE headers of an in-memory executable once, in the constructor, and records offsets
 * and fields that the accessors then return without reparsing. Both the 32-bit (magic 0x10B) and
 * 64-bit (0x20B) optional headers are accepted; only the 32-bit form sets imageBase. Reads are
 * preceded by range checks through need, and address lookups map a relative address to a section
 * and then to a file offset, throwing an Error that names the file when the bytes are not there.
 */
#include "pe_file.h"

#include <algorithm>
#include <cstdio>

namespace imagetool {

namespace {
// Index of the resource table in the data directory array, as the PE format defines it.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
}

PeFile::PeFile(ByteView b, std::string what) : b_(b), what_(std::move(what)) {
    // 0x40 bytes cover the DOS header, whose offset 0x3C holds the PE header position read next.
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') throw Error(what_ + ": not a Windows executable (no MZ header)");
    pe_ = readLE32(b, 0x3C);
    // The size test keeps the signature and the 20-byte file header that follows it inside the
    // buffer.
    if (pe_ > b.size() || b.size() - pe_ < 24 || readLE32(b, pe_) != 0x00004550)
        throw Error(what_ + ": not a Windows executable (no PE header)");
    const std::uint16_t sectionCount = readLE16(b, pe_ + 6);
    const std::uint16_t optionalSize = readLE16(b, pe_ + 20);
    characteristics_ = readLE16(b, pe_ + 22);
    const std::size_t optional = pe_ + 24;
    // At least 2 bytes, so the magic can be read even when the declared optional size is smaller.
    need(optional, std::max<std::size_t>(optionalSize, 2));
    const std::uint16_t magic = readLE16(b, optional);
    std::size_t countField;
    // PE32: directories start at 96, their count is at 92 and ImageBase at 28; the PE32+ branch
    // leaves imageBase_ at 0.
    if (magic == 0x10B) {
        need(optional, 96);
        directories_ = optional + 96;
        countField = optional + 92;
        imageBase_ = readLE32(b, optional + 28);
    } else if (magic == 0x20B) {
        need(optional, 112);
        is64_ = true;
        directories_ = optional + 112;
        countField = optional + 108;
    } else {
        throw Error(what_ + ": unknown PE optional header");
    }
    sectionAlignment_ = readLE32(b, optional + 32);
    fileAlignment_ = readLE32(b, optional + 36);
    sizeOfHeaders_ = readLE32(b, optional + 60);
    directoryCount_ = readLE32(b, countField);
    // Directories past the optional header's declared size are not there.
    const std::size_t room = optional + optionalSize > directories_ ? (optional + optionalSize - directories_) / 8 : 0;
    directoryCount_ = std::min<std::uint32_t>(directoryCount_, static_cast<std::uint32_t>(room));
    // The resource RVA stays 0 when the capped count does not reach index 2.
    if (directoryCount_ > kResourceDirectoryIndex) resourceRva_ = readLE32(b, directories_ + 8 * kResourceDirectoryIndex);
    sectionTable_ = optional + optionalSize;
    need(sectionTable_, std::size_t(sectionCount) * 40);
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t h = sectionTable_ + std::size_t(i) * 40;
        // Header fields in struct order: name (8 bytes at 0), VirtualAddress at 12, VirtualSize at
        // 8, SizeOfRawData at 16, PointerToRawData at 20, Characteristics at 36.
        sections_.push_back({boundedString(b.data() + h, 8), readLE32(b, h + 12), readLE32(b, h + 8),
                             readLE32(b, h + 16), readLE32(b, h + 20), readLE32(b, h + 36)});
    }
}

// Entries at or beyond the capped count read as absent.
std::pair<std::uint32_t, std::uint32_t> PeFile::directory(std::uint32_t index) const {
    if (index >= directoryCount_) return {0, 0};
    return {readLE32(b_, directories_ + 8 * index), readLE32(b_, directories_ + 8 * index + 4)};
}

const PeSection* PeFile::sectionOf(std::uint32_t rva) const {
    for (const auto& s : sections_) {
        // The larger of virtual and raw size is used, so an address in either extent counts; the
        // first section in table order that matches wins.
        const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) return &s;
    }
    return nullptr;
}

// Example: a section at RVA 0x1000 with 0x200 raw bytes at file offset 0x400 maps rva 0x1010,
// length 16 to offset 0x410; the within > rawSize test runs first so the subtraction cannot wrap.
std::size_t PeFile::fileOffsetOf(std::uint32_t rva, std::uint32_t length) const {
    const PeSection* s = sectionOf(rva);
    if (!s) throw Error(what_ + ": address 0x" + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", rva);
        return std::string(text);
    }() + " lies in no section");
    const std::uint32_t within = rva - s->virtualAddress;
    if (within > s->rawSize || s->rawSize - within < length)
        throw Error(what_ + ": data lies outside the file contents of its section");
    const std::size_t offset = std::size_t(s->rawOffset) + within;
    need(offset, length);
    return offset;
}

std::uint64_t PeFile::endOfSections() const {
    // Starts from SizeOfHeaders and ignores sections without raw data.
    std::uint64_t end = sizeOfHeaders_;
    for (const auto& s : sections_)
        if (s.rawSize) end = std::max<std::uint64_t>(end, std::uint64_t(s.rawOffset) + s.rawSize);
    return end;
}

}  // namespace imagetool
