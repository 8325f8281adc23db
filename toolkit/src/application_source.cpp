/*
 * Loads an existing application into an ApplicationSource, either from a folder of development
 * files or from a runtime executable with the image appended. readApplication picks the route by
 * whether the path is a directory. readFolder loads four fixed files and an optional resource file
 * without checking their contents. readExecutable reads two little-endian offsets from the 8-byte
 * PICKLE resource, then walks four length-prefixed blocks from the image offset. It then takes the
 * resource block from the file, from a file beside it or not at all, and validates it with
 * checkResourceBlock.
 */
#include "application_source.h"

#include <cstring>
#include <filesystem>

#include "pe_file.h"
#include "pe_resources.h"

namespace imagetool {

namespace {

constexpr std::uint32_t kPickleId = 101;

// Uppercase hex with no padding, e.g. 6656 gives "0x1A00"; 24 chars hold "0x", 16 digits and the
// NUL.
std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Big-endian, unlike readLE32, and unchecked: callers must keep at + 4 within the view.
std::uint32_t readBE32(ByteView b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

ApplicationSource readFolder(const std::string& path) {
    namespace fs = std::filesystem;
    ApplicationSource app;
    app.path = path;
    app.developmentFolder = true;
    // targets and names pair by index, in the same block order readExecutable reads from an image.
    Bytes* targets[4] = {&app.blocks.code, &app.blocks.importRecords, &app.blocks.data, &app.blocks.relocationWords};
    const char* names[4] = {"code1.dat", "code2.dat", "data1.dat", "data2.dat"};
    for (int i = 0; i < 4; ++i) {
        const fs::path file = fs::path(path) / names[i];
        if (!fs::is_regular_file(file))
            throw Error(path + ": not a development folder (the development file \"" + names[i] + "\" is missing)");
        *targets[i] = readWholeFile(file.string());
    }
    // Optional: without it resourceBlock stays empty and the origin is "none"; nothing here
    // validates it.
    const fs::path resources = fs::path(path) / "data3.dat";
    if (fs::is_regular_file(resources)) {
        app.blocks.resourceBlock = readWholeFile(resources.string());
        app.resourceBlockOrigin = "data3.dat";
    } else {
        app.resourceBlockOrigin = "none";
    }
    return app;
}

ApplicationSource readExecutable(const std::string& path, const Bytes& file) {
    ApplicationSource app;
    app.path = path;
    app.fileSize = file.size();
    // pe supplies endOfSections, which rejects an image offset that falls inside the executable's
    // own sections.
    const PeFile pe(file, path);
    ResourceLocation pickle;
    try {
        pickle = findNamedTypeResource(file, "PICKLE", kPickleId, path);
    } catch (const Error& e) {
        // Only the "has no PICKLE" failure is reworded; any other resource error propagates
        // unchanged.
        if (std::string(e.what()).find("has no PICKLE") == std::string::npos) throw;
        throw Error(path + ": not an application executable (it has no PICKLE resource 101)");
    }
    // The resource must hold exactly two 32-bit offsets: the image and the resource block.
    if (pickle.size != 8)
        throw Error(path + ": not an application executable (its PICKLE resource is " + std::to_string(pickle.size) +
                    " bytes long, not 8)");
    // Placeholder resources start with the literal "PICK" instead of offsets.
    if (std::memcmp(file.data() + pickle.fileOffset, "PICK", 4) == 0)
        throw Error(path + ": carries no application image (its PICKLE resource is a placeholder; "
                    "such a runtime reads development files)");
    app.imageOffset = readLE32(file, pickle.fileOffset);
    app.resourceBlockOffset = readLE32(file, pickle.fileOffset + 4);
    // The checks run in this order so each message names the specific problem: zero, exactly at
    // the end, past the end, then overlapping the sections.
    if (app.imageOffset == 0)
        throw Error(path + ": carries no application image (its image offset is 0; such a runtime reads development files)");
    if (app.imageOffset == file.size())
        throw Error(path + ": carries no application image (nothing is appended behind it)");
    if (app.imageOffset > file.size())
        throw Error(path + ": truncated: the image offset " + hex(app.imageOffset) + " lies past the end of the file (" +
                    std::to_string(file.size()) + " bytes)");
    if (app.imageOffset < pe.endOfSections())
        throw Error(path + ": misaligned: the image offset " + hex(app.imageOffset) +
                    " lies inside the executable's own sections, which end at " + hex(pe.endOfSections()));

    const char* what[4] = {"code segment", "import records", "data segment", "relocation words"};
    Bytes* targets[4] = {&app.blocks.code, &app.blocks.importRecords, &app.blocks.data, &app.blocks.relocationWords};
    std::uint64_t at = app.imageOffset;
    for (int i = 0; i < 4; ++i) {
        // at never exceeds file.size() here, so the subtraction cannot wrap; e.g. a 100-byte file
        // with at = 98 leaves 2 bytes and fails.
        if (file.size() - at < 4)
            throw Error(path + ": truncated: the length of the " + what[i] + " is missing");
        const std::uint32_t length = readLE32(file, at);
        at += 4;
        // Comparing with the remaining bytes avoids overflowing at + length.
        if (length > file.size() - at)
            throw Error(path + ": truncated: the " + what[i] + " (" + std::to_string(length) +
                        " bytes) runs past the end of the file");
        targets[i]->assign(file.begin() + at, file.begin() + at + length);
        at += length;
    }

    // The stored offset chooses the source: kNoResourceBlock means none, 0 means the file beside
    // the executable, anything else an offset in this file.
    if (app.resourceBlockOffset == kNoResourceBlock) {
        app.resourceBlockOrigin = "none";
    } else if (app.resourceBlockOffset == 0) {
        // The block lives in "data3.dat" beside the executable.
        const auto beside = std::filesystem::path(path).parent_path() / "data3.dat";
        app.resourceBlockOrigin = "data3.dat";
        // A missing file leaves the block empty while the origin still reads "data3.dat".
        if (std::filesystem::is_regular_file(beside)) app.blocks.resourceBlock = readWholeFile(beside.string());
    } else {
        // The block may start anywhere at or after the end of the fourth image block, never inside
        // the image.
        if (app.resourceBlockOffset < at)
            throw Error(path + ": misaligned: the resource block offset " + hex(app.resourceBlockOffset) +
                        " lies inside the image, which ends at " + hex(at));
        // The first test keeps the subtraction from wrapping; at least 4 bytes must remain for the
        // count.
        if (app.resourceBlockOffset > file.size() || file.size() - app.resourceBlockOffset < 4)
            throw Error(path + ": truncated: the resource block at " + hex(app.resourceBlockOffset) +
                        " lies past the end of the file");
        app.resourceBlockOrigin = "appended";
        // The block runs to the end of the file; no length is stored for it.
        app.blocks.resourceBlock.assign(file.begin() + app.resourceBlockOffset, file.end());
    }
    if (!app.blocks.resourceBlock.empty()) {
        try {
            checkResourceBlock(app.blocks.resourceBlock);
        } catch (const Error& e) {
            // The path is added here because checkResourceBlock's messages lack it.
            throw Error(path + ": " + e.what());
        }
    }
    return app;
}

}  // namespace

// Layout: a big-endian count, count big-endian offsets, then contents; each offset may equal the
// contents length. E.g. a 20-byte block with count 2 has 8 content bytes, so offset 8 passes and 9
// fails.
std::uint32_t checkResourceBlock(ByteView block) {
    if (block.size() < 4) throw Error("truncated: the resource block is shorter than its count");
    const std::uint32_t count = readBE32(block, 0);
    // Dividing instead of multiplying 4 * count avoids overflow for huge counts.
    if (count > (block.size() - 4) / 4)
        throw Error("truncated: the resource block's count (" + std::to_string(count) +
                    ") needs more offsets than the block holds");
    const std::uint64_t contents = block.size() - 4 - 4ull * count;
    // n starts at 1 because offset n sits at byte 4n, just after the count.
    for (std::uint32_t n = 1; n <= count; ++n)
        if (readBE32(block, 4ull * n) > contents)
            throw Error("truncated: resource " + std::to_string(n) + " begins past the end of the resource block");
    return count;
}

ApplicationSource readApplication(const std::string& path) {
    std::error_code ec;
    // The error_code overloads do not throw; when a query fails it reports false, so the path is
    // treated as missing.
    if (std::filesystem::is_directory(path, ec)) return readFolder(path);
    if (!std::filesystem::exists(path, ec)) throw Error(path + ": no such file or folder");
    return readExecutable(path, readWholeFile(path));
}

}  // namespace imagetool
