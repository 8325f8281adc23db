// Both allocators end the process, naming the fault, when a block is freed
// twice, a pointer into the middle of a block or one no allocation returned
// is freed, or a free block was written after it was freed. A child program
// does each of these; its exit code and standard error are checked here.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "object/heap_fault.h"

namespace {

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output and standard error together
};

ChildResult runChild(const std::string& fault) {
    ChildResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = std::string("\"") + HEAP_FAULT_CHILD + "\" " + fault;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(HEAP_FAULT_CHILD, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(writeEnd);
    if (started) {
        char buffer[512];
        DWORD got;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) result.output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return result;
}

TEST(HeapFaults, EachMisuseEndsTheProcessNamingIt) {
    struct Case {
        const char* fault;
        const char* named;
    };
    const Case cases[] = {
        {"new-freed-twice", rt::kFreedTwice},
        {"new-large-freed-twice", nullptr},  // freed twice or, once the C heap reused it, foreign
        {"new-interior", rt::kInteriorPointer},
        {"new-foreign", rt::kForeignPointer},
        {"new-damaged-link", rt::kDamagedLink},
        {"mem-freed-twice", rt::kFreedTwice},
        {"mem-interior", rt::kInteriorPointer},
        {"mem-misaligned", rt::kForeignPointer},
        {"mem-foreign", rt::kForeignPointer},
        {"mem-damaged-link", rt::kDamagedLink},
    };
    for (const Case& c : cases) {
        ChildResult r = runChild(c.fault);
        EXPECT_EQ(r.exitCode, rt::kHeapFaultExitCode) << c.fault << ": " << r.output;
        const std::string prefix = std::string("The memory allocator found ") + (c.named ? c.named : "");
        EXPECT_EQ(r.output.rfind(prefix, 0), 0u) << c.fault << ": " << r.output;
        EXPECT_NE(r.output.find("). The application must quit now."), std::string::npos) << c.fault;
        EXPECT_EQ(r.output.find("went on"), std::string::npos) << c.fault;
        EXPECT_EQ(r.output.find("handed out"), std::string::npos) << c.fault;
    }
}

TEST(HeapFaults, SoundUseRunsToTheEnd) {
    ChildResult r = runChild("sound");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.output, "sound\r\n");  // the C library writes text mode line ends
}

}  // namespace
