// Thread objects of an application: four Run handlers share strings, arrays
// and objects with the main thread while its event loop runs. Every count
// comes out exact, the object dump after the run equals the one before, and
// each Thread object is disposed on the main thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "image_runner.h"

namespace {

TEST(ThreadsEndToEnd, RunHandlersShareValuesWithTheMainThreadExactly) {
    e2e::TempFolder dir("threads_image");
    e2e::copyDevelopmentFiles(std::string(TEST_IMAGES_DIR) + "/threads_image", dir.path());
    e2e::RunResult r = e2e::runImage(RUNTIME_EXE, dir.path(), 120000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.exitCode, 0u);  // ApplicationQuit ends it
    const std::string result = e2e::readFile(dir.file("result.txt"));
    EXPECT_EQ(result,
              "workers disposed: 4\n"
              "workers disposed off the main thread: 0\n"
              "objects made less objects disposed: 1\n"  // the shared object
              "shared text count: 1\n"
              "shared object count: 1\n"
              "operations on the workers: 1000000\n");
    const std::string before = e2e::readFile(dir.file("before.txt")), after = e2e::readFile(dir.file("after.txt"));
    // The shared object, the timer, the window and the application, newest first.
    EXPECT_NE(before.find(" used in heap1\r4 objects\rCounted\rPollTimer\rThreadsWindow\rApplication\r"),
              std::string::npos)
        << before;
    EXPECT_EQ(after, before) << "leaked or freed twice (bytes in use, live objects)";
    std::printf("threads image: %s", result.c_str());
}

}  // namespace
