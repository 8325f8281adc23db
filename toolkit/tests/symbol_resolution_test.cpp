#include <gtest/gtest.h>

#include "image_writer.h"
#include <algorithm>
#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

// Two objects, each with its own static `count` and a selectany copy of `shared`
// (a COMDAT), plus a common symbol.
constexpr const char* kFirst = R"(
__declspec(selectany) int shared = 42;
static volatile int count = 1;
__attribute__((common)) int pool[8];
int first(void) { return count + shared + pool[1]; }
void ImageMain(void) { first(); }
)";
constexpr const char* kSecond = R"(
__declspec(selectany) int shared = 42;
static volatile int count = 2;
__attribute__((common)) int pool[16];
int second(void) { return count + shared + pool[2]; }
)";

TEST(SymbolResolution, StaticsStayLocalComdatCopiesMergeCommonsTakeLargestSize) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    const LinkedImage image = linkSources(dir, {{"first", kFirst}, {"second", kSecond}});

    // One `shared`; every data reference in code reaches either it, pool or a static count.
    const std::uint32_t shared = symbolOffset(image, "_shared");
    const std::uint32_t pool = symbolOffset(image, "_pool");
    EXPECT_EQ(readLE32(image.data, shared), 42u);
    EXPECT_GE(image.data.size(), pool + 16 * 4);

    std::vector<std::uint32_t> counts;
    for (std::uint32_t site : decodeImportRecords(encodeImportRecords(image)).dataAddressSites) {
        const std::uint32_t target = readLE32(image.code, site);
        if (target == shared || target == pool + 4 || target == pool + 8) continue;
        counts.push_back(readLE32(image.data, target));
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace imagetool
