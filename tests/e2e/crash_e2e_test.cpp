// Faults that nothing handles, as an owner meets them: the application ends
// with exit code 70 and one message naming the fault, where it happened and
// where the crash report is; the report says the same and walks the stack.
// Wine's debugger setting plays no part: a handler that let the fault go on
// would end the process with the exception's own code instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_runner.h"

namespace {

using e2e::RunResult;
using e2e::TempFolder;

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;
const std::string kFaultingPlugin = std::string(TEST_PLUGIN_DIR) + "/plugtest_faulting_plugin.dll";
constexpr DWORD kFaultExitCode = 70;

// Code offsets of the image's global symbols, from the link map imagetool
// wrote ("code OFFSET NAME").
uint32_t codeOffset(const std::string& symbol) {
    for (const std::string& line : e2e::lines(e2e::readFile(kImages + "/fault_image.map"))) {
        char kind[8], name[128];
        unsigned offset;
        if (std::sscanf(line.c_str(), "%7s %x %127s", kind, &offset, name) == 3 && std::strcmp(kind, "code") == 0 &&
            symbol == name)
            return offset;
    }
    ADD_FAILURE() << "no symbol " << symbol << " in the link map";
    return 0;
}

// Where the plug-in's "peek" routine lies from its DLL's load address.
uint32_t pluginRoutineOffset() {
    HMODULE plugin = LoadLibraryA(kFaultingPlugin.c_str());
    if (!plugin) return 0;
    auto offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetProcAddress(plugin, "peek")) -
                                        reinterpret_cast<uintptr_t>(plugin));
    FreeLibrary(plugin);
    return offset;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// "image code offset 0x1C" -> 0x1C, or -1 when the text says something else.
long imageOffsetIn(const std::string& where) {
    const std::string prefix = "image code offset 0x";
    if (where.rfind(prefix, 0) != 0) return -1;
    return std::strtol(where.c_str() + prefix.size(), nullptr, 16);
}

