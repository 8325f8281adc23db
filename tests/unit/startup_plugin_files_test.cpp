// Embedded plug-in files: reading the image's list, writing the files and
// offering each to the plug-in loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "loader/image_loader.h"
#include "loader/plugin_files.h"
#include "object/memory.h"
#include "startup_fixtures.h"

namespace {

using startup_test::FakeData;

std::vector<uint8_t> record(uint32_t next, const std::string& name, const std::string& contents) {
    std::vector<uint8_t> r(8, 0);
    uint32_t size = static_cast<uint32_t>(5 + name.size() + contents.size());
    std::memcpy(r.data(), &next, 4);
    std::memcpy(r.data() + 4, &size, 4);
    r.insert(r.end(), {0xEE, 0xEE, 0xEE, 0xEE, static_cast<uint8_t>(name.size())});
    r.insert(r.end(), name.begin(), name.end());
    r.insert(r.end(), contents.begin(), contents.end());
    return r;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> offered;
rt::PluginHooks realHooks;

struct PluginFilesTest : ::testing::Test {
    static void SetUpTestSuite() { rt::initGlobalLock(); }
    void SetUp() override { realHooks = rt::pluginHooks(); }
    void TearDown() override {
        rt::setSegmentBoundsOverride(nullptr);
        rt::pluginHooks() = realHooks;
        for (const auto& path : offered) DeleteFileA(path.c_str());
        offered.clear();
    }
};

TEST_F(PluginFilesTest, ListIsReadInOrder) {
    FakeData d;
    uint32_t second = d.addBytes(record(0, "B.dll", ""));
    uint32_t first = d.addBytes(record(second, "A.dll", "MZ\x90"));
    std::vector<rt::EmbeddedPluginFile> files;
    ASSERT_EQ(rt::readEmbeddedPluginList(reinterpret_cast<void*>(first), d.bounds(), files), "");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "A.dll");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[0].contents), files[0].length), "MZ\x90");
    EXPECT_EQ(files[1].name, "B.dll");
    EXPECT_EQ(files[1].length, 0u);
}

TEST_F(PluginFilesTest, DamagedListsAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> (*bytes)(uint32_t self);
    } cases[] = {
        {"loops", [](uint32_t self) { return record(self, "A.dll", "x"); }},
        {"next outside the data", [](uint32_t) { return record(0x10, "A.dll", "x"); }},
        {"size past the data",
         [](uint32_t) {
             auto r = record(0, "A.dll", "x");
             r[5] = 0x10;  // size + 4096
             return r;
         }},
        {"size shorter than the name",
         [](uint32_t) {
             auto r = record(0, "A.dll", "");
             r[4] = 6;
             return r;
         }},
        {"name with a folder", [](uint32_t) { return record(0, "..\\evil.dll", "x"); }},
        {"empty name", [](uint32_t) { return record(0, "", "x"); }},
    };
    for (const auto& c : cases) {
        FakeData d;
        uint32_t self = d.address();
        d.addBytes(c.bytes(self));
        std::vector<rt::EmbeddedPluginFile> files;
        EXPECT_NE(rt::readEmbeddedPluginList(reinterpret_cast<void*>(self), d.bounds(), files), "") << c.what;
    }
}

TEST_F(PluginFilesTest, FilesAreWrittenAndOfferedToTheLoader) {
    FakeData d;
    uint32_t second = d.addBytes(record(0, "startup_test_b.dll", "second"));
    uint32_t first = d.addBytes(record(second, "startup_test_a.dll", "first contents"));
    rt::SegmentBounds bounds = d.bounds();
    rt::setSegmentBoundsOverride(&bounds);
    rt::pluginHooks().loadPlugin = [](const char* path) { offered.push_back(path); };
    Win32InstallPlugins(reinterpret_cast<void*>(first));
    rt::installEmbeddedPlugins();
    ASSERT_EQ(offered.size(), 2u);
    char system[1024];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(offered[0], std::string(system) + "\\startup_test_a.dll");
    EXPECT_EQ(readWhole(offered[0]), "first contents");
    EXPECT_EQ(readWhole(offered[1]), "second");
    // The list is handed over once.
    rt::installEmbeddedPlugins();
    EXPECT_EQ(offered.size(), 2u);
}

struct Resolved {
    char kind;
    std::string className, member;
};
std::vector<Resolved> resolved;
int pluginRoutine;

TEST_F(PluginFilesTest, DeferredSymbolsAreBoundNewestFirstAndTheListEmptied) {
    std::vector<uint8_t> code(64, 0x90);
    uint32_t links[][2] = {{8, 20}, {20, 0}, {40, 0}};  // chain 8 -> 20, and a chain of one site at 40
    for (auto& l : links) std::memcpy(code.data() + l[0], &l[1], 4);
    rt::ImageBlock saved = rt::mutableLoadedImage().code;
    rt::mutableLoadedImage().code = {code.data(), static_cast<uint32_t>(code.size())};
    // As the loader leaves them: the newest record at the front.
    rt::deferredSymbols() = {{"GWidget!Caption", 40}, {"MRun", 8}};
    resolved.clear();
    rt::pluginHooks().resolveDeferredSymbol = [](char kind, std::string_view cls, std::string_view member) -> void* {
        resolved.push_back({kind, std::string(cls), std::string(member)});
        return &pluginRoutine;
    };
    rt::bindDeferredSymbols();
    rt::mutableLoadedImage().code = saved;

    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].kind, 'G');
    EXPECT_EQ(resolved[0].className, "Widget");
    EXPECT_EQ(resolved[0].member, "Caption");
    EXPECT_EQ(resolved[1].kind, 'M');
    EXPECT_EQ(resolved[1].className, "");
    EXPECT_EQ(resolved[1].member, "Run");
    EXPECT_TRUE(rt::deferredSymbols().empty());
    for (uint32_t site : {8u, 20u, 40u}) {
        uint32_t displacement;
        std::memcpy(&displacement, code.data() + site, 4);
        EXPECT_EQ(displacement, reinterpret_cast<uint32_t>(&pluginRoutine) -
                                    (reinterpret_cast<uint32_t>(code.data()) + site + 4))
            << site;
    }
}

}  // namespace
