// An exception that nothing catches: the message from runtime message 4, the
// exit-cleanup list, exit code 0. Each case runs in a child process.
#include <windows.h>

#include <fstream>
#include <sstream>

#include "runtime/exit_cleanup.h"
#include "object/runtime_messages.h"
#include "object_fixture.h"

using namespace objtest;

namespace {

// RUNTIME_MESSAGE_FILE points the runtime at this file; the message is written there first, then
// noteCleanup's line.
const char* const kMessageFile = "uncaught_exception_messages.txt";

// Appends, so the line follows the message the runtime wrote before it.
void noteCleanup(void*) {
    std::ofstream(kMessageFile, std::ios::app | std::ios::binary) << "cleanup\n";
}

std::string readAndRemove(const char* path) {
    std::stringstream all;
    all << std::ifstream(path, std::ios::binary).rdbuf();
    DeleteFileA(path);
    return all.str();
}

// Runs in the child process: sets runtime message 4 only when a template is given, registers the
// exit cleanup, then raises an exception nothing catches.
[[noreturn]] void raiseUncaught(const char* className, const char* template4) {
    if (template4) {
        rt::Str text(template4);
        rt::setRuntimeMessage(4, text.get());
    }
    rt::addExitCleanup(noteCleanup, nullptr);
    // EndException uses the built-in End class; any other name becomes a new subclass of the
    // built-in runtime exception class.
    ClassRecord* cls = std::string_view(className) == "EndException"
                           ? rt::builtinExceptionClass(rt::BuiltinException::End)
                           : makeClass(className, rt::builtinExceptionClass(rt::BuiltinException::Runtime));
    RuntimeRaiseException(rt::newObject(cls));
    std::abort();  // not reached
}

struct ObjectUncaughtExceptionTest : ObjectTest {};

TEST_F(ObjectUncaughtExceptionTest, ShowsTheTemplateWithTheClassNameAndExitsWithZero) {
    // The thread-safe style runs each death test in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* className; const char* template4; const char* expected; };
    // Each %1 becomes the class name; a lone % is left as it is; an End exception shows no
    // message, yet the cleanup still runs.
    const Case cases[] = {
        {"DiskFullError", "An exception of class %1 was not handled (%1).",
         "Message: An exception of class DiskFullError was not handled (DiskFullError).\ncleanup\n"},
        {"NilObjectException", "Unhandled %", "Message: Unhandled %\ncleanup\n"},
        {"DiskFullError", nullptr, "Message: \ncleanup\n"},
        {"EndException", "Unhandled %1", "cleanup\n"},
    };
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", kMessageFile);
    for (const auto& c : cases) {
        // The file is removed before each case because the cleanup appends to it.
        DeleteFileA(kMessageFile);
        EXPECT_EXIT(raiseUncaught(c.className, c.template4), ::testing::ExitedWithCode(0), "") << c.className;
        EXPECT_EQ(readAndRemove(kMessageFile), c.expected) << c.className;
    }
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
}

}  // namespace
