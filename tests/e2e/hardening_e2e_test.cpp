// The runtime against hostile surroundings, as a user meets it: a DLL planted
// in the folder the application is started from, a decoy "data3.dat" there,
// an image that writes into its own code, and the executable's header flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_runner.h"

namespace {

using e2e::RunResult;
using e2e::TempFolder;

const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;
const std::string kMarkDll = std::string(TEST_PLUGIN_DIR) + "/rt_dll_mark.dll";

// Sets an environment variable for the processes a test starts.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

void copyFile(const std::string& from, const std::string& to) {
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

struct DllPlacement {
    const char* what;
    bool appended;       // false: development files in the current directory
    bool besideImage;    // a copy in the appended application's folder
    bool inCurrentDir;   // a copy in the folder the application starts in
    bool runs;
};

TEST(HardeningEndToEnd, ImportedDllsAreFoundBesideTheImageNeverInTheCurrentDirectory) {
    const DllPlacement cases[] = {
        {"planted in the current directory only", true, false, true, false},
        {"beside the application", true, true, false, true},
        {"beside the application and planted in the current directory", true, true, true, true},
        {"beside development files (their folder is the current directory)", false, false, true, true},
    };
    for (const DllPlacement& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder app("dll_app"), start("dll_start"), marks("dll_marks");
        ScopedVariable mark("RT_DLL_MARK_FILE", marks.file("mark.txt"));
        std::string exe = kRuntime;
        if (c.appended) {
            exe = app.file("app.exe");
            copyFile(kImages + "/dll_search_image.exe", exe);
        } else {
            e2e::copyDevelopmentFiles(kImages + "/dll_search_image", start.path());
        }
        if (c.besideImage) copyFile(kMarkDll, app.file("rt_dll_mark.dll"));
        if (c.inCurrentDir) copyFile(kMarkDll, start.file("rt_dll_mark.dll"));

        RunResult r = e2e::runImage(exe, start.path());
        ASSERT_FALSE(r.timedOut);
        std::string loaded = e2e::readFile(marks.file("mark.txt"));
        if (c.runs) {
            EXPECT_EQ(r.exitCode, 1u) << r.messages;
            EXPECT_EQ(e2e::readFile(start.file("dll_search.txt")), "mark number: 7\n");
            const std::string& expectedFolder = c.besideImage ? app.path() : start.path();
            EXPECT_EQ(loaded, expectedFolder + "\\rt_dll_mark.dll\n");
        } else {
            EXPECT_EQ(r.exitCode, 0u);
            EXPECT_EQ(r.messages,
                      "Message: The application could not be loaded because a necessary shared library "
                      "rt_dll_mark.dll could not be found.\n");
            EXPECT_EQ(loaded, "") << "the planted DLL ran";
            EXPECT_FALSE(e2e::fileExists(start.file("dll_search.txt")));
        }
        DeleteFileA(app.file("rt_dll_mark.dll").c_str());
        DeleteFileA(start.file("rt_dll_mark.dll").c_str());
    }
}

struct ProtectionCase {
    const char* what;
    bool writableCodeAsked;  // RUNTIME_WRITABLE_IMAGE_CODE=1
    bool writesCode;         // the image writes a byte of its own code
    const char* expected;    // protection.txt
    bool survives;
};

TEST(HardeningEndToEnd, ImageCodeIsReadExecuteAndDataNeverExecutable) {
    // PAGE_EXECUTE_READ is 32, PAGE_EXECUTE_READWRITE 64, PAGE_READWRITE 4.
    const ProtectionCase cases[] = {
        {"plain run", false, false,
         "code before init: 32\ndata before init: 4\ncode after init: 32\ndata after init: 4\n"
         "cursor item: found\n",
         true},
        {"a write into the code ends the process", false, true,
         "code before init: 32\ndata before init: 4\ncode after init: 32\ndata after init: 4\n"
         "cursor item: found\n",
         false},
        {"writable code on request", true, true,
         "code before init: 64\ndata before init: 4\ncode after init: 64\ndata after init: 4\n"
         "cursor item: found\ncode write: survived\n",
         true},
    };
    for (bool appended : {false, true}) {
        for (const ProtectionCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (appended ? " (appended)" : " (development files)"));
            TempFolder dir("protection");
            std::string exe = kRuntime;
            if (appended) {
                exe = dir.file("app.exe");
                copyFile(kImages + "/protection_image.exe", exe);
            } else {
                e2e::copyDevelopmentFiles(kImages + "/protection_image", dir.path());
            }
            if (c.writesCode) e2e::writeFile(dir.file("write_code.txt"), "yes");
            if (c.writableCodeAsked) SetEnvironmentVariableA("RUNTIME_WRITABLE_IMAGE_CODE", "1");
            RunResult r = e2e::runImage(exe, dir.path());
            SetEnvironmentVariableA("RUNTIME_WRITABLE_IMAGE_CODE", nullptr);
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(e2e::readFile(dir.file("protection.txt")), c.expected);
            if (c.survives) EXPECT_EQ(r.exitCode, 1u);
            else EXPECT_EQ(r.exitCode, 70u) << "an unhandled fault's exit code";
        }
    }
}

// The appended copy's "PICKLE" resource: the image offset and the resource block's.
bool pickleWords(const std::string& exe, uint32_t words[2]) {
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    HRSRC pickle = FindResourceA(module, MAKEINTRESOURCEA(101), "PICKLE");
    if (pickle) std::memcpy(words, LockResource(LoadResource(module, pickle)), 8);
    FreeLibrary(module);
    return pickle != nullptr;
}

struct BlockPlacement {
    const char* what;
    bool besideApplication;  // the true block in data3.dat beside app.exe
    bool trueBlockInCurrentDir;
    const char* cursor;
};

// An appended application whose "PICKLE" resource gives 0 for the resource
// block keeps it in "data3.dat" beside the executable, wherever it starts.
TEST(HardeningEndToEnd, Data3IsReadBesideTheExecutableNotFromTheCurrentDirectory) {
    const std::string original = kImages + "/protection_image.exe";
    uint32_t words[2];
    ASSERT_TRUE(pickleWords(original, words));
    std::string bytes = e2e::readFile(original);
    ASSERT_LT(words[1], bytes.size());
    const std::string block = bytes.substr(words[1]);
    // The resource's bytes appear once in the file: zero its second word there.
    const std::string pattern(reinterpret_cast<const char*>(words), 8);
    size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    std::memset(&bytes[at + 4], 0, 4);
    const std::string noResources("\0\0\0\0", 4);  // a block of no resources

    const BlockPlacement cases[] = {
        {"beside the executable, a decoy in the current directory", true, false, "found"},
        {"only in the current directory", false, true, "none"},
    };
    for (const BlockPlacement& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder app("data3_app"), start("data3_start");
        e2e::writeFile(app.file("app.exe"), bytes.substr(0, words[1]));
        if (c.besideApplication) e2e::writeFile(app.file("data3.dat"), block);
        e2e::writeFile(start.file("data3.dat"), c.trueBlockInCurrentDir ? block : noResources);
        RunResult r = e2e::runImage(app.file("app.exe"), start.path());
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1u) << r.messages;
        std::string report = e2e::readFile(start.file("protection.txt"));
        EXPECT_NE(report.find(std::string("cursor item: ") + c.cursor + "\n"), std::string::npos) << report;
    }
}

// Every program of the build may be placed at any address and keeps its data
// out of execution; an appended application is a copy of the runtime.
TEST(HardeningEndToEnd, ExecutablesAreRelocatableAndDataExecutionProtected) {
    for (const std::string& exe : {kRuntime, kImages + "/protection_image.exe"}) {
        std::string bytes = e2e::readFile(exe);
        ASSERT_GT(bytes.size(), 0x40u) << exe;
        uint32_t pe;
        std::memcpy(&pe, bytes.data() + 0x3C, 4);
        // Signature, file header (20 bytes), then DllCharacteristics at 70 of the optional header.
        ASSERT_LT(size_t(pe) + 24 + 72, bytes.size()) << exe;
        ASSERT_EQ(bytes.compare(pe, 4, std::string("PE\0\0", 4)), 0) << exe;
        uint16_t dllCharacteristics;
        std::memcpy(&dllCharacteristics, bytes.data() + pe + 24 + 70, 2);
        EXPECT_TRUE(dllCharacteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE) << exe;
        EXPECT_TRUE(dllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) << exe;
    }
}

}  // namespace
