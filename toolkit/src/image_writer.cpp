/*
 * Turns a linked image into the five blocks the runtime loads, then either names them as separate
 * development files or appends them to a copy of the runtime executable. buildImageBlocks builds
 * one ImageBlocks from the image and its resources, and both developmentFiles and
 * appendedExecutable take that same ImageBlocks. In the appended form, the executable's 8-byte
 * PICKLE resource is overwritten with two file offsets: where the appended blocks begin and where
 * the resource block begins.
 */
#include "image_writer.h"

#include <cstring>
#include <filesystem>

#include "pe_resources.h"
#include "relocation_words.h"
#include "resource_block.h"

namespace imagetool {

namespace {

constexpr std::uint32_t kPickleId = 101;
// Two little-endian 32-bit words: the image offset, then the resource block offset.
constexpr std::uint32_t kPickleSize = 8;

// The length word lets a reader skip each block without knowing its contents.
void appendSizedBlock(Bytes& out, const Bytes& block) {
    appendLE32(out, static_cast<std::uint32_t>(block.size()));
    appendBytes(out, block);
}

}  // namespace

// Each chain yields one kind-1 record holding only its head site, because the later sites are
// reached through the links already stored in the code bytes.
Bytes encodeImportRecords(const LinkedImage& image) {
    Bytes records;
    for (const ImportChain& chain : image.imports) {
        records.push_back(1);
        // Every chain must have at least one site, since front() on an empty vector is undefined.
        appendLE32(records, chain.sites.front());
        records.push_back(static_cast<std::uint8_t>(chain.name.size()));
        records.insert(records.end(), chain.name.begin(), chain.name.end());
    }
    for (std::uint32_t site : image.dataAddressSites) {
        records.push_back(2);
        appendLE32(records, site);
    }
    return records;
}

ImageBlocks buildImageBlocks(const LinkedImage& image, const std::map<std::uint32_t, Bytes>& resources) {
    return {image.code, encodeImportRecords(image), image.data,
            relocationWordBytes(encodeRelocationWords(image.dataRelocations)), buildResourceBlock(resources)};
}

std::vector<PendingFile> developmentFiles(const std::string& directory, const ImageBlocks& blocks) {
    const std::filesystem::path dir(directory);
    return {{(dir / "code1.dat").string(), blocks.code},
            {(dir / "code2.dat").string(), blocks.importRecords},
            {(dir / "data1.dat").string(), blocks.data},
            {(dir / "data2.dat").string(), blocks.relocationWords},
            {(dir / "data3.dat").string(), blocks.resourceBlock}};
}

Bytes appendedExecutable(ByteView runtimeExe, const ImageBlocks& blocks) {
    const ResourceLocation pickle = findNamedTypeResource(runtimeExe, "PICKLE", kPickleId);
    if (pickle.size != kPickleSize)
        throw Error("the runtime executable's PICKLE resource is " + std::to_string(pickle.size) +
                    " bytes long, not 8");
    // An unpatched runtime holds "PICK" at the start of this resource. A first word equal to the
    // file length is also accepted, because that offset points at the file's end, where appending
    // begins.
    const bool placeholder = std::memcmp(runtimeExe.data() + pickle.fileOffset, "PICK", 4) == 0;
    if (!placeholder && readLE32(runtimeExe, pickle.fileOffset) != runtimeExe.size())
        throw Error("the runtime executable already carries an application image");

    Bytes out(runtimeExe.begin(), runtimeExe.end());
    // The first length-prefixed block starts right after the copied runtime, at its original
    // length.
    const std::uint64_t imageOffset = out.size();
    appendSizedBlock(out, blocks.code);
    appendSizedBlock(out, blocks.importRecords);
    appendSizedBlock(out, blocks.data);
    appendSizedBlock(out, blocks.relocationWords);
    // The resource block gets no length word, so it runs to the end of the file.
    const std::uint64_t resourceOffset = out.size();
    appendBytes(out, blocks.resourceBlock);
    // This check comes before the offsets are written, so the two 32-bit casts below cannot drop
    // high bits.
    if (out.size() > 0xFFFFFFFFu) throw Error("the executable with its image would exceed 4 GB");

    // The PICKLE resource lies inside the copied runtime, so appending never moves it and it can
    // be patched last.
    writeLE32(out, pickle.fileOffset, static_cast<std::uint32_t>(imageOffset));
    writeLE32(out, pickle.fileOffset + 4, static_cast<std::uint32_t>(resourceOffset));
    return out;
}

}  // namespace imagetool
