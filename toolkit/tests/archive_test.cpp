/*
 * Checks that linking pulls members out of static archives only when something needs them. A
 * 64-bit division draws its helper from the cross compiler's libgcc. A chain of helpers is
 * resolved both from a GNU archive made with the host ar and from a BSD-style archive assembled
 * here. Each linked image is judged by the symbols it defines and by having no imports left.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ar_archive.h"
#include "archive_selection.h"
#include "test_support.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

std::string libgccPath() {
    auto r = runCommand(std::string(CROSS_CC) + " -print-libgcc-file-name");
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r')) r.output.pop_back();
    return r.output;
}

bool defines(const LinkedImage& image, const std::string& symbol) {
    for (const auto& s : image.symbols)
        if (s.name == symbol) return true;
    return false;
}

TEST(Archives, SixtyFourBitDivisionPullsDivdi3FromLibgcc) {
    REQUIRE_CROSS_COMPILER();
    TempDir dir;
    const LinkedImage image = linkSources(
        dir, {{"app", "long long ImageDivide(long long a, long long b) { return a / b; } void ImageMain(void) {}"}},
        {libgccPath()});
    // The i686 C naming adds one underscore in front of libgcc's __divdi3.
    EXPECT_TRUE(defines(image, "___divdi3"));
    // The message is built only when the check fails, so front() is reached only when imports is
    // non-empty.
    EXPECT_TRUE(image.imports.empty()) << image.imports.front().name;
}

// A BSD-style archive ("#1/N" names, name bytes in front of the member data).
Bytes bsdArchive(const std::vector<std::pair<std::string, Bytes>>& members) {
    Bytes archive = {'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
    for (const auto& [name, bytes] : members) {
        // snprintf writes the 60 header characters plus a terminator, hence 61, and only 60 are
        // copied. The fields are name 16, date 12, owner 6, group 6, mode 8 and size 10, then the
        // two-byte end marker.
        char header[61];
        // The size counts the name bytes too, because they come before the data; for "unused.o"
        // the name field is #1/8 and the size is 8 plus the object's size.
        std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", ("#1/" + std::to_string(name.size())).c_str(),
                      "0", "0", "0", "644", name.size() + bytes.size());
        archive.insert(archive.end(), header, header + 60);
        archive.insert(archive.end(), name.begin(), name.end());
        appendBytes(archive, bytes);
        // Members start on even offsets, so an odd total is padded with one newline.
        if (archive.size() & 1) archive.push_back('\n');
    }
    return archive;
}

TEST(Archives, PullMembersTransitivelyFromGnuAndBsdArchives) {
    REQUIRE_CROSS_COMPILER();
    if (std::string(HOST_AR).empty()) GTEST_SKIP() << "ar not found";
    TempDir dir;
    // Archive order puts the member needed second first, so resolving it takes a second pass.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"second_helper_with_a_long_name", "int helper_two(int x) { return x * 3; }"},
        {"first_helper_with_a_long_name", "int helper_two(int); int helper_one(int x) { return helper_two(x) + 1; }"},
        {"unused", "int never_called(void) { return 0; }"},
    };
    std::string memberPaths;
    std::vector<std::pair<std::string, Bytes>> bsdMembers;
    for (const auto& [name, source] : members) {
        const std::string object = compileC(dir, name, source);
        memberPaths += " " + object;
        bsdMembers.push_back({name + ".o", readFile(object)});
    }
    const std::string gnu = dir.path("libgnu.a").string();
    ASSERT_EQ(runCommand(std::string(HOST_AR) + " rcs " + gnu + memberPaths).status, 0);
    const std::string bsd = dir.path("libbsd.a").string();
    const Bytes bsdBytes = bsdArchive(bsdMembers);
    writeFile(bsd, std::string(bsdBytes.begin(), bsdBytes.end()));

    for (const std::string& library : {gnu, bsd}) {
        SCOPED_TRACE(library);
        std::vector<std::string> names;
        for (const auto& m : parseArchive(library, readFile(library))) names.push_back(m.name);
        // Both archive forms must report the full long names, in archive order.
        EXPECT_EQ(names, (std::vector<std::string>{"second_helper_with_a_long_name.o",
                                                   "first_helper_with_a_long_name.o", "unused.o"}));

        const LinkedImage image =
            linkSources(dir, {{"app", "int helper_one(int); int r; void ImageMain(void) { r = helper_one(2); }"}},
                        {library});
        EXPECT_TRUE(defines(image, "_helper_one"));
        EXPECT_TRUE(defines(image, "_helper_two"));
        // never_called sits in a member that nothing references, so it must not be linked.
        EXPECT_FALSE(defines(image, "_never_called"));
        EXPECT_TRUE(image.imports.empty());
    }
}

}  // namespace
}  // namespace imagetool
