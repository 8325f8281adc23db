// Streams that an application leaves open when an uncaught exception ends it:
// the end of the process writes every byte they still held back.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"

namespace {

const std::string kImages = TEST_IMAGES_DIR;

TEST(StreamsEndToEnd, EndingWithoutCloseLosesNoWrittenBytes) {
    std::string expected;
    for (int i = 0; i < 100000; ++i)
        for (int shift = 24; shift >= 0; shift -= 8) expected += static_cast<char>((i >> shift) & 0xFF);
    struct Case {
        const char* what;
        bool quit;
        bool reported;  // an uncaught exception is reported, a quit is silent
    } cases[] = {{"uncaught exception", false, true}, {"ApplicationQuit", true, false}};
    for (const Case& c : cases) {
        e2e::TempFolder dir("streams_exit");
        std::string exe = dir.file("app.exe");
        ASSERT_TRUE(CopyFileA((kImages + "/streams_exit_image.exe").c_str(), exe.c_str(), FALSE));
        if (c.quit) e2e::writeFile(dir.file("quit.flag"), "");
        e2e::RunResult r = e2e::runImage(exe, dir.path());
        ASSERT_FALSE(r.timedOut) << c.what;
        // (The image has no message text of its own: only the report's presence is checked.)
        EXPECT_EQ(r.messages.rfind("Message: ", 0) == 0, c.reported) << c.what << ": " << r.messages;
        std::string values = e2e::readFile(dir.file("values.bin"));
        EXPECT_EQ(values.size(), expected.size()) << c.what;
        EXPECT_TRUE(values == expected) << c.what << ": the values differ";
        EXPECT_EQ(e2e::readFile(dir.file("lines.txt")), "a line that stays\r\na line that stays\r\na line that stays\r\n")
            << c.what;
    }
}

}  // namespace
