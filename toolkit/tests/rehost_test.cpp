// `imagetool rehost`: the image and resource block of an application appended
// to a foreign runtime, moved behind another runtime with the old icon group
// and version information, or written as development files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application_source.h"
#include "existing_application.h"
#include "pe_file.h"
#include "pe_resource_tree.h"

namespace imagetool {
namespace {

using namespace imagetool::testing;

// Reads the file and parses its PE resource tree.
std::vector<Resource> resourcesOf(const std::string& path) {
    const Bytes bytes = readFile(path);
    return readResources(PeFile(bytes, path));
}

// Returns the bytes of the first resource matching the type and numeric id. If none matches, it
// records a failure and returns an empty vector.
Bytes resourceBytes(const std::vector<Resource>& resources, const ResourceKey& type, std::uint32_t id) {
    for (const auto& r : resources)
        if (r.type.matches(type) && r.name.matches(ResourceKey::number(id))) return r.bytes;
    ADD_FAILURE() << "no resource " << type.display() << " " << id;
    return {};
}

// Keeps the report from its "segments:" line to the end, dropping the earlier lines that name the
// file and the form. If that line is missing, the result is empty.
std::vector<std::string> reportFromSegments(const std::string& target) {
    auto lines = outputLines(runCommand(std::string(IMAGETOOL_EXE) + " inspect " + target).output);
    auto segments = std::find(lines.begin(), lines.end(), "segments:");
    return std::vector<std::string>(segments, lines.end());
}

// "Our" runtime: a placeholder PICKLE, an icon of its own and one more resource.
std::string ourRuntime(const TempDir& dir) {
    writeFile(dir.path("ours.ico"), iconFile(2));
    writeFile(dir.path("ours.dat"), "kept from the runtime");
    return buildRuntimeStandIn(dir, "ours", std::string("PICK\0\0\0\0", 8),
                               "101 PICKLE \"ours.bin\"\n1 ICON \"ours.ico\"\n7 RCDATA \"ours.dat\"\n");
}

using RehostExisting = ExistingApplicationTest;

// Rehosts the fixture executable onto ourRuntime. It checks what is kept from each side, that the
// runtime's sections are unchanged, and that the image blocks arrive whole.
TEST_F(RehostExisting, KeepsIconGroupAndVersionAndCarriesTheSameImage) {
    const std::string runtime = ourRuntime(*dir_);
    const std::string out = dir_->path("rehosted.exe").string();
    const auto r = runCommand(std::string(IMAGETOOL_EXE) + " rehost " + app_.executable + " --runtime " + runtime +
                              " --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    // Each kept resource is announced on its own output line.
    EXPECT_EQ(r.output, "kept the icon group of " + app_.executable + "\nkept the version information of " +
                            app_.executable + "\n");

    const auto old = resourcesOf(app_.executable);
    const auto rehosted = resourcesOf(out);
    // The icon group, icon and version with id 1 come from the old executable, even though
    // ourRuntime has an icon 1 of its own.
    for (std::uint32_t type : {kGroupIconType, kIconType, kVersionType})
        EXPECT_EQ(resourceBytes(rehosted, ResourceKey::number(type), 1), resourceBytes(old, ResourceKey::number(type), 1))
            << "resource type " << type;
    // Type 10 is RCDATA; the runtime's resource 7 survives unchanged.
    const Bytes kept = resourceBytes(rehosted, ResourceKey::number(10), 7);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept from the runtime");

    // The runtime's own sections are untouched: its bytes start the new file.
    const Bytes runtimeBytes = readFile(runtime), rehostedBytes = readFile(out);
    const PeFile runtimePe(runtimeBytes, runtime), rehostedPe(rehostedBytes, out);
    // The result has exactly one section more than the runtime. Each runtime section's raw bytes
    // sit at the same file offset in the result.
    ASSERT_EQ(rehostedPe.sections().size(), runtimePe.sections().size() + 1);
    for (const auto& s : runtimePe.sections()) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(std::equal(runtimeBytes.begin() + s.rawOffset, runtimeBytes.begin() + s.rawOffset + s.rawSize,
                               rehostedBytes.begin() + s.rawOffset));
    }

    const ApplicationSource before = readApplication(app_.executable), after = readApplication(out);
    EXPECT_EQ(after.blocks.code, before.blocks.code);
    EXPECT_EQ(after.blocks.importRecords, before.blocks.importRecords);
    EXPECT_EQ(after.blocks.data, before.blocks.data);
    EXPECT_EQ(after.blocks.relocationWords, before.blocks.relocationWords);
    EXPECT_EQ(after.blocks.resourceBlock, before.blocks.resourceBlock);
    // The resource block starts 16 bytes beyond the contents of the four earlier blocks. With
    // blocks of 100, 20, 40 and 8 bytes at image offset 0x2000, it starts at 0x2000 + 184 =
    // 0x20B8.
    EXPECT_EQ(after.imageOffset + 16 + before.blocks.code.size() + before.blocks.importRecords.size() +
                  before.blocks.data.size() + before.blocks.relocationWords.size(),
              after.resourceBlockOffset);
    // From "segments:" on, the reports of the two files agree line for line.
    EXPECT_EQ(reportFromSegments(out), reportFromSegments(app_.executable));

    // The result carries an image: it is no runtime to rehost onto.
    const auto again = runCommand(std::string(IMAGETOOL_EXE) + " rehost " + app_.executable + " --runtime " + out +
                                  " --out " + dir_->path("again.exe").string());
    // The rehosted file carries an image, so using it as a runtime is refused and again.exe is
    // never created.
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("already carries an application image"), std::string::npos) << again.output;
    EXPECT_FALSE(std::filesystem::exists(dir_->path("again.exe")));
}

// Builds an application on a plain runtime, then rehosts it onto ourRuntime. With no icon group or
// version to keep, nothing is printed.
TEST_F(RehostExisting, WithoutIconOrVersionOnlyThePickleChanges) {
    // An application appended to a runtime without icon or version keeps the new runtime as it is.
    const std::string plain = buildRuntimeStandIn(*dir_, "plain", std::string("PICK\0\0\0\0", 8), "101 PICKLE \"plain.bin\"\n");
    const std::string from = dir_->path("plain_app.exe").string(), to = dir_->path("plain_rehosted.exe").string();
    // This first rehost takes the development folder as its source.
    ASSERT_EQ(runCommand(std::string(IMAGETOOL_EXE) + " rehost " + app_.developmentDir + " --runtime " + plain +
                         " --out " + from).status, 0);
    const std::string runtime = ourRuntime(*dir_);
    const auto r = runCommand(std::string(IMAGETOOL_EXE) + " rehost " + from + " --runtime " + runtime + " --out " + to);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    const Bytes runtimeBytes = readFile(runtime), rehosted = readFile(to);
    // The result is longer than the runtime because the image is added, yet its section count
    // stays the runtime's, unlike in the test above.
    ASSERT_GT(rehosted.size(), runtimeBytes.size());
    EXPECT_EQ(PeFile(rehosted, to).sections().size(), PeFile(runtimeBytes, runtime).sections().size());
    EXPECT_EQ(reportFromSegments(to), reportFromSegments(app_.executable));
}

TEST_F(RehostExisting, DevelopmentFilesAreTheImageBlocks) {
    const std::string out = dir_->path("rehosted_dev").string();
    // With --dev-dir, rehost writes five block files, each equal byte for byte to the fixture's
    // development file of the same name.
    const auto r = runCommand(std::string(IMAGETOOL_EXE) + " rehost " + app_.executable + " --dev-dir " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* file : {"code1.dat", "code2.dat", "data1.dat", "data2.dat", "data3.dat"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readFile(std::filesystem::path(out) / file), readFile(std::filesystem::path(app_.developmentDir) / file));
    }
}

}  // namespace
}  // namespace imagetool
