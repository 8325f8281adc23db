#pragma once
// The headers of a 32-bit (or 64-bit) Windows executable as far as the toolkit
// needs them: sections, the resource directory and where an address lies in
// the file. Every read is range-checked; a damaged file gives an Error naming it.
#include <cstdint>
#include <string>
#include <vector>

#include "byte_io.h"

namespace imagetool {

struct PeSection {
    std::string name;
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset, characteristics;
};

class PeFile {
public:
    // `what` names the file in messages ("the runtime executable", "app.exe").
    PeFile(ByteView bytes, std::string what);

    ByteView bytes() const { return b_; }
    const std::string& what() const { return what_; }
    const std::vector<PeSection>& sections() const { return sections_; }
    std::uint32_t resourceRva() const { return resourceRva_; }
    std::uint32_t imageBase() const { return imageBase_; }
    bool is64Bit() const { return is64_; }
    bool isDll() const { return (characteristics_ & 0x2000) != 0; }

    // Header fields the rehost step rewrites.
    std::size_t peHeaderOffset() const { return pe_; }
    std::size_t optionalHeaderOffset() const { return pe_ + 24; }
    std::size_t dataDirectoryOffset() const { return directories_; }
    std::size_t sectionTableOffset() const { return sectionTable_; }
    std::uint32_t sectionAlignment() const { return sectionAlignment_; }
    std::uint32_t fileAlignment() const { return fileAlignment_; }
    std::uint32_t sizeOfHeaders() const { return sizeOfHeaders_; }
    // The data directory entry `index` ({rva, size}) or {0, 0} when absent.
    std::pair<std::uint32_t, std::uint32_t> directory(std::uint32_t index) const;

    // Where `length` bytes at `rva` lie in the file; throws when they are not all there.
    std::size_t fileOffsetOf(std::uint32_t rva, std::uint32_t length) const;
    // The section holding rva, or null.
    const PeSection* sectionOf(std::uint32_t rva) const;
    // The end of the last section's file contents: what the loader maps.
    std::uint64_t endOfSections() const;

    void need(std::size_t at, std::size_t length) const { requireRange(b_, at, length, what_); }

private:
    ByteView b_;
    std::string what_;
    std::size_t pe_ = 0, directories_ = 0, sectionTable_ = 0;
    std::uint32_t directoryCount_ = 0;
    std::uint32_t resourceRva_ = 0, imageBase_ = 0, sectionAlignment_ = 0, fileAlignment_ = 0, sizeOfHeaders_ = 0;
    std::uint16_t characteristics_ = 0;
    bool is64_ = false;
    std::vector<PeSection> sections_;
};

}  // namespace imagetool
