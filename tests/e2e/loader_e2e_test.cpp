// Application images built with the toolkit, run by the real runtime: both
// forms of image, binding and relocation seen in what the image writes, and
// damaged images refused before anything of them runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image_runner.h"
#include "runtime/resource_block.h"

namespace {

using e2e::RunResult;
using e2e::TempFolder;

// Both macros come from the build; the test images live under TEST_IMAGES_DIR.
const std::string kRuntime = RUNTIME_EXE;
const std::string kImages = TEST_IMAGES_DIR;
// Every refusal of a damaged image begins with this text; the tests check it as a prefix with
// rfind(..., 0) == 0.
const std::string kDamaged = "Message: The application could not be loaded because its image is damaged: ";

const char* kExpectedResult =
    "concat: Hello, image\n"
    "concat refcount: 1\n"
    "any case: imageHello, \n"
    "compare: 0\n"
    "ostype: 1415071060\n"  // 'T' | 'E' << 8 | 'X' << 16 | 'T' << 24
    "counter: 42\n"
    "data pointer: text in data\n"
    "handler calls: 2\n"
    "division: 3333333333333\n"
    "fp: -2\n";

// binding_image's development files (code1/code2/data1/data2/data3.dat) are copied into a fresh
// folder and run by the plain runtime. Exit code 1 and the exact result.txt show that binding and
// relocation worked.
TEST(LoaderEndToEnd, DevelopmentFilesBindRelocateAndRun) {
    TempFolder dir("dev");
    e2e::copyDevelopmentFiles(kImages + "/binding_image", dir.path());
    RunResult r = e2e::runImage(kRuntime, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);  // the loader's result: the image ran
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), kExpectedResult);
    EXPECT_EQ(r.messages, "Message: The image ran.\n");
}

