// An image that uses arrays, variants, collections and memory blocks through
// the entry-point table, and catches an OutOfBoundsException and a
// typeMismatchException with its own exception tables.
#include <gtest/gtest.h>

#include <string>

#include "image_runner.h"

namespace {

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

TEST(ArraysEndToEnd, ImageCatchesIndexAndTypeErrorsAndGoesOn) {
    e2e::TempFolder dir("arrays");
    e2e::copyDevelopmentFiles(kImages + "/arrays_image", dir.path());
    e2e::RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "") << "nothing may go uncaught";
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")),
              "read 1: 42\n"
              "read 1 raised: nothing\n"
              "read 5: -1\n"
              "read 5 raised: OutOfBoundsException\n"
              "unbox: nil\n"
              "unbox raised: typeMismatchException\n"
              "variant text: 7\n"
              "first word: apple\n"
              "byte 0: 2\n"
              "byte 1: 1\n"
              "pstring: abc\n"
              "through variant: 2\n"
              "found by key: first entry\n"
              "count: 2\n"
              "left: the block\n"
              "done\n");
}

}  // namespace
