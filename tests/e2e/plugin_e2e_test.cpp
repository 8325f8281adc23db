// A plug-in carried in the application image: written out at start-up,
// loaded, and used by the image through deferred symbols.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"
#include "loader/plugin_files_folder.h"

namespace {

TEST(PluginEndToEnd, ImageUsesThePluginsClassMethodsPropertiesAndControl) {
    e2e::TempFolder dir("plugin_image");
    // Written into the private folder of the application ("runtime", which
    // serves development folders), under a folder named by its contents.
    const std::string widgets = e2e::readFile(std::string(TEST_PLUGIN_DIR) + "/plugtest_widgets_plugin.dll");
    ASSERT_FALSE(widgets.empty());
    const std::string written =
        rt::pluginFilePath("runtime", "plugtest_e2e_widgets.dll", reinterpret_cast<const uint8_t*>(widgets.data()),
                           static_cast<uint32_t>(widgets.size()));
    e2e::copyDevelopmentFiles(std::string(TEST_IMAGES_DIR) + "/plugin_image", dir.path());
    e2e::RunResult r = e2e::runImage(RUNTIME_EXE, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")),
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
              "Level word at byte 96: 9\n");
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

}  // namespace
