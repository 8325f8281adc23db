/*
 * Compiles a C file with initialised, read-only and zeroed data plus pointer tables, and links it
 * with ImageMain as the entry. The fixture builds the image blocks once per test. The tests check
 * how addresses are recorded: code references to data go into import records, pointers stored in
 * data go into relocation words. They also check the order in which the data segment is laid out.
 */
#include <gtest/gtest.h>

#include <set>

#include "image_writer.h"
#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

// blob holds a run of 600 code addresses (more than one run word) and, after a
// 5000-byte gap (more than one skip word), three data addresses.
constexpr const char* kData = R"(
struct Pair { int a, b; } pair;
int counter = 7;
const char text[] = "read-only";
void target(void) {}
void ImageMain(void) { counter++; pair.b = counter + text[counter & 3]; }
struct Blob { void (*fns[600])(void); char gap[5000]; int *ptrs[3]; };
struct Blob blob = { { [0 ... 599] = target }, { 1 }, { &counter, &counter, &pair.b } };
)";

struct DataImage : ::testing::Test {
    void SetUp() override {
        REQUIRE_CROSS_COMPILER();
        object = loadObject(compileC(dir, "data", kData));
        image = linkImage({object}, "ImageMain");
        blocks = buildImageBlocks(image, {});
    }
    TempDir dir;
    CoffObject object;
    LinkedImage image;
    ImageBlocks blocks;
};

TEST_F(DataImage, DataAddressesInCodeGetKind2Records) {
    const DecodedImports imports = decodeImportRecords(blocks.importRecords);
    EXPECT_TRUE(imports.chainHeads.empty());

    std::set<std::uint32_t> dir32Fields;
    for (const auto& s : object.sections)
        if (s.name == ".text")
            for (const auto& r : s.relocations)
                if (r.type == coff::kRelDir32) dir32Fields.insert(r.offset);
    // The set of sites must equal the set of offsets of the 32-bit absolute relocations in the
    // object's .text.
    EXPECT_EQ(std::set<std::uint32_t>(imports.dataAddressSites.begin(), imports.dataAddressSites.end()), dir32Fields);

    std::set<std::uint32_t> referenced;
    // Each site holds a data-segment offset; pair.b shows up as pair's offset plus 4.
    for (std::uint32_t site : imports.dataAddressSites) referenced.insert(readLE32(image.code, site));
    const std::set<std::uint32_t> expected = {symbolOffset(image, "_counter"), symbolOffset(image, "_pair") + 4,
                                              symbolOffset(image, "_text")};
    EXPECT_EQ(referenced, expected);
}

TEST_F(DataImage, RelocationWordsCoverLongRunsAndLongGaps) {
    const std::uint32_t blob = symbolOffset(image, "_blob");
    // ptrs follows 600 four-byte pointers (2400 bytes) and the 5000-byte gap.
    const std::uint32_t ptrs = blob + 600 * 4 + 5000;
    // Data word 0 is also a code address: it holds ImageMain's offset, as checked below.
    std::vector<DataRelocation> expected = {{0, Segment::Code}};
    for (std::uint32_t i = 0; i < 600; ++i) expected.push_back({blob + 4 * i, Segment::Code});
    for (std::uint32_t i = 0; i < 3; ++i) expected.push_back({ptrs + 4 * i, Segment::Data});

    const auto decoded = decodeRelocationWords(blocks.relocationWords);
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded[i].offset, expected[i].offset) << i;
        EXPECT_EQ(decoded[i].base, expected[i].base) << i;
    }

    EXPECT_EQ(readLE32(image.data, 0), symbolOffset(image, "_ImageMain"));
    EXPECT_EQ(readLE32(image.data, blob + 599 * 4), symbolOffset(image, "_target"));
    EXPECT_EQ(readLE32(image.data, ptrs + 8), symbolOffset(image, "_pair") + 4);
}

TEST_F(DataImage, DataSegmentHoldsDataThenReadOnlyThenZeroedBss) {
    const std::uint32_t counter = symbolOffset(image, "_counter");
    const std::uint32_t text = symbolOffset(image, "_text");
    const std::uint32_t pair = symbolOffset(image, "_pair");
    EXPECT_LT(counter, text);
    EXPECT_LT(text, pair);
    EXPECT_EQ(readLE32(image.data, counter), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image.data[text])), "read-only");
    ASSERT_GE(image.data.size(), pair + 8);
    // pair has no initialiser, so its 8 bytes come from the zeroed part at the end, and that part
    // must still be present in the data.
    EXPECT_EQ(readLE32(image.data, pair) | readLE32(image.data, pair + 4), 0u);
}

}  // namespace
}  // namespace imagetool
