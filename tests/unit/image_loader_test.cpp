// The loader's binding and relocation steps on hand-made segments.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/image_loader.h"
#include "runtime/resource_block.h"
#include "object/memory.h"

namespace {

// Reads four bytes in host byte order from any alignment.
uint32_t word(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Owns the four blocks of a test image.
struct TestImage {
    // image() gives views of these vectors' bytes, so it must be called again after any vector is
    // resized.
    std::vector<uint8_t> code, imports, data, relocations;
    rt::Image image() {
        rt::Image i;
        i.code = {code.data(), static_cast<uint32_t>(code.size())};
        i.imports = {imports.data(), static_cast<uint32_t>(imports.size())};
        i.data = {data.data(), static_cast<uint32_t>(data.size())};
        i.relocations = {relocations.data(), static_cast<uint32_t>(relocations.size())};
        return i;
    }
    // A chain record is kind byte 1, the little-endian code offset of the chain's first site, a
    // length byte and the name without a terminator; the length byte limits names to 255
    // characters.
    void chainRecord(uint32_t head, const std::string& name) {
        imports.push_back(1);
        for (int i = 0; i < 4; ++i) imports.push_back(static_cast<uint8_t>(head >> (8 * i)));
        imports.push_back(static_cast<uint8_t>(name.size()));
        imports.insert(imports.end(), name.begin(), name.end());
    }
    // A data record is kind byte 2 and the little-endian code offset of a word holding a data
    // offset.
    void dataRecord(uint32_t offset) {
        imports.push_back(2);
        for (int i = 0; i < 4; ++i) imports.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    }
    void put(std::vector<uint8_t>& block, uint32_t at, uint32_t value) { std::memcpy(block.data() + at, &value, 4); }
    // Relocation words are stored low byte first.
    void relocationWord(uint16_t w) { relocations.push_back(w & 0xFF); relocations.push_back(w >> 8); }
};

// Binding targets for RoutineA and RoutineB; the lookup ignores case, so "routinea" resolves, and
// unknown names give nullptr.
int fakeA, fakeB;
void* testResolver(const char* name) {
    if (lstrcmpiA(name, "RoutineA") == 0) return &fakeA;
    if (lstrcmpiA(name, "RoutineB") == 0) return &fakeB;
    return nullptr;
}

// The displacement is measured from the end of the 4-byte field: for site 4 it is target - (code
// base + 8); the casts to uint32_t need 32-bit pointers.
uint32_t displacementTo(const TestImage& t, uint32_t site, const void* target) {
    return reinterpret_cast<uint32_t>(target) - (reinterpret_cast<uint32_t>(t.code.data()) + site + 4);
}

// The global lock is set up once per process, however many fixtures run.
struct ImageLoaderTest : ::testing::Test {
    static void SetUpTestSuite() {
        static bool ready = false;
        if (!ready) rt::initGlobalLock();
        ready = true;
    }
};

// Each site holds the offset of the next site in its chain and 0 ends it, so binding walks 4, 20,
// 40 and writes the displacement over each link.
TEST_F(ImageLoaderTest, ChainsAreBoundAndUnknownKindBytesSkipped) {
    TestImage t;
    t.code.assign(64, 0x90);
    // RoutineA is called at sites 4, 20 and 40; RoutineB at the single site 60.
    t.put(t.code, 4, 20);
    t.put(t.code, 20, 40);
    t.put(t.code, 40, 0);
    t.put(t.code, 60, 0);
    // The data record at 10 adds the data segment's base to the offset 8 stored there.
    t.put(t.code, 10, 8);  // a reference to data offset 8
    t.data.assign(16, 0);
    t.imports.push_back(7);  // stray kind bytes between records are skipped
    t.chainRecord(4, "routinea");
    // A 0 and a 0xFF byte between records are skipped as well.
    t.imports.push_back(0);
    t.imports.push_back(0xFF);
    t.chainRecord(60, "RoutineB");
    t.dataRecord(10);
    rt::Image image = t.image();
    // An empty message means binding succeeded.
    ASSERT_EQ(rt::bindImports(image, &testResolver), "");
    for (uint32_t site : {4u, 20u, 40u}) EXPECT_EQ(word(t.code.data() + site), displacementTo(t, site, &fakeA));
    EXPECT_EQ(word(t.code.data() + 60), displacementTo(t, 60, &fakeB));
    EXPECT_EQ(word(t.code.data() + 10), reinterpret_cast<uint32_t>(t.data.data()) + 8);
}

TEST_F(ImageLoaderTest, DamagedImportRecordsAreReported) {
    struct Case {
        const char* what;
        void (*build)(TestImage&);
        const char* expected;
    };
    // Code is 64 bytes and a field must end inside it, so head 62 (0x3E) and data reference 61
    // (0x3D) fail although both lie below 64; names starting !X carry library!routine, and the
    // messages tell a missing library from a missing routine.
    const Case cases[] = {
        {"link outside code", [](TestImage& t) { t.put(t.code, 8, 200); t.chainRecord(8, "RoutineA"); },
         "The application could not be loaded because its image is damaged: the fix-up chain of RoutineA leads to 0xC8, outside the code segment."},
        {"head outside code", [](TestImage& t) { t.chainRecord(62, "RoutineA"); },
         "The application could not be loaded because its image is damaged: the fix-up chain of RoutineA leads to 0x3E, outside the code segment."},
        {"loop", [](TestImage& t) { t.put(t.code, 8, 16); t.put(t.code, 16, 8); t.chainRecord(8, "RoutineA"); },
         // Binding rewrites links as it goes, so a loop shows as a link that leads nowhere.
         "The application could not be loaded because its image is damaged: the fix-up chain of RoutineA "},
        {"data reference outside code", [](TestImage& t) { t.dataRecord(61); },
         "The application could not be loaded because its image is damaged: a data reference at code offset 0x3D lies outside the code segment."},
        {"record cut short", [](TestImage& t) { t.chainRecord(8, "RoutineA"); t.imports.resize(t.imports.size() - 1); },
         "The application could not be loaded because its image is damaged: the import record at byte 0 is cut short."},
        {"unknown entry point", [](TestImage& t) { t.chainRecord(8, "NoSuchEntry"); },
         "The application could not be loaded because the routine NoSuchEntry could not be found in the runtime."},
        {"missing library", [](TestImage& t) { t.chainRecord(8, "!Xnosuchlibrary.dll!Foo"); },
         "The application could not be loaded because a necessary shared library nosuchlibrary.dll could not be found."},
        {"missing routine", [](TestImage& t) { t.chainRecord(8, "!Xkernel32.dll!NoSuchRoutine"); },
         "The application could not be loaded because the routine NoSuchRoutine could not be found in the shared library kernel32.dll."},
    };
    for (const auto& c : cases) {
        TestImage t;
        t.code.assign(64, 0);
        t.data.assign(8, 0);
        c.build(t);
        rt::Image image = t.image();
        std::string message = rt::bindImports(image, &testResolver);
        std::string expected = c.expected;
        // An expected message ending in a space is checked as a prefix only, as for the loop case.
        if (expected.back() == ' ')
            EXPECT_EQ(message.substr(0, expected.size()), expected) << c.what;
        else
            EXPECT_EQ(message, expected) << c.what;
    }
}

// The two records name the library in different case, yet it is opened once; if an earlier test in
// this process already opened it, the count does not rise.
TEST_F(ImageLoaderTest, DllImportsBindAndOpenEachLibraryOnce) {
    TestImage t;
    t.code.assign(32, 0);
    t.chainRecord(4, "!Xkernel32.dll!GetTickCount");
    t.chainRecord(12, "!XKERNEL32.DLL!GetCurrentProcessId");
    rt::Image image = t.image();
    int before = rt::loadedLibraryCount();
    ASSERT_EQ(rt::bindImports(image, &testResolver), "");
    EXPECT_EQ(rt::loadedLibraryCount(), before + (before == 0 ? 1 : 0));
    HMODULE k = GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(word(t.code.data() + 4), displacementTo(t, 4, reinterpret_cast<void*>(GetProcAddress(k, "GetTickCount"))));
    EXPECT_EQ(word(t.code.data() + 12),
              displacementTo(t, 12, reinterpret_cast<void*>(GetProcAddress(k, "GetCurrentProcessId"))));
}

// Names starting !M or !G are not resolved here but kept with the text after the first "!" and
// their chain head, the last record first.
TEST_F(ImageLoaderTest, DeferredSymbolsWaitNewestFirst) {
    rt::deferredSymbols().clear();
    TestImage t;
    t.code.assign(32, 0);
    t.chainRecord(4, "!MWidget!Spin");
    t.chainRecord(12, "!GWidget!Speed");
    rt::Image image = t.image();
    ASSERT_EQ(rt::bindImports(image, &testResolver), "");
    ASSERT_EQ(rt::deferredSymbols().size(), 2u);
    EXPECT_EQ(rt::deferredSymbols()[0].text, "GWidget!Speed");
    EXPECT_EQ(rt::deferredSymbols()[0].chainHead, 12u);
    EXPECT_EQ(rt::deferredSymbols()[1].text, "MWidget!Spin");
    rt::deferredSymbols().clear();
}

// Per the cases: 0x8000 plus n skips n + 1 bytes, 0x4000 plus n relocates n + 1 words by the code
// base, 0x4200 plus n does so by the data base, 0x4600 relocates one word by the code base, and
// other words are ignored without moving the cursor.
TEST_F(ImageLoaderTest, RelocationWordsSkipAndRelocateRuns) {
    struct Case {
        const char* what;
        std::vector<uint16_t> words;
        uint32_t dataLength;
        std::vector<std::pair<uint32_t, char>> relocated;  // offset, 'c'ode or 'd'ata base
    };
    // The 512 consecutive words from offset 0 that 0x41FF relocates.
    std::vector<std::pair<uint32_t, char>> run512;
    for (uint32_t i = 0; i < 512; ++i) run512.push_back({4 * i, 'c'});
    const Case cases[] = {
        {"skip 4096 then one code word", {0x8FFF, 0x4000}, 4100, {{4096, 'c'}}},
        {"512-word run", {0x41FF}, 2048, run512},
        {"0x4600 relocates by the code base", {0x4600, 0x4200}, 8, {{0, 'c'}, {4, 'd'}}},
        {"other patterns are ignored and do not move", {0x1234, 0x4400, 0x4800, 0x4E00, 0xF000, 0x4201}, 8,
         {{0, 'd'}, {4, 'd'}}},
        {"skips may run past the end when no run follows", {0x4000, 0x8FFF, 0x8FFF, 0x8FFF}, 4, {{0, 'c'}}},
        {"unaligned cursor", {0x8002, 0x4000}, 8, {{3, 'c'}}},
    };
    for (const auto& c : cases) {
        TestImage t;
        t.code.assign(16, 0);
        // Data starts zeroed, so each relocated word ends up equal to the base it was relocated
        // by.
        t.data.assign(c.dataLength, 0);
        for (uint16_t w : c.words) t.relocationWord(w);
        rt::Image image = t.image();
        ASSERT_EQ(rt::applyRelocations(image), "") << c.what;
        std::vector<uint8_t> expected(c.dataLength, 0);
        for (auto [offset, base] : c.relocated) {
            uint32_t v = reinterpret_cast<uint32_t>(base == 'c' ? t.code.data() : t.data.data());
            std::memcpy(expected.data() + offset, &v, 4);
        }
        EXPECT_EQ(t.data, expected) << c.what;
    }
}

// A run that would end beyond the data segment is an error naming the word's index and value, even
// when earlier skips landed exactly on the end.
TEST_F(ImageLoaderTest, ARunPastTheDataSegmentIsReported) {
    struct Case {
        std::vector<uint16_t> words;
        const char* failure;  // after "relocation word "
    };
    // Skips of 4096 bytes adding up to 4 GB (more than 32 bits of cursor), then a run.
    std::vector<uint16_t> farSkips(1 << 20, 0x8FFF);
    // A 32-bit cursor would wrap to 0 after these skips and let this run pass.
    farSkips.push_back(0x4600);
    const Case cases[] = {
        {{0x4000, 0x4201, 0x4000}, "2 (0x4000)"},  // a word, two words from 4, then one at 12
        {{0x8007, 0x8003, 0x4200}, "2 (0x4200)"},  // skipped to the end exactly
        {{0x41FF}, "0 (0x41FF)"},
        {farSkips, "1048576 (0x4600)"},
    };
    for (const auto& c : cases) {
        TestImage t;
        t.code.assign(16, 0);
        t.data.assign(12, 0);
        for (uint16_t w : c.words) t.relocationWord(w);
        rt::Image image = t.image();
        EXPECT_EQ(rt::applyRelocations(image), std::string("The application could not be loaded because its image is "
                                                           "damaged: relocation word ") +
                                                   c.failure + " runs past the end of the data segment.");
    }
}

// The entry address is the first data word and must point into the code: code base + 15 is
// accepted, + 16 rejected, and fewer than 4 data bytes is an error.
TEST_F(ImageLoaderTest, EntryMustLieInsideTheCodeSegment) {
    TestImage t;
    t.code.assign(16, 0);
    t.data.assign(4, 0);
    uint32_t inside = reinterpret_cast<uint32_t>(t.code.data()) + 15;
    t.put(t.data, 0, inside);
    void (*entry)() = nullptr;
    EXPECT_EQ(rt::findEntry(t.image(), &entry), "");
    EXPECT_EQ(reinterpret_cast<uint32_t>(entry), inside);
    t.put(t.data, 0, inside + 1);
    EXPECT_NE(rt::findEntry(t.image(), &entry), "");
    t.data.resize(3);
    EXPECT_EQ(rt::findEntry(t.image(), &entry),
              "The application could not be loaded because its image is damaged: the data segment is too short to hold "
              "the entry address.");
}

// Resources are numbered from 1 and the answer is a file position; number 2 is empty and shares
// its position with number 3, while 0, -1 and numbers past the count are absent.
TEST_F(ImageLoaderTest, ResourcesAreFoundThroughTheBigEndianOffsetTable) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "res", 0, path);
    // A block at file offset 5 holding three resources: "AB", "" and "CDE".
    const uint8_t file[] = {'x', 'x', 'x', 'x', 'x', 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 'A', 'B', 'C', 'D', 'E'};
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, file, sizeof file, &written, nullptr);
    CloseHandle(f);
    // The block starts at file offset 5, after the filler bytes.
    rt::setResourceBlock(path, 5);
    struct Case { int n; bool present; uint32_t position; };
    const Case cases[] = {{0, false, 0}, {-1, false, 0}, {1, true, 21}, {2, true, 23}, {3, true, 23}, {4, false, 0}};
    for (const auto& c : cases) {
        HANDLE h = nullptr;
        uint32_t position = 0;
        EXPECT_EQ(rt::locateResource(c.n, &h, &position), c.present) << c.n;
        if (c.present) EXPECT_EQ(position, c.position) << c.n;
    }
    // Both resets leave no block behind for later tests before the file is deleted.
    rt::resetResourceBlock();
    rt::setResourceBlock("", 0);
    DeleteFileA(path);
}

}  // namespace
