// An application image that works with files, run by the real runtime: the
// files it leaves are checked byte for byte (line ends, byte orders), and what
// it read back is in its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "image_runner.h"

namespace {

const std::string kImages = TEST_IMAGES_DIR;

using e2e::lines;

TEST(FilesEndToEnd, WritesReadsCopiesRenamesDeletesAndLists) {
    e2e::TempFolder dir("files");
    std::string exe = dir.file("app.exe");
    ASSERT_TRUE(CopyFileA((kImages + "/files_image.exe").c_str(), exe.c_str(), FALSE));
    e2e::RunResult r = e2e::runImage(exe, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "Open dialog: no dialog shown for the file types \"Text\"; answered as cancelled\n"
                          "Message: files done\n");

    const std::string text = "first line\r\n\rsecond, after an empty one\rlast without an end";
    EXPECT_EQ(e2e::readFile(dir.file("work\\lines.txt")), text);
    EXPECT_EQ(e2e::readFile(dir.file("work\\renamed.txt")), text);
    EXPECT_FALSE(e2e::fileExists(dir.file("work\\copy.txt")));
    EXPECT_FALSE(e2e::fileExists(dir.file("work\\gone.txt")));

    const std::string big("\x81" "\xFF\xFE" "\x01\x02\x03\x04" "\x3F\xC0\x00\x00" "\xC0\x02\x00\x00\x00\x00\x00\x00"
                          "\x06" "pascal" "raw", 29);
    const std::string little("\x81" "\xFE\xFF" "\x04\x03\x02\x01" "\x00\x00\xC0\x3F" "\x00\x00\x00\x00\x00\x00\x02\xC0"
                             "\x06" "pascal" "raw", 29);
    EXPECT_EQ(e2e::readFile(dir.file("work\\numbers.bin")), big + little);

    std::vector<std::string> report = lines(e2e::readFile(dir.file("result.txt")));
    const std::vector<std::string> numbers = {
        "byte: 129", "short: -2", "long: 16909060", "single x4: 6", "double x4: -9", "pstring: pascal", "rest: raw",
    };
    std::vector<std::string> expected = {
        "folder: 1",
        "line: first line", "line: ", "line: second, after an empty one", "line: last without an end",
        "modified after 2000: 1",
        "length: 58",
    };
    expected.insert(expected.end(), numbers.begin(), numbers.end());
    expected.insert(expected.end(), numbers.begin(), numbers.end());
    expected.insert(expected.end(), {"eof: 1", "renamed: renamed.txt", "renamed size: 59", "gone before: 1",
                                     "gone after: 0", "open dialog nil: 1", "count: 3"});
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + expected.size()), expected);
    // The listing comes in the order the system gives: compare as a set.
    std::vector<std::string> entries(report.begin() + expected.size(), report.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"entry: lines.txt", "entry: numbers.bin", "entry: renamed.txt"}));

    // The temp folder removes files only: empty the image's own folder first.
    for (const char* name : {"lines.txt", "numbers.bin", "renamed.txt"}) DeleteFileA(dir.file(std::string("work\\") + name).c_str());
    RemoveDirectoryA(dir.file("work").c_str());
}

}  // namespace
