#include "pe_resources.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace imagetool {

namespace {

constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kNamedEntryFlag = 0x80000000u;

struct SectionSpan {
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

class PeFile {
public:
    explicit PeFile(ByteView b) : b_(b) {
        need(0, 0x40);
        if (b[0] != 'M' || b[1] != 'Z') throw Error("not a Windows executable (no MZ header)");
        const std::uint32_t pe = readLE32(b, 0x3C);
        need(pe, 24);
        if (readLE32(b, pe) != 0x00004550) throw Error("not a Windows executable (no PE header)");
        const std::uint16_t sectionCount = readLE16(b, pe + 6);
        const std::uint16_t optionalSize = readLE16(b, pe + 20);
        const std::size_t optional = pe + 24;
        need(optional, optionalSize);
        const std::uint16_t magic = readLE16(b, optional);
        std::size_t directories, countField;
        if (magic == 0x10B) { directories = optional + 96; countField = optional + 92; }
        else if (magic == 0x20B) { directories = optional + 112; countField = optional + 108; }
        else throw Error("unknown PE optional header");
        if (readLE32(b, countField) > kResourceDirectoryIndex &&
            directories + 8 * (kResourceDirectoryIndex + 1) <= optional + optionalSize)
            resourceRva_ = readLE32(b, directories + 8 * kResourceDirectoryIndex);
        const std::size_t table = optional + optionalSize;
        need(table, std::size_t(sectionCount) * 40);
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const std::size_t h = table + std::size_t(i) * 40;
            sections_.push_back({readLE32(b, h + 12), readLE32(b, h + 8), readLE32(b, h + 16), readLE32(b, h + 20)});
        }
    }

    std::uint32_t resourceRva() const { return resourceRva_; }

    std::uint32_t fileOffsetOf(std::uint32_t rva, std::uint32_t length) const {
        for (const auto& s : sections_) {
            const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
                const std::uint32_t within = rva - s.virtualAddress;
                if (within > s.rawSize || s.rawSize - within < length)
                    throw Error("resource data lies outside the file contents of its section");
                const std::uint32_t offset = s.rawOffset + within;
                need(offset, length);
                return offset;
            }
        }
        throw Error("resource address lies in no section");
    }

    void need(std::size_t at, std::size_t length) const { requireRange(b_, at, length, "runtime executable"); }

private:
    ByteView b_;
    std::uint32_t resourceRva_ = 0;
    std::vector<SectionSpan> sections_;
};

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct DirectoryEntry {
    std::uint32_t name;
    std::uint32_t target;
};

std::vector<DirectoryEntry> directoryEntries(ByteView b, const PeFile& pe, std::size_t rsrc, std::uint32_t dirOffset) {
    pe.need(rsrc + dirOffset, 16);
    const std::size_t dir = rsrc + dirOffset;
    const std::size_t count = std::size_t(readLE16(b, dir + 12)) + readLE16(b, dir + 14);
    pe.need(dir + 16, count * 8);
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back({readLE32(b, dir + 16 + i * 8), readLE32(b, dir + 20 + i * 8)});
    return entries;
}

std::string entryName(ByteView b, const PeFile& pe, std::size_t rsrc, std::uint32_t name) {
    const std::size_t at = rsrc + (name & ~kNamedEntryFlag);
    pe.need(at, 2);
    const std::size_t length = readLE16(b, at);
    pe.need(at + 2, length * 2);
    std::string ascii;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t c = readLE16(b, at + 2 + i * 2);
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return ascii;
}

}  // namespace

ResourceLocation findNamedTypeResource(ByteView exe, const std::string& typeName, std::uint32_t id) {
    const PeFile pe(exe);
    const std::string missing = "the runtime executable has no " + typeName + " resource " + std::to_string(id);
    if (pe.resourceRva() == 0) throw Error(missing + " (it has no resources at all)");
    const std::size_t rsrc = pe.fileOffsetOf(pe.resourceRva(), 16);

    auto subdirectory = [&](std::uint32_t target) {
        if (!(target & kSubdirectoryFlag)) throw Error("malformed resource directory in the runtime executable");
        return target & ~kSubdirectoryFlag;
    };

    for (const auto& type : directoryEntries(exe, pe, rsrc, 0)) {
        if (!(type.name & kNamedEntryFlag) || !equalsIgnoringCase(entryName(exe, pe, rsrc, type.name), typeName))
            continue;
        for (const auto& idEntry : directoryEntries(exe, pe, rsrc, subdirectory(type.target))) {
            if ((idEntry.name & kNamedEntryFlag) || idEntry.name != id) continue;
            const auto languages = directoryEntries(exe, pe, rsrc, subdirectory(idEntry.target));
            if (languages.empty() || (languages.front().target & kSubdirectoryFlag))
                throw Error("malformed resource directory in the runtime executable");
            const std::size_t dataEntry = rsrc + languages.front().target;
            pe.need(dataEntry, 16);
            const std::uint32_t rva = readLE32(exe, dataEntry);
            const std::uint32_t size = readLE32(exe, dataEntry + 4);
            return {pe.fileOffsetOf(rva, size), size};
        }
    }
    throw Error(missing);
}

}  // namespace imagetool
