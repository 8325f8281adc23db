// Streams that an application leaves open when an uncaught exception ends it:
// the end of the process writes every byte they still held back.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"

namespace {

const std::string kImages = TEST_IMAGES_DIR;

TEST(StreamsEndToEnd, UncaughtExceptionLosesNoWrittenBytes) {
    e2e::TempFolder dir("streams_exit");
    std::string exe = dir.file("app.exe");
    ASSERT_TRUE(CopyFileA((kImages + "/streams_exit_image.exe").c_str(), exe.c_str(), FALSE));
    e2e::RunResult r = e2e::runImage(exe, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "Message: NilObjectException was not handled (NilObjectException)\n");

    std::string expected;
    for (int i = 0; i < 100000; ++i)
        for (int shift = 24; shift >= 0; shift -= 8) expected += static_cast<char>((i >> shift) & 0xFF);
    std::string values = e2e::readFile(dir.file("values.bin"));
    EXPECT_EQ(values.size(), expected.size());
    EXPECT_TRUE(values == expected) << "the values differ";
    EXPECT_EQ(e2e::readFile(dir.file("lines.txt")), "a line that stays\r\na line that stays\r\na line that stays\r\n");
}

}  // namespace
