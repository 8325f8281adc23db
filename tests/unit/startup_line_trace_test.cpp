// lineTrace: carriage-return lines in "trace.log", a fresh file per run.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/exit_cleanup.h"
#include "loader/line_trace.h"
#include "object/memory.h"

namespace {

std::string readWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs each test in a folder of its own.
struct LineTraceTest : ::testing::Test {
    char previous[MAX_PATH] = {};
    std::string folder;
    void SetUp() override {
        rt::initGlobalLock();
        GetCurrentDirectoryA(MAX_PATH, previous);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "line_trace_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        SetCurrentDirectoryA(folder.c_str());
        DeleteFileA("trace.log");
    }
    void TearDown() override {
        rt::closeLineTrace();
        DeleteFileA("trace.log");
        SetCurrentDirectoryA(previous);
        RemoveDirectoryA(folder.c_str());
    }
};

TEST_F(LineTraceTest, LinesEndWithCarriageReturnsAndEachRunStartsAfresh) {
    rt::Str first("first line");
    lineTrace(first.get());
    lineTrace(nullptr);  // the empty string is an empty line
    rt::writeTraceLine("third");
    EXPECT_EQ(readWhole("trace.log"), std::string("first line\r\rthird\r"));

    // The exit cleanup closes the writer; the next run truncates the file.
    rt::runExitCleanup();
    rt::writeTraceLine("new run");
    EXPECT_EQ(readWhole("trace.log"), std::string("new run\r"));
}

TEST_F(LineTraceTest, AFileThatCannotBeCreatedMakesTheTraceSilent) {
    CreateDirectoryA("trace.log", nullptr);  // a folder in the file's place
    rt::writeTraceLine("lost");
    rt::writeTraceLine("lost too");
    rt::closeLineTrace();
    DWORD attributes = GetFileAttributesA("trace.log");
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    RemoveDirectoryA("trace.log");
}

}  // namespace
