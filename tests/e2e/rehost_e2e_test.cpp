// Applications whose images were appended to a runtime that is not ours,
// moved onto this runtime with `imagetool rehost` and started as users start
// them: they do what the images built for this runtime do, show the old
// executable's icon and version, and find their resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <winver.h>

#include "image_runner.h"
#include "loader/plugin_files_folder.h"
#include "runtime/resource_block.h"

namespace {

using e2e::RunResult;
using e2e::TempFolder;

// Both paths come from macros the build must define; kImages holds the prebuilt .exe images and
// the development folders named after them.
const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

// One run's result plus the text of each requested output file, in the order asked, so two runs
// compare with single equality checks.
struct Outcome {
    RunResult run;
    std::vector<std::string> files;
};

Outcome runIn(const TempFolder& dir, const std::string& exe, const std::vector<std::string>& files) {
    Outcome o{e2e::runImage(exe, dir.path()), {}};
    for (const auto& file : files)
        o.files.push_back(e2e::fileExists(dir.file(file)) ? e2e::readFile(dir.file(file)) : "<missing " + file + ">");
    return o;
}

// Embedded plug-ins are written into the application's private folder: the
// original runs as "runtime", the rehosted one as "app".
void removeWrittenPlugin(const char* name) {
    // pluginFilePath takes the plug-in's contents as well as its name, so the test plug-in build's
    // bytes are read and passed in to work out the path.
    const std::string bytes = e2e::readFile(std::string(TEST_PLUGIN_DIR) + "/plugtest_widgets_plugin.dll");
    // Deletion results are ignored, so a name under which nothing was written does no harm.
    for (const char* application : {"runtime", "app"})
        DeleteFileA(rt::pluginFilePath(application, name, reinterpret_cast<const uint8_t*>(bytes.data()),
                                       static_cast<uint32_t>(bytes.size()))
                        .c_str());
}

TEST(RehostEndToEnd, RehostedApplicationsDoWhatTheOriginalsDo) {
    const struct {
        const char* image;
        bool appendedOriginal;  // else the original is run from its development files
        std::vector<std::string> files;
        const char* writtenPlugin;
    } cases[] = {
        {"binding_image", true, {"result.txt"}, nullptr},
        {"database_image", true, {"result.txt"}, nullptr},
        {"startup_open_image", false, {"result.txt", "trace.log"}, nullptr},
        {"plugin_image", false, {"result.txt"}, "plugtest_e2e_widgets.dll"},
    };
    // Each case must give the same exit code, messages and output files for the original and the
    // rehosted executable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        // Separate folders keep one run's output files from being read as the other's.
        TempFolder original(std::string(c.image) + "_original"), rehosted(std::string(c.image) + "_rehosted");
        std::string originalExe = kRuntime;
        // An appended original is copied in as app.exe and run itself; otherwise the plain runtime
        // runs with the image's development files copied into the folder.
        if (c.appendedOriginal) {
            originalExe = original.file("app.exe");
            ASSERT_TRUE(CopyFileA((kImages + "/" + c.image + ".exe").c_str(), originalExe.c_str(), FALSE));
        } else {
            e2e::copyDevelopmentFiles(kImages + "/" + c.image, original.path());
        }
        const std::string rehostedExe = rehosted.file("app.exe");
        ASSERT_TRUE(CopyFileA((kImages + "/" + c.image + "_rehosted.exe").c_str(), rehostedExe.c_str(), FALSE));

        const Outcome before = runIn(original, originalExe, c.files);
        const Outcome after = runIn(rehosted, rehostedExe, c.files);
        ASSERT_FALSE(before.run.timedOut);
        ASSERT_FALSE(after.run.timedOut);
        EXPECT_EQ(before.run.exitCode, 1u);  // the image ran
        for (const auto& file : before.files) EXPECT_NE(file.rfind("<missing", 0), 0u) << file;
        EXPECT_EQ(after.run.exitCode, before.run.exitCode);
        EXPECT_EQ(after.run.messages, before.run.messages);
        EXPECT_EQ(after.files, before.files);
        // Runs after the comparison, and only for the plug-in case, so the written DLL does not
        // stay behind for later runs.
        if (c.writtenPlugin) removeWrittenPlugin(c.writtenPlugin);
    }
}

// Missing resources come back as "<absent>" so they compare as a distinct value; the length comes
// from SizeofResource because resource data has no terminator.
std::string resourceBytes(HMODULE module, LPCSTR type, int id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return "<absent>";
    return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
}

// Only the 040904B0 string table is consulted; missing version data or a missing entry yields a
// marker string instead of failing.
std::string productName(const std::string& exe) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    std::vector<char> info(size ? size : 1);
    if (!size || !GetFileVersionInfoA(exe.c_str(), 0, size, info.data())) return "<no version information>";
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductName", reinterpret_cast<void**>(&text), &length))
        return "<no product name>";
    // text points into info, so it is copied into the returned string before info is freed.
    return text;
}

TEST(RehostEndToEnd, RehostedExecutableShowsTheOldIconAndVersionAndFindsItsResources) {
    const std::string foreign = kImages + "/binding_image_foreign.exe";
    const std::string rehosted = kImages + "/binding_image_rehosted.exe";
    // Loaded as data files, so the resource tables can be read without running either executable.
    HMODULE before = LoadLibraryExA(foreign.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE after = LoadLibraryExA(rehosted.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(resourceBytes(after, MAKEINTRESOURCEA(14), 1), resourceBytes(before, MAKEINTRESOURCEA(14), 1));  // RT_GROUP_ICON
    EXPECT_EQ(resourceBytes(after, MAKEINTRESOURCEA(3), 1), resourceBytes(before, MAKEINTRESOURCEA(3), 1));    // RT_ICON
    // Without this, both sides being "<absent>" would pass the equality above.
    EXPECT_NE(resourceBytes(after, MAKEINTRESOURCEA(3), 1), "<absent>");
    // Copied out before FreeLibrary unloads the module.
    const std::string pickle = resourceBytes(after, "PICKLE", 101);
    FreeLibrary(before);
    FreeLibrary(after);

    // With index -1 and null outputs, ExtractIconExA returns the icon count, so the shell must see
    // exactly one icon.
    EXPECT_EQ(ExtractIconExA(rehosted.c_str(), -1, nullptr, nullptr, 0), 1u);
    EXPECT_EQ(productName(rehosted), "Foreign Runtime");
    EXPECT_EQ(productName(rehosted), productName(foreign));

    // The resource block, found where the patched "PICKLE" resource says.
    ASSERT_EQ(pickle.size(), 8u);
    // Bytes 4 to 7 of the 8-byte resource give the block's offset in the rehosted file; memcpy
    // avoids an unaligned read.
    uint32_t blockOffset;
    memcpy(&blockOffset, pickle.data() + 4, 4);
    // Must be set before locateResource is asked anything; resetResourceBlock at the end clears it
    // again.
    rt::setResourceBlock(rehosted, blockOffset);
    HANDLE file;
    uint32_t position;
    // Resource 2 must resolve to a handle and a position where the six bytes "second" start; id 3
    // must not be found.
    ASSERT_TRUE(rt::locateResource(2, &file, &position));
    // One spare byte and zero-filled; only the got bytes actually read are compared.
    char bytes[7] = {};
    DWORD got = 0;
    SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
    ReadFile(file, bytes, 6, &got, nullptr);
    EXPECT_EQ(std::string(bytes, got), "second");
    EXPECT_FALSE(rt::locateResource(3, &file, &position));
    rt::resetResourceBlock();
}

}  // namespace
