// A plug-in carried in the application image: written out at start-up,
// loaded, and used by the image through deferred symbols.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"
#include "loader/plugin_files_folder.h"

namespace {

const char kWidgetsResult[] =
    "class: Counter\n"
    "constructed Count: 100\n"
    "Add 5: 105\n"
    "second routine of Add 2: 2105\n"
    "Count after set: 7\n"
    "Describe: Counter=7\n"
    "Label: hello label\n"
    "Twice 21: 42\n"
    "second routine of Twice 21: 43\n"
    "Shout: QUIET WORDS\n"
    "control: Gauge\n"
    "Level: 9\n"
    "Level word at byte 96: 9\n";

// Where the plain runtime (application "runtime") writes a plug-in of that
// name and those bytes.
std::string writtenPath(const char* name, const std::string& bytes) {
    return rt::pluginFilePath("runtime", name, reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<uint32_t>(bytes.size()));
}

std::string testPlugin(const char* name) {
    return e2e::readFile(std::string(TEST_PLUGIN_DIR) + "/plugtest_" + name + ".dll");
}

TEST(PluginEndToEnd, ImageUsesThePluginsClassMethodsPropertiesAndControl) {
    e2e::TempFolder dir("plugin_image");
    // Written into the private folder of the application ("runtime", which
    // serves development folders), under a folder named by its contents.
    const std::string widgets = testPlugin("widgets_plugin");
    ASSERT_FALSE(widgets.empty());
    const std::string written = writtenPath("plugtest_e2e_widgets.dll", widgets);
    e2e::copyDevelopmentFiles(std::string(TEST_IMAGES_DIR) + "/plugin_image", dir.path());
    e2e::RunResult r = e2e::runImage(RUNTIME_EXE, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), kWidgetsResult);
    EXPECT_TRUE(e2e::fileExists(written));
    FILETIME before{}, after{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &data)) before = data.ftLastWriteTime;
    // A second run finds its own copy in place and uses it as it is.
    e2e::RunResult again = e2e::runImage(RUNTIME_EXE, dir.path());
    EXPECT_EQ(again.messages, "");
    EXPECT_EQ(again.exitCode, 1u);
    if (GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &data)) after = data.ftLastWriteTime;
    EXPECT_EQ(CompareFileTime(&before, &after), 0) << "rewritten although it held the same bytes";
    DeleteFileA(written.c_str());
}

struct RivalRun {
    std::string folder;
    e2e::RunResult result;
};

DWORD WINAPI runRival(void* parameter) {
    auto* rival = static_cast<RivalRun*>(parameter);
    rival->result = e2e::runImage(RUNTIME_EXE, rival->folder, 60000);
    return 0;
}

// Another application, carrying a different DLL under the same file name, is
// running with its plug-in loaded when this one starts: each loads its own.
TEST(PluginEndToEnd, ApplicationsWithDifferentPluginsOfTheSameNameRunSideBySide) {
    const char* name = "plugtest_e2e_widgets.dll";
    const std::string widgets = testPlugin("widgets_plugin"), rivalBytes = testPlugin("noentry_plugin");
    ASSERT_NE(widgets, rivalBytes);
    e2e::TempFolder rivalDir("plugin_rival"), dir("plugin_beside_rival");
    e2e::copyDevelopmentFiles(std::string(TEST_IMAGES_DIR) + "/plugin_rival_image", rivalDir.path());
    e2e::copyDevelopmentFiles(std::string(TEST_IMAGES_DIR) + "/plugin_image", dir.path());
    RivalRun rival{rivalDir.path(), {}};
    HANDLE thread = CreateThread(nullptr, 0, &runRival, &rival, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 600 && !e2e::fileExists(rivalDir.file("ready.txt")); ++i) Sleep(50);
    EXPECT_EQ(e2e::readFile(rivalDir.file("ready.txt")), "plug-in loaded: yes\n");

    e2e::RunResult r = e2e::runImage(RUNTIME_EXE, dir.path());
    e2e::writeFile(rivalDir.file("stop.txt"), "");
    WaitForSingleObject(thread, 90000);
    CloseHandle(thread);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), kWidgetsResult);
    EXPECT_FALSE(rival.result.timedOut);
    EXPECT_EQ(rival.result.messages, "");
    EXPECT_EQ(e2e::readFile(rivalDir.file("result.txt")), "plug-in still loaded: yes\n");
    EXPECT_EQ(e2e::readFile(writtenPath(name, widgets)), widgets);
    EXPECT_EQ(e2e::readFile(writtenPath(name, rivalBytes)), rivalBytes);
    for (const std::string* bytes : {&widgets, &rivalBytes}) DeleteFileA(writtenPath(name, *bytes).c_str());
}

}  // namespace
