// Exceptions raised by the runtime and unwound through an image's own tables.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"

namespace {

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

TEST(ExceptionsEndToEnd, CaughtBySuperclassWithSlotsReleasedAndCleared) {
    e2e::TempFolder dir("exceptions");
    e2e::copyDevelopmentFiles(kImages + "/exceptions_image", dir.path());
    // Runs the image from its development files beside the runtime executable, not appended to an
    // executable.
    e2e::RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    // Exit code 1 is what this image gives when it ends normally; the uncaught case below ends
    // with 0 instead.
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")),
              "guarded returned: 1\n"
              "caught: NilObjectException\n"
              "slot after: cleared\n"
              "string references: 1\n");  // the slot's and the argument's references were both dropped
}

TEST(ExceptionsEndToEnd, UncaughtExceptionIsReportedWithEveryPlaceholderAndEndsWithCodeZero) {
    e2e::TempFolder dir("uncaught");
    e2e::copyDevelopmentFiles(kImages + "/exceptions_image", dir.path());
    // Only the file's presence matters: an empty uncaught.flag makes the image raise once more
    // outside any handler.
    e2e::writeFile(dir.file("uncaught.flag"), "");
    e2e::RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.messages, "Message: NilObjectException was not handled (NilObjectException)\n");
    // The line traced before the raise ends with a bare carriage return, not a newline.
    EXPECT_EQ(e2e::readFile(dir.file("trace.log")), "before the uncaught exception\r");
}

}  // namespace
