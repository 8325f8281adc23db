#pragma once
// What an application image is made of, read without running it: its import
// records, fix-up chains and relocations, checked as the runtime's loader
// checks them, and its data segment relocated as if the code and data had been
// loaded at two fixed addresses, so that the pointers inside the data (project
// description, class descriptors, window descriptions) can be followed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image_writer.h"

namespace imagetool {

// Where the analysis pretends the blocks were loaded.
constexpr std::uint32_t kAnalysisCodeBase = 0x10000000u;
constexpr std::uint32_t kAnalysisDataBase = 0x40000000u;

struct ImportChainInfo {
    std::string name;  // as recorded (for DLL imports and deferred symbols without the leading "!")
    std::vector<std::uint32_t> sites;  // code offsets of the operand fields
};

struct DllImport {
    std::string library, routine;
    std::vector<std::uint32_t> sites;
};

struct DeferredReference {
    char kind = 0;  // M, W, G, S, or another letter
    std::string className, member;
    std::vector<std::uint32_t> sites;
};

struct ImageAnalysis {
    std::vector<ImportChainInfo> entryImports;  // plain names, in record order
    std::vector<DllImport> dllImports;
    std::vector<DeferredReference> deferred;
    std::vector<std::uint32_t> dataReferenceSites;  // kind-2 records
    std::uint32_t codeRelocations = 0, dataRelocations = 0;  // words relocated by the relocation block
    std::uint32_t entryOffset = 0;  // code offset of the entry routine
    Bytes relocatedData;           // the data segment as loaded at kAnalysisDataBase

    // Reads a 32-bit word of the relocated data at an analysis address.
    std::optional<std::uint32_t> dataWord(std::uint32_t address) const;
    bool holdsData(std::uint32_t address, std::uint64_t length) const;
    bool holdsCode(std::uint32_t address) const { return address >= kAnalysisCodeBase && address - kAnalysisCodeBase < codeLength; }
    std::uint32_t codeLength = 0;
};

// Throws Error("damaged image: ...") for what the loader would refuse.
ImageAnalysis analyseImage(const ImageBlocks& blocks);

// The data offset passed as the first argument at each call site of a chain,
// when the code loads it as an immediate data address just before the call
// (push imm32, or mov imm32 to [esp]); sites without one are left out.
std::vector<std::uint32_t> firstArgumentsAt(const ImageBlocks& blocks, const ImageAnalysis& analysis,
                                            const std::vector<std::uint32_t>& callSites);

}  // namespace imagetool
