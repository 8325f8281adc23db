#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

// Big-endian, unlike readLE32, because the resource block below is read most significant byte
// first.
std::uint32_t readBE32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

constexpr const char* kApp = R"(
extern void RuntimeInit(void);
const char *title = "demo";
void ImageMain(void) { RuntimeInit(); }
)";

TEST(AppendedImage, PatchesPickleAndAppendsBlocksAndResources) {
    REQUIRE_CROSS_COMPILER();
    if (!haveWindres()) GTEST_SKIP() << "windres not found";
    TempDir dir;
    const std::string placeholder("PICK\0\0\0\0", 8);
    const std::string runtime = buildRuntimeStandIn(dir, "runtime", placeholder, "101 PICKLE \"runtime.bin\"\n");
    const std::string app = compileC(dir, "app", kApp);
    writeFile(dir.path("one.bin"), "AAAAA");
    writeFile(dir.path("three.bin"), "CCC");
    std::filesystem::create_directory(dir.path("dev"));
    const std::string out = dir.path("app.exe").string();

    const auto r = runCommand(std::string(IMAGETOOL_EXE) + " " + app + " --runtime " + runtime + " --out " + out +
                              " --dev-dir " + dir.path("dev").string() + " --resource 1=" +
                              dir.path("one.bin").string() + " --resource 3=" + dir.path("three.bin").string());
    ASSERT_EQ(r.status, 0) << r.output;

    const Bytes original = readFile(runtime);
    const Bytes appended = readFile(out);
    // The placeholder is found here by its content, independently of the resource walk.
    const auto found = std::search(original.begin(), original.end(), placeholder.begin(), placeholder.end());
    ASSERT_NE(found, original.end());
    const std::size_t pickle = found - original.begin();

    ASSERT_GT(appended.size(), original.size());
    Bytes prefix(appended.begin(), appended.begin() + original.size());
    // The first pickle word must equal the runtime's size, which is the offset in the output where
    // the appended data begins.
    EXPECT_EQ(readLE32(prefix, pickle), original.size());
    const std::uint32_t resourceBlock = readLE32(prefix, pickle + 4);
    // Putting the placeholder back must reproduce the runtime exactly, which shows that nothing
    // outside the pickle changed.
    std::copy(placeholder.begin(), placeholder.end(), prefix.begin() + pickle);
    EXPECT_EQ(prefix, original) << "only the PICKLE resource may change";

    std::size_t at = original.size();
    for (const char* file : {"code1.dat", "code2.dat", "data1.dat", "data2.dat"}) {
        SCOPED_TRACE(file);
        const Bytes expected = readFile(dir.path("dev") / file);
        // Each block is a little-endian 32-bit length followed by that many bytes, and it must
        // match the file of the same name in the development directory.
        ASSERT_EQ(readLE32(appended, at), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), appended.begin() + at + 4));
        at += 4 + expected.size();
    }
    // The second pickle word is an absolute file offset, so it must point just past the fourth
    // block.
    EXPECT_EQ(resourceBlock, at);
    const Bytes block(appended.begin() + at, appended.end());
    EXPECT_EQ(block, readFile(dir.path("dev") / "data3.dat"));

    // Resource 2 was not given: a zero-length entry between 1 and 3.
    ASSERT_EQ(block.size(), 4u + 3 * 4 + 8);
    // Count 3 covers resources 1 to 3, then come start offsets 0, 5 and 5 into the 8 data bytes;
    // resource 2 begins where resource 3 does, so it gets no bytes.
    EXPECT_EQ(readBE32(block, 0), 3u);
    EXPECT_EQ(readBE32(block, 4), 0u);
    EXPECT_EQ(readBE32(block, 8), 5u);
    EXPECT_EQ(readBE32(block, 12), 5u);
    EXPECT_EQ(std::string(block.begin() + 16, block.end()), "AAAAACCC");

    // The result already carries an image; it cannot serve as a runtime again.
    const auto again = runCommand(std::string(IMAGETOOL_EXE) + " " + app + " --runtime " + out + " --out " +
                                  dir.path("again.exe").string());
    // A runtime whose pickle is already patched is refused, so an image cannot be appended twice.
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("already carries"), std::string::npos) << again.output;
}

TEST(AppendedImage, RefusesRuntimeWithoutUsablePickle) {
    REQUIRE_CROSS_COMPILER();
    if (!haveWindres()) GTEST_SKIP() << "windres not found";
    TempDir dir;
    const std::string app = compileC(dir, "app", kApp);
    const struct {
        const char* name;
        std::string pickle;
        const char* rc;
        const char* message;
    } cases[] = {
        {"nopickle", "", "", "no PICKLE resource 101"},
        {"otherid", std::string("PICK\0\0\0\0", 8), "102 PICKLE \"otherid.bin\"\n", "no PICKLE resource 101"},
        {"short", "PICK", "101 PICKLE \"short.bin\"\n", "4 bytes long, not 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string runtime = buildRuntimeStandIn(dir, c.name, c.pickle, c.rc);
        const std::string out = dir.path(std::string(c.name) + "_app.exe").string();
        const auto r = runCommand(std::string(IMAGETOOL_EXE) + " " + app + " --runtime " + runtime + " --out " + out);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A refused runtime must not leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace imagetool
