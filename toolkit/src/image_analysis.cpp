/*
 * Reads an image's import records and relocation words as the loader checks them, and reports
 * anything the loader would refuse as a "damaged image" Error. analyseImage reads the records
 * first. Each fix-up chain is walked through the code with one visited map shared by every chain.
 * The chains are sorted by name prefix into plain entry imports, DLL imports and deferred
 * references. The data segment is then copied and its relocated words are offset by the two
 * analysis bases. Last, the entry address is read from data word 0. firstArgumentsAt then uses the
 * finished analysis to recover immediate first arguments at call sites.
 */
#include "image_analysis.h"

#include <algorithm>
#include <cstdio>

namespace imagetool {

namespace {

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

[[noreturn]] void damaged(const std::string& what) { throw Error("damaged image: " + what); }

// Follows a chain without changing it; the same limits as the loader's. A
// site already reached by a chain means the chains loop or cross: binding
// would overwrite a link before following it.
std::vector<std::uint32_t> walkChain(const Bytes& code, std::uint32_t head, const std::string& name,
                                     std::vector<bool>& visited) {
    std::vector<std::uint32_t> sites;
    const std::uint32_t length = static_cast<std::uint32_t>(code.size());
    // Each site holds the offset of the next site, and zero ends the chain, so offset 0 can never
    // be part of a chain.
    for (std::uint32_t site = head; site != 0; site = readLE32(code, site)) {
        // The bound is written as length - 4 so it cannot wrap. With 10 bytes of code, sites up to
        // 6 are accepted and 7 is refused.
        if (length < 4 || site > length - 4)
            damaged("the fix-up chain of " + name + " leads to " + hex(site) + ", outside the code segment");
        if (visited[site]) damaged("the fix-up chain of " + name + " loops or runs into another chain");
        visited[site] = true;
        sites.push_back(site);
    }
    return sites;
}

void readImportRecords(const ImageBlocks& blocks, ImageAnalysis& out) {
    const Bytes& records = blocks.importRecords;
    const std::size_t length = records.size();
    std::size_t position = 0;
    // One map serves every kind-1 record, so a site already claimed by an earlier chain is refused
    // in a later one.
    std::vector<bool> visited(blocks.code.size(), false);
    while (position < length) {
        const std::size_t recordStart = position;
        const std::uint8_t kind = records[position++];
        // Kind 1 holds a 32-bit chain head, a one-byte name length, then the name bytes.
        if (kind == 1) {
            // Two subtractions keep the check from wrapping. With 7 bytes left and a name length
            // of 3, 7 - 5 = 2 < 3, so the record is refused.
            if (length - position < 5 || length - position - 5 < records[position + 4])
                damaged("the import record at byte " + std::to_string(recordStart) + " is cut short");
            const std::uint32_t head = readLE32(records, position);
            const std::uint8_t nameLength = records[position + 4];
            // The loader copies the name and terminates it: it ends at its first zero byte.
            std::string name = boundedString(records.data() + position + 5, nameLength);
            position += 5 + nameLength;
            std::vector<std::uint32_t> sites = walkChain(blocks.code, head, name, visited);
            // An empty name or one without a leading '!' is a plain entry import. "!X" starts a
            // DLL import, and any other character after '!' makes a deferred reference of that
            // kind.
            if (name.empty() || name[0] != '!') {
                out.entryImports.push_back({name, std::move(sites)});
            } else if (name.size() > 1 && name[1] == 'X') {
                const std::string text = name.substr(2);
                const auto bang = text.find('!');
                // "!Xlib!fn" gives library "lib" and routine "fn". Without a second '!', the whole
                // text is the routine and the library is empty.
                out.dllImports.push_back({bang == std::string::npos ? std::string() : text.substr(0, bang),
                                          bang == std::string::npos ? text : text.substr(bang + 1), std::move(sites)});
            } else {
                DeferredReference ref;
                // A bare "!" gives kind 0 and an empty member. "!Mfoo!bar" gives kind 'M', class
                // "foo" and member "bar".
                ref.kind = name.size() > 1 ? name[1] : 0;
                const std::string rest = name.size() > 2 ? name.substr(2) : std::string();
                const auto bang = rest.find('!');
                if (bang != std::string::npos) {
                    ref.className = rest.substr(0, bang);
                    ref.member = rest.substr(bang + 1);
                } else {
                    ref.member = rest;
                }
                ref.sites = std::move(sites);
                out.deferred.push_back(std::move(ref));
            }
        } else if (kind == 2) {
            if (length - position < 4)
                damaged("the import record at byte " + std::to_string(recordStart) + " is cut short");
            const std::uint32_t offset = readLE32(records, position);
            position += 4;
            if (blocks.code.size() < 4 || offset > blocks.code.size() - 4)
                damaged("a data reference at code offset " + hex(offset) + " lies outside the code segment");
            out.dataReferenceSites.push_back(offset);
        }
        // Other kind bytes are skipped, as the loader skips them.
    }
}

// Each 16-bit word either skips bytes or relocates a run of 32-bit words starting at the cursor. A
// word with top nibble 8 advances the cursor by its low 12 bits plus one, so 0x8003 skips 4 bytes.
// Otherwise the masked values 0x4000 and 0x4600 add the code base and 0x4200 adds the data base.
// Any other word is ignored without moving the cursor, as is a trailing odd byte.
void relocateData(const ImageBlocks& blocks, ImageAnalysis& out) {
    out.relocatedData = blocks.data;
    Bytes& data = out.relocatedData;
    const std::size_t wordCount = blocks.relocationWords.size() / 2;
    // The cursor is 64-bit so that skips and runs added together cannot wrap before the bounds
    // check.
    std::uint64_t cursor = 0;
    for (std::size_t i = 0; i < wordCount; ++i) {
        const std::uint16_t w = readLE16(blocks.relocationWords, 2 * i);
        if ((w & 0xF000) == 0x8000) {
            cursor += (w & 0x0FFFu) + 1;
            continue;
        }
        std::uint32_t base;
        switch (w & 0xFE00) {
            case 0x4000:
            case 0x4600: base = kAnalysisCodeBase; break;
            case 0x4200: base = kAnalysisDataBase; break;
            default: continue;
        }
        // For example, 0x4203 relocates 4 words, 16 bytes, against the data base, and moves the
        // cursor past them.
        const std::uint32_t count = (w & 0x01FFu) + 1;
        if (cursor + 4ull * count > data.size())
            damaged("relocation word " + std::to_string(i) + " (" + hex(w) + ") runs past the end of the data segment");
        for (std::uint32_t k = 0; k < count; ++k, cursor += 4)
            writeLE32(data, cursor, readLE32(data, cursor) + base);
        (base == kAnalysisDataBase ? out.dataRelocations : out.codeRelocations) += count;
    }
}

}  // namespace

// Accepts a range only when it lies inside the relocated data. An address exactly at the end
// passes only with length 0. With 8 data bytes, base+6 holds length 2 but not 3.
bool ImageAnalysis::holdsData(std::uint32_t address, std::uint64_t length) const {
    return address >= kAnalysisDataBase && address - kAnalysisDataBase <= relocatedData.size() &&
           length <= relocatedData.size() - (address - kAnalysisDataBase);
}

std::optional<std::uint32_t> ImageAnalysis::dataWord(std::uint32_t address) const {
    if (!holdsData(address, 4)) return std::nullopt;
    return readLE32(relocatedData, address - kAnalysisDataBase);
}

// The entry word is read only after relocation, when it holds an analysis code address that must
// then fall inside the code.
ImageAnalysis analyseImage(const ImageBlocks& blocks) {
    ImageAnalysis out;
    out.codeLength = static_cast<std::uint32_t>(blocks.code.size());
    readImportRecords(blocks, out);
    relocateData(blocks, out);
    if (out.relocatedData.size() < 4) damaged("the data segment is too short to hold the entry address");
    const std::uint32_t entry = readLE32(out.relocatedData, 0);
    if (!out.holdsCode(entry)) damaged("the entry address lies outside the code segment");
    out.entryOffset = entry - kAnalysisCodeBase;
    return out;
}

// The window for each call ends at the call opcode. It starts no earlier than 64 bytes back, and
// no earlier than the end of the previous bound operand. Within the window, the last mov
// [esp],imm32 found wins over any push imm32. With the previous bound operand at 0x100 and the
// opcode at 0x130, scanning starts at 0x104.
std::vector<std::uint32_t> firstArgumentsAt(const ImageBlocks& blocks, const ImageAnalysis& analysis,
                                            const std::vector<std::uint32_t>& callSites) {
    // Every bound site ends an instruction sequence: arguments are looked for
    // only after the previous one, and at most 64 bytes back.
    std::vector<std::uint32_t> boundSites;
    for (const auto& i : analysis.entryImports) boundSites.insert(boundSites.end(), i.sites.begin(), i.sites.end());
    for (const auto& i : analysis.dllImports) boundSites.insert(boundSites.end(), i.sites.begin(), i.sites.end());
    for (const auto& i : analysis.deferred) boundSites.insert(boundSites.end(), i.sites.begin(), i.sites.end());
    std::sort(boundSites.begin(), boundSites.end());
    std::vector<std::uint32_t> references = analysis.dataReferenceSites;
    std::sort(references.begin(), references.end());
    const Bytes& code = blocks.code;

    std::vector<std::uint32_t> found;
    for (std::uint32_t site : callSites) {
        // Site 0 has no opcode byte before it. Every other site must follow a call (E8) or jump
        // (E9) opcode.
        if (site == 0 || (code[site - 1] != 0xE8 && code[site - 1] != 0xE9)) continue;
        const std::uint32_t opcode = site - 1;
        std::uint32_t start = opcode > 64 ? opcode - 64 : 0;
        // The site itself is bound, so lower_bound lands on it, and the entry before it is the
        // previous bound operand.
        auto previous = std::lower_bound(boundSites.begin(), boundSites.end(), site);
        if (previous != boundSites.begin()) start = std::max(start, *std::prev(previous) + 4);
        std::optional<std::uint32_t> moved, pushed;
        for (auto it = std::lower_bound(references.begin(), references.end(), start);
             it != references.end() && *it + 4 <= opcode; ++it) {
            const std::uint32_t d = *it;
            const std::uint32_t value = readLE32(code, d);
            if (d >= 3 && code[d - 3] == 0xC7 && code[d - 2] == 0x04 && code[d - 1] == 0x24) moved = value;
            else if (d >= 1 && code[d - 1] == 0x68) pushed = value;
        }
        if (moved) found.push_back(*moved);
        else if (pushed) found.push_back(*pushed);
    }
    return found;
}

}  // namespace imagetool
