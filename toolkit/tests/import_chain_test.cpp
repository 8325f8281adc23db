/*
 * Links a small caller object with a helper object and checks how call sites are recorded in the
 * image. Calls to routines neither object defines are threaded into one chain per import name.
 * These chains are encoded in the import records and walked back to the rel32 fields the compiler
 * emitted. The call to helper, defined in the other object, is instead patched directly with its
 * relative displacement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "image_writer.h"
#include "link_map.h"
#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

constexpr const char* kHelper = "volatile unsigned sink; void helper(int n) { sink = n; }";
constexpr const char* kCaller = R"(
extern void RuntimeInit(void);
extern void __attribute__((stdcall)) StringLeft(int);
extern unsigned Ticks(void) __asm__("X$kernel32.dll$GetTickCount");
extern volatile unsigned sink;
void helper(int n);
void ImageMain(void) {
    RuntimeInit();
    helper(1);
    RuntimeInit();
    sink = Ticks();
    StringLeft(2);
    RuntimeInit();
}
)";

// Offsets in the object's .text of the rel32 fields that refer to `symbol`.
std::set<std::uint32_t> rel32FieldsTo(const CoffObject& obj, const std::string& symbol) {
    // Only .text is searched and only REL32 relocations count, so each offset is the start of a
    // 4-byte displacement field.
    std::set<std::uint32_t> fields;
    for (const auto& s : obj.sections)
        if (s.name == ".text")
            for (const auto& r : s.relocations)
                if (r.type == coff::kRelRel32 && obj.symbols[r.symbolIndex].name == symbol) fields.insert(r.offset);
    return fields;
}

TEST(ImportChains, ThreadEveryCallSiteOfEachImportedRoutine) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    const CoffObject obj = loadObject(compileC(dir, "app", kCaller));
    const LinkedImage image = linkImage({obj, loadObject(compileC(dir, "helper", kHelper))}, "ImageMain");
    // Encoding and then decoding makes the chain heads come from the records as they are written.
    const DecodedImports imports = decodeImportRecords(encodeImportRecords(image));

    const struct {
        const char* importName;
        const char* symbol;
        std::size_t sites;
    } cases[] = {
        {"RuntimeInit", "_RuntimeInit", 3},
        {"StringLeft", "_StringLeft@4", 1},
        {"!Xkernel32.dll!GetTickCount", "X$kernel32.dll$GetTickCount", 1},
    };
    // Exactly three chains: helper is defined by the linked objects, so it gets none.
    ASSERT_EQ(imports.chainHeads.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.importName);
        ASSERT_TRUE(imports.chainHeads.count(c.importName));
        const auto sites = walkChain(image.code, imports.chainHeads.at(c.importName));
        // .text is the only code section, so object and image offsets agree.
        EXPECT_EQ(std::set<std::uint32_t>(sites.begin(), sites.end()), rel32FieldsTo(obj, c.symbol));
        EXPECT_EQ(sites.size(), c.sites);
        // 0xE8 is the x86 call opcode with a rel32 operand, so every chained site is the operand
        // of a direct call.
        for (std::uint32_t site : sites) EXPECT_EQ(image.code[site - 1], 0xE8) << "site " << site;
    }
    EXPECT_NE(formatLinkMap(image).find("import 3 RuntimeInit\n"), std::string::npos);
}

TEST(ImportChains, CallsBetweenImageRoutinesAreResolvedInPlace) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    const CoffObject obj = loadObject(compileC(dir, "app", kCaller));
    const LinkedImage image = linkImage({obj, loadObject(compileC(dir, "helper", kHelper))}, "ImageMain");
    const auto fields = rel32FieldsTo(obj, "_helper");
    ASSERT_EQ(fields.size(), 1u);
    const std::uint32_t site = *fields.begin();
    // A rel32 counts from the end of its 4-byte field: a field at 0x10 holding 0x20 points at
    // 0x34.
    EXPECT_EQ(site + 4 + readLE32(image.code, site), symbolOffset(image, "_helper"));
}

}  // namespace
}  // namespace imagetool
