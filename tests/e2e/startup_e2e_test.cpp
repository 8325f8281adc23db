// Start-up seen from outside: images built with the toolkit run by the real
// runtime; RuntimeInit, the application's Open and Close events, project
// items, lineTrace, RuntimeRun without a window and quitting.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"
#include "loader/plugin_files_folder.h"

namespace {

using e2e::RunResult;
using e2e::TempFolder;

// Both paths come from macros the build must define.
const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

// Every test here copies an image's development files into its folder and starts the plain runtime
// there, not an appended executable.
RunResult runStartupImage(const char* image, const TempFolder& dir) {
    e2e::copyDevelopmentFiles(kImages + "/" + image, dir.path());
    return e2e::runImage(kRuntime, dir.path());
}

TEST(StartupEndToEnd, LaterApplicationClassOpensAndRunReturnsWithoutWindows) {
    TempFolder dir("startup_open");
    RunResult r = runStartupImage("startup_open_image", dir);
    ASSERT_FALSE(r.timedOut);  // RuntimeRun must not wait for a message that never comes
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")),
              "Open: SecondApp\n"
              "Open receives: SecondApp\n"
              "application: SecondApp\n"
              "item 3 variable: Thing\n"
              "null item: nil\n"
              "plain item value: 99\n"
              "RuntimeRun: returned\n");
    // Trace lines end in a carriage return only.
    EXPECT_EQ(e2e::readFile(dir.file("trace.log")), "first\rsecond\r");
    EXPECT_EQ(r.messages, "");

    // A second run starts a new trace.
    RunResult again = e2e::runImage(kRuntime, dir.path());
    EXPECT_EQ(again.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("trace.log")), "first\rsecond\r");
}

TEST(StartupEndToEnd, WithoutApplicationClassNoOpenHandlerRuns) {
    TempFolder dir("startup_no_app");
    RunResult r = runStartupImage("startup_no_app_image", dir);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    // With no application class the name seen is "Application" and no Open line is written.
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), "application: Application\n");
}

TEST(StartupEndToEnd, EntryThatReturnsAtOnceEndsTheProcessQuietly) {
    TempFolder dir("startup_return");
    RunResult r = runStartupImage("startup_return_image", dir);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.messages, "");
    // No trace.log at all: no trace was written before the process ended.
    EXPECT_FALSE(e2e::fileExists(dir.file("trace.log")));
}

TEST(StartupEndToEnd, DamagedClassDescriptorIsReportedAndNothingMoreRuns) {
    TempFolder dir("startup_damaged");
    RunResult r = runStartupImage("startup_damaged_image", dir);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.messages,
              "Message: The application could not be loaded because its image is damaged: class descriptor 1: "
              "its event handler address lies outside the code segment.\n");
    // after.txt must not exist: nothing of the image ran after the failed load.
    EXPECT_FALSE(e2e::fileExists(dir.file("after.txt")));
}

TEST(StartupEndToEnd, ApplicationQuitRaisesCloseAndEndsSilently) {
    TempFolder dir("startup_quit");
    RunResult r = runStartupImage("startup_quit_image", dir);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    // Close follows Open and sees the application's name.
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), "Open: quitting\nClose: QuitApp\n");
    EXPECT_EQ(r.messages, "");
}

}  // namespace

namespace {

// The expected path matches the written one only if the name, the bytes and the application name
// all match.
std::string pluginPathFor(const std::string& name, const std::string& contents) {
    // The plain runtime serves development folders: the application is "runtime".
    return rt::pluginFilePath("runtime", name, reinterpret_cast<const uint8_t*>(contents.data()),
                              static_cast<uint32_t>(contents.size()));
}

TEST(StartupEndToEnd, EmbeddedPluginFilesAreWrittenIntoThePrivateFolderAndOfferedInOrder) {
    TempFolder dir("startup_plugin");
    // The length 18 is given explicitly because the literal holds a NUL byte, which would
    // otherwise end the string after "MZ".
    const std::string firstBytes("MZ\x00\x01 plug-in bytes", 18);
    const std::string first = pluginPathFor("startup_e2e_a.dll", firstBytes);
    // An empty plug-in still gets a path and must still be written.
    const std::string second = pluginPathFor("startup_e2e_b.dll", "");
    char system[1024];
    // Read so the test can show nothing was written to the system folder.
    GetSystemDirectoryA(system, sizeof system);
    RunResult r = runStartupImage("startup_plugin_image", dir);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.messages, "");  // files that are no plug-ins are skipped quietly
    EXPECT_EQ(e2e::readFile(first), firstBytes);
    EXPECT_TRUE(e2e::fileExists(second));
    EXPECT_FALSE(e2e::fileExists(std::string(system) + "\\startup_e2e_a.dll")) << "written to the system folder";
    EXPECT_TRUE(e2e::fileExists(dir.file("initialised.txt")));
    // Each file is deleted, then its folder; RemoveDirectoryA only removes an empty folder, so a
    // shared folder survives until its last file is gone.
    for (const std::string& path : {first, second}) {
        DeleteFileA(path.c_str());
        RemoveDirectoryA(path.substr(0, path.find_last_of('\\')).c_str());
    }
}

}  // namespace