struct Report {
    std::vector<std::string> lines;
    std::string value(const std::string& key) const {
        for (const std::string& line : lines)
            if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
        return "(no " + key + " line)";
    }
    bool has(const std::string& fragment) const {
        for (const std::string& line : lines)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
};

Report readReport(const std::string& path) {
    Report r;
    for (std::string line : e2e::lines(e2e::readFile(path))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        r.lines.push_back(line);
    }
    return r;
}

struct FaultCase {
    const char* flag;
    const char* fault;
    // Image faults: the fault lies at this label, or in [begin, end).
    const char* label;
    const char* rangeEnd;
    // Faults outside the image: the place starts so (the plug-in's offset
    // after it is checked against the routine's own).
    const char* placePrefix;
    bool mainThread;
};

const FaultCase kCases[] = {
    {"read.flag", "access violation reading address 0x00000000", "_fault_read_at", nullptr, nullptr, true},
    {"divide.flag", "division by zero", "_fault_divide_at", nullptr, nullptr, true},
    {"illegal.flag", "illegal instruction", "_fault_illegal_at", nullptr, nullptr, true},
    {"overflow.flag", "stack overflow", "_fault_recurse", "_fault_recurse_end", nullptr, true},
    {"thread.flag", "access violation reading address 0x00000000", "_fault_read_at", nullptr, nullptr, false},
    {"runtime.flag", "access violation writing address 0x00000010", nullptr, nullptr,
     "runtime routine rt::lockObject (runtime.exe + 0x", true},
    {"plugin.flag", "access violation reading address 0x00000000", nullptr, nullptr,
     "plug-in plugtest_e2e_faulting.dll + 0x", true},
};

void checkFault(const FaultCase& c, bool appended) {
    SCOPED_TRACE(std::string(c.flag) + (appended ? " (appended)" : " (development files)"));
    TempFolder dir("crash");
    std::string exe = kRuntime;
    if (appended) {
        exe = dir.file("app.exe");
        ASSERT_TRUE(CopyFileA((kImages + "/fault_image.exe").c_str(), exe.c_str(), FALSE));
    } else {
        e2e::copyDevelopmentFiles(kImages + "/fault_image", dir.path());
    }
    e2e::writeFile(dir.file(c.flag), "");
    RunResult r = e2e::runImage(exe, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(e2e::readFile(dir.file("fault.txt")), "started\n");
    EXPECT_EQ(r.exitCode, kFaultExitCode) << r.messages;

    // One message line: the fault, the place, the report.
    std::vector<std::string> messages = e2e::lines(r.messages);
    ASSERT_EQ(messages.size(), 1u) << r.messages;
    const std::string lead = std::string("Message: The application stopped because of a fault: ") + c.fault + " in ";
    ASSERT_EQ(messages[0].rfind(lead, 0), 0u) << messages[0];
    const std::string written = ".\\nA crash report was written to ";
    const size_t placeEnd = messages[0].find(written);
    ASSERT_NE(placeEnd, std::string::npos) << messages[0];
    const std::string place = messages[0].substr(lead.size(), placeEnd - lead.size());
    const std::string reportPath = messages[0].substr(placeEnd + written.size());
    const std::string application = appended ? "\\app\\Crash reports\\crash-" : "\\runtime\\Crash reports\\crash-";
    EXPECT_NE(reportPath.find(application), std::string::npos) << reportPath;

    if (c.label && !c.rangeEnd) {
        EXPECT_EQ(place, "image code offset " + hex(codeOffset(c.label)));
    } else if (c.label) {
        long at = imageOffsetIn(place);
        EXPECT_GE(at, long(codeOffset(c.label))) << place;
        EXPECT_LT(at, long(codeOffset(c.rangeEnd))) << place;
    } else {
        EXPECT_EQ(place.rfind(c.placePrefix, 0), 0u) << place;
    }
    if (std::strcmp(c.flag, "plugin.flag") == 0) {
        uint32_t peek = pluginRoutineOffset();
        uint32_t at = std::strtoul(place.c_str() + std::strlen(c.placePrefix), nullptr, 16);
        EXPECT_GE(at, peek) << place;
        EXPECT_LT(at, peek + 16) << place;
    }

    Report report = readReport(reportPath);
    ASSERT_FALSE(report.lines.empty()) << "no report at " << reportPath;
    EXPECT_EQ(report.value("fault"), c.fault);
    EXPECT_EQ(report.value("where"), place);
    EXPECT_EQ(report.value("image form"), appended ? "appended to the executable" : "development files");
    EXPECT_EQ(report.value("image digest").size(), 16u);
    EXPECT_NE(report.value("runtime build").find("linked "), std::string::npos);
    EXPECT_NE(report.value("process").find(c.mainThread ? "(main thread)" : "(another thread)"), std::string::npos);
    // The stack: the faulting place first; on the main thread the walk
    // reaches the image's entry, called by the runtime's loader.
    EXPECT_TRUE(report.has("  #0 ") && report.has(place)) << e2e::readFile(reportPath);
    if (c.mainThread && std::strcmp(c.flag, "overflow.flag") != 0)
        EXPECT_TRUE(report.has("runtime routine rt::loadAndRunImage")) << e2e::readFile(reportPath);
    EXPECT_TRUE(report.has("plugtest_e2e_faulting.dll at 0x")) << "plug-ins are listed";
    DeleteFileA(reportPath.c_str());
}

TEST(CrashEndToEnd, EveryUnhandledFaultEndsWithOneMessageExitCode70AndAReport) {
    for (const FaultCase& c : kCases) checkFault(c, false);
}

TEST(CrashEndToEnd, AppendedApplicationsReportUnderTheirOwnName) {
    for (const char* flag : {"read.flag", "overflow.flag", "plugin.flag"})
        for (const FaultCase& c : kCases)
            if (std::strcmp(c.flag, flag) == 0) checkFault(c, true);
}

TEST(CrashEndToEnd, AnApplicationWithoutAFaultEndsNormallyWithoutAReport) {
    TempFolder dir("no_crash");
    e2e::copyDevelopmentFiles(kImages + "/fault_image", dir.path());
    RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(e2e::readFile(dir.file("fault.txt")), "started\n");
}

}  // namespace
