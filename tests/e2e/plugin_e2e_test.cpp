// A plug-in carried in the application image: written out at start-up,
// loaded, and used by the image through deferred symbols.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"

namespace {

TEST(PluginEndToEnd, ImageUsesThePluginsClassMethodsPropertiesAndControl) {
    e2e::TempFolder dir("plugin_image");
    char system[1024];
    GetSystemDirectoryA(system, sizeof system);
    const std::string written = std::string(system) + "\\plugtest_e2e_widgets.dll";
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
    DeleteFileA(written.c_str());
}

}  // namespace
