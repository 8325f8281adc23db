// Faults that nothing handles, as an owner meets them: the application ends
// with exit code 70 and one message naming the fault, where it happened and
// where the crash report is; the report says the same, walks the stack and
// lists what the application had open and the entry points it called.
// Wine's debugger is set back to what Wine installs (the suite switches it
// off) for these tests: a handler that let a fault go on would stop the
// process in the debugger, and the run's time-out fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_runner.h"

#include <tlhelp32.h>

namespace {

using e2e::RunResult;
using e2e::TempFolder;

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;
const std::string kFaultingPlugin = std::string(TEST_PLUGIN_DIR) + "/plugtest_faulting_plugin.dll";
constexpr DWORD kFaultExitCode = 70;

// Wine's debugger as Wine installs it, for the life of the test suite; the
// values found are put back afterwards.
class InstalledDebugger {
public:
    InstalledDebugger() {
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        for (Value& v : values_) {
            DWORD size = sizeof v.saved - 1, type = 0;
            v.existed = RegQueryValueExA(key_, v.name, nullptr, &type, reinterpret_cast<BYTE*>(v.saved), &size) ==
                        ERROR_SUCCESS;
            set(v.name, v.installed);
        }
    }
    ~InstalledDebugger() {
        if (!key_) return;
        for (const Value& v : values_) {
            if (v.existed) set(v.name, v.saved);
            else RegDeleteValueA(key_, v.name);
        }
        RegCloseKey(key_);
    }
    bool inPlace() const { return key_ != nullptr; }

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    struct Value {
        const char* name;
        const char* installed;
        bool existed;
        char saved[512];
    };
    void set(const char* name, const char* text) {
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), std::strlen(text) + 1);
    }
    HKEY key_ = nullptr;
    Value values_[2] = {{"Debugger", "winedbg --auto %ld %ld", false, {}}, {"Auto", "1", false, {}}};
};

// Ends the debuggers a faulting process started (Wine's waits for ever, even
// after its process has gone) and says how many there were.
int endDebuggersOf(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int ended = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != processId || lstrcmpiA(entry.szExeFile, "winedbg.exe") != 0) continue;
        if (HANDLE debugger = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
            TerminateProcess(debugger, 1);
            CloseHandle(debugger);
        }
        ++ended;
    }
    CloseHandle(snapshot);
    return ended;
}

class CrashEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { debugger = new InstalledDebugger; }
    static void TearDownTestSuite() {
        delete debugger;
        debugger = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(debugger->inPlace()) << "the debugger setting could not be changed"; }
    static InstalledDebugger* debugger;
};
InstalledDebugger* CrashEndToEnd::debugger = nullptr;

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
     "runtime routine rt::lockObject (", true},
    {"plugin.flag", "access violation reading address 0x00000000", nullptr, nullptr,
     "plug-in plugtest_e2e_faulting.dll + 0x", true},
};

// Section "title:" of the report: its indented lines.
std::vector<std::string> section(const Report& report, const std::string& title) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : report.lines) {
        if (inside && line.rfind("  ", 0) != 0) break;
        if (inside) lines.push_back(line.substr(2));
        if (line.rfind(title, 0) == 0) inside = true;
    }
    return lines;
}

bool anyEndsWith(const std::vector<std::string>& lines, const std::string& end) {
    for (const std::string& line : lines)
        if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
    return false;
}

// What the image did before every fault, as the report must show it.
void checkWhatWasOpen(const Report& report, const FaultCase& c, bool traced, const std::string& folder,
                      const std::string& callTrace) {
    const std::vector<std::string> windows = section(report, "open windows");
    EXPECT_TRUE(anyEndsWith(windows, "\"Fault image window\" (hidden, 0 child windows)")) << e2e::readFile(callTrace);
    EXPECT_EQ(section(report, "open database files"), std::vector<std::string>{folder + "\\faults.db"});
    const std::vector<std::string> traceLog = section(report, "trace.log");
    ASSERT_FALSE(traceLog.empty());
    EXPECT_EQ(traceLog.back(), "before the fault: a line longer than forty characters");

    const bool runtimeFault = std::strcmp(c.flag, "runtime.flag") == 0;
    const std::vector<std::string> inProgress = section(report, "entry points being called at the fault");
    ASSERT_FALSE(inProgress.empty());
    EXPECT_EQ(inProgress[0].rfind(runtimeFault ? "RuntimeLockObject(0x00000010) from image code offset 0x" : "none", 0),
              0u) << inProgress[0];

    const std::vector<std::string> calls = section(report, "last entry-point calls");
    if (!traced) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind("not recorded: set RUNTIME_TRACE_CALLS", 0), 0u) << calls[0];
        return;
    }
    // The last calls, with string previews cut to 40 characters and the
    // double result; each one also a line of the call trace itself.
    std::vector<std::string> expected = {
        "lineTrace(\"before the fault: a line longer than for\"...)", "RuntimeSqrt(2.25) = 1.5"};
    if (runtimeFault) expected.push_back("RuntimeLockObject(0x00000010)");
    ASSERT_GE(calls.size(), expected.size());
    const std::vector<std::string> traceLines = e2e::lines(e2e::readFile(callTrace));
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = calls[calls.size() - expected.size() + i];
        EXPECT_TRUE(anyEndsWith({line}, " " + expected[i])) << line;
        EXPECT_TRUE(anyEndsWith(traceLines, " " + expected[i] + "\r")) << expected[i];
    }
}

void checkFault(const FaultCase& c, bool appended, bool traced) {
    SCOPED_TRACE(std::string(c.flag) + (appended ? " (appended)" : " (development files)") +
                 (traced ? ", calls traced" : ""));
    TempFolder dir("crash");
    std::string exe = kRuntime;
    if (appended) {
        exe = dir.file("app.exe");
        ASSERT_TRUE(CopyFileA((kImages + "/fault_image.exe").c_str(), exe.c_str(), FALSE));
    } else {
        e2e::copyDevelopmentFiles(kImages + "/fault_image", dir.path());
    }
    e2e::writeFile(dir.file(c.flag), "");
    const std::string callTrace = dir.file("calls.txt");
    if (traced) SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", callTrace.c_str());
    RunResult r = e2e::runImage(exe, dir.path(), 20000);
    SetEnvironmentVariableA("RUNTIME_TRACE_CALLS", nullptr);
    EXPECT_EQ(endDebuggersOf(r.processId), 0) << "a debugger was started for the fault";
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
    EXPECT_TRUE(report.has(".dll at 0x") && report.has(", digest ")) << "with their digests";
    checkWhatWasOpen(report, c, traced, dir.path(), callTrace);
    DeleteFileA(reportPath.c_str());
}

TEST_F(CrashEndToEnd, EveryUnhandledFaultEndsWithOneMessageExitCode70AndAReport) {
    for (const FaultCase& c : kCases) checkFault(c, false, false);
}

// Every kind of fault again, in an appended application whose calls are traced.
TEST_F(CrashEndToEnd, AppendedApplicationsReportUnderTheirOwnNameWithTheirLastCalls) {
    for (const FaultCase& c : kCases)
        if (std::strcmp(c.flag, "thread.flag") != 0) checkFault(c, true, true);
}

TEST_F(CrashEndToEnd, AnApplicationWithoutAFaultEndsNormallyWithoutAReport) {
    TempFolder dir("no_crash");
    e2e::copyDevelopmentFiles(kImages + "/fault_image", dir.path());
    RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(e2e::readFile(dir.file("fault.txt")), "started\n");
}

}  // namespace
