// The call trace as an owner makes one: RUNTIME_TRACE_CALLS names a file that
// gets one line per entry-point call the image makes (thread, time, entry,
// argument previews, result), while the application behaves exactly as it
// does untraced, exceptions unwinding through the traced calls included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "image_runner.h"

namespace {

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;

struct TracedRun {
    const char* image;
    const char* flag;  // a file created beside the image first, or null
    DWORD exitCode;
    const char* messages;
    // The trace, each line without its thread and time; "0x*" stands for any
    // address (data of the image, allocated records).
    std::vector<std::string> calls;
};

// The exceptions image's calls up to its caught raise.
const std::vector<std::string> kCallsToTheCatch = {
    "RuntimeInit(0x*)", "RuntimeAddString(\"held \", \"by the frame\") = \"held by the frame\"",
    "RuntimeLockString(\"held by the frame\")", "RuntimeLockString(\"held by the frame\")", "RuntimeNilObject()",
    "StringToCString(\"NilObjectException\") = \"NilObjectException\"", "RuntimeUnlockObject(NilObjectException#1)",
    "RuntimeUnlockString(\"held by the frame\")"};

std::vector<std::string> followedBy(std::vector<std::string> calls, const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

const TracedRun kRuns[] = {
    {"startup_open_image", nullptr, 1, "",
     {"RuntimeInit(0x*)", "StringToCString(\"SecondApp\") = \"SecondApp\"", "getAppObject() = SecondApp#1",
      "StringToCString(\"SecondApp\") = \"SecondApp\"", "RuntimeUnlockObject(SecondApp#1)",
      "StringToCString(\"Thing\") = \"Thing\"", "RuntimeProjectObject(2) = nil", "RuntimeProjectObject(4) = 0x*",
      "RuntimeUnlockObject(0x*)", "lineTrace(\"first\")", "lineTrace(\"second\")", "RuntimeRun()"}},
    // A raise through a traced call: the catch in the image still happens.
    {"exceptions_image", nullptr, 1, "", kCallsToTheCatch},
    // Ended by an uncaught exception: the trace is complete all the same.
    {"exceptions_image", "uncaught.flag", 0, "Message: NilObjectException was not handled (NilObjectException)\n",
     followedBy(kCallsToTheCatch, {"lineTrace(\"before the uncaught exception\")", "RuntimeNilObject()"})},
};

e2e::RunResult run(const TracedRun& t, const e2e::TempFolder& dir, const char* trace) {
    e2e::copyDevelopmentFiles(kImages + "/" + t.image, dir.path());
    if (t.flag) e2e::writeFile(dir.file(t.flag), "");
    if (trace) SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", trace);
    e2e::RunResult r = e2e::runImage(kRuntime, dir.path());
    SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", nullptr);
    return r;
}

TEST(CallTraceEndToEnd, OneLinePerEntryPointCallAndTheApplicationUnchanged) {
    const std::regex line(R"(^(\d+) (\d+\.\d{6}) (.*)\r$)");
    const std::regex address("0x[0-9A-F]{8}");
    for (const TracedRun& t : kRuns) {
        SCOPED_TRACE(std::string(t.image) + (t.flag ? std::string(" with ") + t.flag : ""));
        e2e::TempFolder plain("untraced"), traced("traced");
        const e2e::RunResult untracedRun = run(t, plain, nullptr);
        const e2e::RunResult tracedRun = run(t, traced, traced.file("calls.txt").c_str());
        for (const e2e::RunResult* r : {&untracedRun, &tracedRun}) {
            ASSERT_FALSE(r->timedOut);
            EXPECT_EQ(r->exitCode, t.exitCode);
            EXPECT_EQ(r->messages, t.messages);
        }
        for (const char* output : {"result.txt", "trace.log"})
            EXPECT_EQ(e2e::readFile(traced.file(output)), e2e::readFile(plain.file(output))) << output;
        EXPECT_FALSE(e2e::fileExists(plain.file("calls.txt")));

        std::vector<std::string> calls;
        std::string thread;
        double lastTime = 0;
        for (const std::string& text : e2e::lines(e2e::readFile(traced.file("calls.txt")))) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(text, m, line)) << text;
            if (thread.empty()) thread = m[1];
            EXPECT_EQ(m[1], thread) << "one thread";
            const double time = std::strtod(m[2].str().c_str(), nullptr);
            EXPECT_GE(time, lastTime) << text;
            lastTime = time;
            calls.push_back(std::regex_replace(m[3].str(), address, "0x*"));
        }
        EXPECT_EQ(calls, t.calls);
    }
}

// An application that waits for a user nobody plays, ended from outside:
// what it called is on disk all the same (the trace is written out while it
// waits, not only at its exit).
TEST(CallTraceEndToEnd, AnApplicationEndedFromOutsideLeavesItsCalls) {
    e2e::TempFolder dir("killed");
    e2e::copyDevelopmentFiles(kImages + "/window_gui_image", dir.path());
    SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", dir.file("calls.txt").c_str());
    const e2e::RunResult r = e2e::runImage(kRuntime, dir.path(), 3000);
    SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", nullptr);
    ASSERT_TRUE(r.timedOut) << "the window stays open until a user closes it";
    const std::vector<std::string> lines = e2e::lines(e2e::readFile(dir.file("calls.txt")));
    const std::vector<std::string> expected = {"RuntimeInit(0x", "RuntimeCreateWindow(0x", "RuntimeUnlockObject(GuiWindow#1)\r",
                                               "RuntimeRun()\r"};
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i].find(" " + expected[i]), std::string::npos) << lines[i];
    for (const std::string& line : lines) EXPECT_EQ(line.back(), '\r') << "whole lines only: " << line;
}

TEST(CallTraceEndToEnd, AFileThatCannotBeCreatedIsSaidAndTheRunGoesOnUntraced) {
    const TracedRun& t = kRuns[0];
    e2e::TempFolder plain("untraced"), traced("unwritable");
    const std::string path = traced.file("no such folder\\calls.txt");
    const e2e::RunResult untracedRun = run(t, plain, nullptr);
    const e2e::RunResult tracedRun = run(t, traced, path.c_str());
    ASSERT_FALSE(tracedRun.timedOut);
    EXPECT_EQ(tracedRun.exitCode, t.exitCode);
    EXPECT_EQ(tracedRun.messages, "Message: The call trace file " + path +
                                      " could not be created; the application runs without a call trace.\n");
    EXPECT_EQ(e2e::readFile(traced.file("result.txt")), e2e::readFile(plain.file("result.txt")));
}

}  // namespace