// The same program as a single appended executable, run from a folder that holds no development
// files; it must produce the same result.txt.
TEST(LoaderEndToEnd, AppendedImageRunsWithoutDevelopmentFiles) {
    TempFolder dir("appended");
    std::string exe = dir.file("app.exe");
    ASSERT_TRUE(CopyFileA((kImages + "/binding_image.exe").c_str(), exe.c_str(), FALSE));
    RunResult r = e2e::runImage(exe, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(e2e::readFile(dir.file("result.txt")), kExpectedResult);
}

// The runtime, and so every application made from it, may use 4 GB of address
// space on 64-bit Windows: databases and their caches can grow past 2 GB.
TEST(LoaderEndToEnd, RuntimeAndAppendedApplicationsAreLargeAddressAware) {
    for (const std::string& exe : {kRuntime, kImages + "/binding_image.exe"}) {
        std::string bytes = e2e::readFile(exe);
        ASSERT_GT(bytes.size(), 0x40u) << exe;
        uint32_t pe;
        // The DOS header holds the PE header's file offset at 0x3C.
        std::memcpy(&pe, bytes.data() + 0x3C, 4);
        ASSERT_LT(size_t(pe) + 24, bytes.size()) << exe;
        ASSERT_EQ(bytes.compare(pe, 4, std::string("PE\0\0", 4)), 0) << exe;
        uint16_t characteristics;
        // The COFF header follows the 4-byte "PE\0\0" signature, and its Characteristics word sits
        // 18 bytes into it, so at pe + 22; the earlier check that pe + 24 is inside the file
        // covers these two bytes.
        std::memcpy(&characteristics, bytes.data() + pe + 4 + 18, 2);
        EXPECT_TRUE(characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) << exe;
    }
}

// The second word of the appended copy's "PICKLE" resource: where the resource
// block begins, right behind the four blocks of the image.
uint32_t appendedResourceBlockOffset() {
    // Loaded as a data file, so the image is only mapped for its resources and none of its code
    // runs.
    HMODULE module = LoadLibraryExA((kImages + "/binding_image.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return 0;
    HRSRC pickle = FindResourceA(module, MAKEINTRESOURCEA(101), "PICKLE");
    // Resource 101 of type "PICKLE" holds at least two 32-bit words. The second one is taken as
    // the offset; 0 means the module or the resource was not found.
    uint32_t offset = pickle ? static_cast<const uint32_t*>(LockResource(LoadResource(module, pickle)))[1] : 0;
    FreeLibrary(module);
    return offset;
}

TEST(LoaderEndToEnd, TruncatedAppendedImageIsRefused) {
    TempFolder dir("truncated");
    std::string exe = dir.file("app.exe");
    std::string bytes = e2e::readFile(kImages + "/binding_image.exe");
    // Cut into the relocation words, the last of the four blocks, so that their
    // stated length runs past the end of the file.
    e2e::writeFile(exe, bytes.substr(0, appendedResourceBlockOffset() - 2));
    RunResult r = e2e::runImage(exe, dir.path());
    EXPECT_EQ(r.exitCode, 0u);
    // Exit code 0 with this prefix means the loader refused the image; the missing result.txt
    // shows that none of its code ran.
    EXPECT_EQ(r.messages.rfind(kDamaged, 0), 0u) << r.messages;
    EXPECT_NE(r.messages.find("runs past the end of the file"), std::string::npos) << r.messages;
    EXPECT_FALSE(e2e::fileExists(dir.file("result.txt")));
}

// Edits one development file of a copy of the binding image.
struct DamageCase {
    const char* what;
    // Edits files in the given folder after the development files have been copied there.
    void (*damage)(const std::string& dir);
    const char* expectedMessage;  // after the damaged-image prefix
};

// Writes v as four little-endian bytes at position at; at + 4 must not exceed s.size().
void putLe32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }

// Position of the first record of a kind in an import-record stream.
size_t firstRecord(const std::string& records, uint8_t kind) {
    // Record sizes as stepped here: kind 1 is 6 bytes plus the count in its byte 5, kind 2 is 5
    // bytes, and any other kind is 1 byte. For example, a kind-1 record with 9 in byte 5 takes 15
    // bytes. Returns npos if no record of that kind appears.
    size_t p = 0;
    while (p < records.size()) {
        uint8_t k = static_cast<uint8_t>(records[p]);
        if (k == kind) return p;
        if (k == 1) p += 6 + static_cast<uint8_t>(records[p + 5]);
        else if (k == 2) p += 5;
        else p += 1;
    }
    return std::string::npos;
}

const DamageCase kDamageCases[] = {
    {"missing import records", [](const std::string& d) { DeleteFileA((d + "\\code2.dat").c_str()); },
     "the development file \"code2.dat\" is missing."},
    {"chain head outside code",
     [](const std::string& d) {
         std::string records = e2e::readFile(d + "\\code2.dat");
         // Overwrites the 32-bit word after the kind byte of the first kind-1 record; the expected
         // message shows the loader following it to 0x7FFFFFF0.
         putLe32(records, firstRecord(records, 1) + 1, 0x7FFFFFF0);
         e2e::writeFile(d + "\\code2.dat", records);
     },
     "leads to 0x7FFFFFF0, outside the code segment."},
    {"data reference outside code",
     [](const std::string& d) {
         std::string records = e2e::readFile(d + "\\code2.dat");
         // The word after the first kind-2 record's kind byte becomes 0x00FFFFFF, which the
         // message reports as a code offset.
         putLe32(records, firstRecord(records, 2) + 1, 0x00FFFFFF);
         e2e::writeFile(d + "\\code2.dat", records);
     },
     "a data reference at code offset 0xFFFFFF lies outside the code segment."},
    {"relocation run past the data segment",
     [](const std::string& d) {
         std::string words = e2e::readFile(d + "\\data2.dat");
         uint32_t dataLength = static_cast<uint32_t>(e2e::readFile(d + "\\data1.dat").size());
         // One two-byte pair is appended for every 4096 bytes, up to and including dataLength, so
         // the count is dataLength / 4096 + 1. For 10000 bytes, skipped takes 0, 4096 and 8192,
         // which gives 3 pairs. The final pair then reaches past the data segment.
         for (uint32_t skipped = 0; skipped <= dataLength; skipped += 4096) words += std::string("\xFF\x8F", 2);
         words += std::string("\x00\x40", 2);
         e2e::writeFile(d + "\\data2.dat", words);
     },
     "runs past the end of the data segment."},
};

// Each case runs in a fresh copy, so one case's damage never affects another.
TEST(LoaderEndToEnd, DamagedDevelopmentFilesAreReportedAndNothingRuns) {
    for (const auto& c : kDamageCases) {
        TempFolder dir("damaged");
        e2e::copyDevelopmentFiles(kImages + "/binding_image", dir.path());
        c.damage(dir.path());
        RunResult r = e2e::runImage(kRuntime, dir.path());
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0u) << c.what;
        EXPECT_EQ(r.messages.rfind(kDamaged, 0), 0u) << c.what << ": " << r.messages;
        // The trailing "\n" makes sure the case text ends the message line rather than just
        // appearing somewhere inside it.
        EXPECT_NE(r.messages.find(std::string(c.expectedMessage) + "\n"), std::string::npos)
            << c.what << ": " << r.messages;
        EXPECT_FALSE(e2e::fileExists(dir.file("result.txt"))) << c.what << ": the image ran";
    }
}

// Each image has one import that cannot be bound; the whole message file is compared, and a
// missing ran.txt shows the image never started.
TEST(LoaderEndToEnd, UnbindableImportsAreReportedAndNothingRuns) {
    struct Case { const char* image; const char* message; };
    const Case cases[] = {
        {"unknown_entry_image",
         "Message: The application could not be loaded because the routine NoSuchEntryPoint could not be found in the runtime.\n"},
        {"missing_library_image",
         "Message: The application could not be loaded because a necessary shared library nosuchlibrary.dll could not be found.\n"},
        {"missing_routine_image",
         "Message: The application could not be loaded because the routine NoSuchRoutine could not be found in the shared library kernel32.dll.\n"},
    };
    for (const auto& c : cases) {
        TempFolder dir(c.image);
        e2e::copyDevelopmentFiles(kImages + "/" + c.image, dir.path());
        RunResult r = e2e::runImage(kRuntime, dir.path());
        EXPECT_EQ(r.exitCode, 0u) << c.image;
        EXPECT_EQ(r.messages, c.message) << c.image;
        EXPECT_FALSE(e2e::fileExists(dir.file("ran.txt"))) << c.image;
    }
}

TEST(LoaderEndToEnd, AnEntryPointBuiltFromItsNameRunsAndReturns) {
    TempFolder dir("gestalt");
    e2e::copyDevelopmentFiles(kImages + "/gestalt_entry_image", dir.path());
    RunResult r = e2e::runImage(kRuntime, dir.path());
    EXPECT_EQ(r.exitCode, 1u);  // the loader's result: the image ran to its end
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(e2e::readFile(dir.file("ran.txt")), "before\n");
    EXPECT_EQ(e2e::readFile(dir.file("after.txt")), "answered 0 result 0\n");
}

TEST(LoaderEndToEnd, ImportTracingWritesOneLinePerDllRecordAndNoBox) {
    TempFolder dir("trace");
    e2e::copyDevelopmentFiles(kImages + "/binding_image", dir.path());
    // The variable is set only for this run and cleared right after, so other tests in this
    // process start without tracing.
    SetEnvironmentVariableA("RUNTIME_TRACE_IMPORTS", dir.file("imports.txt").c_str());
    RunResult r = e2e::runImage(kRuntime, dir.path());
    SetEnvironmentVariableA("RUNTIME_TRACE_IMPORTS", nullptr);
    EXPECT_EQ(r.messages, "Message: The image ran.\n");
    std::string trace = e2e::readFile(dir.file("imports.txt"));
    EXPECT_NE(trace.find("kernel32.dll!WriteFile@kernel32.dll@WriteFile\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("kernel32.dll!CreateFileA@kernel32.dll@CreateFileA\n"), std::string::npos) << trace;
}

}  // namespace

namespace {

// rt::locateResource gives a file handle and the resource's offset. Up to 63 bytes are read from
// there, so the result can run on into the next resource; callers compare only a prefix. A
// resource that is not located gives "<absent>".
std::string readResource(int n) {
    HANDLE file;
    uint32_t position;
    if (!rt::locateResource(n, &file, &position)) return "<absent>";
    char bytes[64] = {};
    DWORD got = 0;
    SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
    ReadFile(file, bytes, sizeof bytes - 1, &got, nullptr);
    return std::string(bytes, got);
}

TEST(LoaderEndToEnd, ResourcesAreFoundInData3AndInTheAppendedBlock) {
    // The development block is data3.dat; the appended one is located by the
    // copy's patched "PICKLE" resource.
    rt::setResourceBlock(kImages + "/binding_image/data3.dat", 0);
    EXPECT_EQ(readResource(1).substr(0, 14), "first resource");
    EXPECT_EQ(readResource(2).substr(0, 6), "second");
    EXPECT_EQ(readResource(3), "<absent>");
    // Numbers 0 and 3 are not located in this block.
    EXPECT_EQ(readResource(0), "<absent>");

    uint32_t blockOffset = appendedResourceBlockOffset();
    ASSERT_GT(blockOffset, 0u);
    rt::setResourceBlock(kImages + "/binding_image.exe", blockOffset);
    EXPECT_EQ(readResource(2).substr(0, 6), "second");
    // The resource block is reset so that later tests in this process do not read
    // binding_image.exe.
    rt::resetResourceBlock();
}

}  // namespace
