// Executables that are not applications, or whose appended image is cut short,
// misplaced or damaged: inspect and rehost refuse them with one line saying
// what is wrong, write nothing, and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application_source.h"
#include "existing_application.h"
#include "pe_resources.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

using RefuseExisting = ExistingApplicationTest;

// Builds one damaged or foreign file per case from the fixture's good executable. Then it requires
// inspect, inspect --json and rehost each to exit with status 1 and to name the same fault.
TEST_F(RefuseExisting, DamagedAndForeignFilesGetOneClearLine) {
    const Bytes good = readFile(app_.executable);
    const ApplicationSource app = readApplication(app_.executable);
    // The first four bytes of this resource are the image offset and the next four the resource
    // block offset. The offset_past_end, offset_in_sections and offset_shifted cases patch the
    // first word; resources_in_image patches the second.
    const ResourceLocation pickle = findNamedTypeResource(good, "PICKLE", 101);
    const std::uint32_t image = app.imageOffset, resources = app.resourceBlockOffset;
    // cut keeps only the first length bytes. patched overwrites one 32-bit word in a copy, so good
    // stays intact for every later case.
    auto cut = [&](std::size_t length) { return Bytes(good.begin(), good.begin() + length); };
    auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = good;
        writeLE32(b, at, value);
        return b;
    };
    const Bytes noPickle = readFile(buildRuntimeStandIn(*dir_, "nopickle", "", "1 RCDATA \"nopickle.bin\"\n"));
    const Bytes placeholder = readFile(app_.foreignRuntime);
    // The first chain head recorded in the import records, sent outside the code segment.
    const std::size_t headAt = image + 4 + app.blocks.code.size() + 4 + 1;
    // Messages are fragments matched with find, so most name only the start. cut(image + 2) ends
    // inside the code length, and cut(image + 10) keeps the length and six code bytes.
    // cut(resources - 3) ends in the relocation words, and cut(resources + 2) two bytes into the
    // resource block. Writing 1 at the resource block yields a count of 16777216 (0x01000000), so
    // that count is read most significant byte first.
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a Windows executable (no MZ header)"},
        {"no_pickle", noPickle, "not an application executable (it has no PICKLE resource 101)"},
        {"bare_runtime", placeholder, "carries no application image (its PICKLE resource is a placeholder"},
        {"cut_in_length", cut(image + 2), "truncated: the length of the code segment is missing"},
        {"cut_in_code", cut(image + 10), "truncated: the code segment (" + std::to_string(app.blocks.code.size()) +
                                             " bytes) runs past the end of the file"},
        {"cut_in_data", cut(resources - 3), "truncated: the relocation words"},
        {"cut_resources", cut(resources + 2), "truncated: the resource block at"},
        {"offset_past_end", patched(pickle.fileOffset, std::uint32_t(good.size() + 8)), "truncated: the image offset"},
        {"offset_in_sections", patched(pickle.fileOffset, 0x400), "misaligned: the image offset 0x400 lies inside the executable's own sections"},
        {"offset_shifted", patched(pickle.fileOffset, image + 1), "truncated: the code segment"},
        {"resources_in_image", patched(pickle.fileOffset + 4, image + 8), "misaligned: the resource block offset"},
        {"resource_count", patched(resources, 1), "truncated: the resource block's count (16777216) needs more"},
        {"chain_outside_code", patched(headAt, 0x7FFFFFF0), "damaged image: the fix-up chain of"},
    };
    // Every case is written under its own name, so a failing expectation points at the file that
    // caused it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_->path(std::string(c.name) + ".exe").string();
        writeFile(path, std::string(c.bytes.begin(), c.bytes.end()));

        // inspect must exit with status 1 and print exactly one line. That line starts with the
        // tool name and the path, and it contains the case's message.
        const auto inspect = runCommand(std::string(IMAGETOOL_EXE) + " inspect " + path);
        EXPECT_EQ(inspect.status, 1);
        EXPECT_EQ(outputLines(inspect.output).size(), 1u) << inspect.output;
        EXPECT_EQ(inspect.output.rfind("imagetool: " + path + ": ", 0), 0u) << inspect.output;
        EXPECT_NE(inspect.output.find(c.message), std::string::npos) << inspect.output;

        // The JSON form also fails with status 1. It reports the error inside an object whose
        // first field names the application.
        const auto json = runCommand(std::string(IMAGETOOL_EXE) + " inspect --json " + path);
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(json.output.rfind("{\"application\":\"" + path + "\",\"error\":", 0), 0u) << json.output;

        const std::string out = dir_->path(std::string(c.name) + "_rehosted.exe").string();
        // rehost onto the foreign runtime must refuse with the same message and must not create
        // the output file.
        const auto rehost = runCommand(std::string(IMAGETOOL_EXE) + " rehost " + path + " --runtime " +
                                       app_.foreignRuntime + " --out " + out);
        EXPECT_EQ(rehost.status, 1);
        EXPECT_NE(rehost.output.find(c.message), std::string::npos) << rehost.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace imagetool

namespace imagetool {
namespace {

using namespace imagetool::testing;

// Forty rounds each overwrite eight bytes of a copy of the good executable. Either outcome of
// inspect is accepted: a full report ending in the compatible line, or a single refusal line.
TEST_F(RefuseExisting, ScrambledImagesAreReportedNeverCrashed) {
    // Bytes of the appended image and resource block overwritten at spread
    // positions: each run ends with a report or one refusal line.
    const Bytes good = readFile(app_.executable);
    const std::uint32_t image = readApplication(app_.executable).imageOffset;
    std::uint32_t seed = 12345;
    // A linear congruential generator on a fixed seed, so every run scrambles the same positions
    // with the same values.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 40; ++round) {
        Bytes bytes = good;
        // Half of them near the image's start: block lengths, code, import records.
        for (int k = 0; k < 8; ++k) {
            // Odd k hits the first 1024 bytes after the image offset. Even k can hit anywhere from
            // the image to the end of the file, the resource block included.
            const std::size_t span = k % 2 ? 1024 : bytes.size() - image;
            bytes[image + next() % span] = static_cast<std::uint8_t>(next() >> 16);
        }
        const std::string path = dir_->path("scrambled.exe").string();
        writeFile(path, std::string(bytes.begin(), bytes.end()));
        const auto r = runCommand(std::string(IMAGETOOL_EXE) + " inspect " + path);
        SCOPED_TRACE(round);
        // Any other status, such as one from a crash, fails the round.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.output;
        if (r.status == 1) EXPECT_EQ(outputLines(r.output).size(), 1u) << r.output;
        else EXPECT_EQ(outputLines(r.output).back().rfind("compatible: ", 0), 0u) << r.output;
    }
}

}  // namespace
}  // namespace imagetool
