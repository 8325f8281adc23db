// Embedded plug-in files: reading the image's list, writing the files and
// offering each to the plug-in loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <fstream>
#include <sstream>

#include "loader/image_loader.h"
#include "loader/plugin_files.h"
#include "loader/plugin_files_folder.h"
#include "object/memory.h"
#include "startup_fixtures.h"

namespace {

using startup_test::FakeData;

// Builds one list entry: the next entry's address (0 ends the list), then a size word, four 0xEE
// bytes, a name length byte, the name and the contents. Both words are in host byte order. The
// size counts 5 bytes plus the name and contents: "A.dll" with "MZ\x90" gives 5 + 5 + 3 = 13.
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

// The paths handed to loadPlugin, which TearDown deletes.
std::vector<std::string> offered;
// Saved in SetUp and restored in TearDown, so hooks replaced by a test do not carry over into the
// next one.
rt::PluginHooks realHooks;

struct PluginFilesTest : ::testing::Test {
    static void SetUpTestSuite() { rt::initGlobalLock(); }
    void SetUp() override { realHooks = rt::pluginHooks(); }
    void TearDown() override {
        // Clears the bounds that EmbeddedList::install sets.
        rt::setSegmentBoundsOverride(nullptr);
        rt::pluginHooks() = realHooks;
        for (const auto& path : offered) DeleteFileA(path.c_str());
        offered.clear();
    }
};

// B is added first so that A's next word can hold B's address. The reader follows the next words,
// so A comes out before B.
TEST_F(PluginFilesTest, ListIsReadInOrder) {
    FakeData d;
    uint32_t second = d.addBytes(record(0, "B.dll", ""));
    uint32_t first = d.addBytes(record(second, "A.dll", "MZ\x90"));
    std::vector<rt::EmbeddedPluginFile> files;
    // An empty result means success; any other text is the reason for the refusal.
    ASSERT_EQ(rt::readEmbeddedPluginList(reinterpret_cast<void*>(first), d.bounds(), files), "");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "A.dll");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[0].contents), files[0].length), "MZ\x90");
    EXPECT_EQ(files[1].name, "B.dll");
    EXPECT_EQ(files[1].length, 0u);
}

// Each damaged list must be refused with a non-empty reason.
TEST_F(PluginFilesTest, DamagedListsAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> (*bytes)(uint32_t self);
    } cases[] = {
        {"loops", [](uint32_t self) { return record(self, "A.dll", "x"); }},
        {"next outside the data", [](uint32_t) { return record(0x10, "A.dll", "x"); }},
        {"size past the data",
         [](uint32_t) {
             // r[5] is the second byte of the little-endian size word. Setting it to 0x10 raises
             // the size from 11 to 11 + 4096 = 4107, past the end of the fake data.
             auto r = record(0, "A.dll", "x");
             r[5] = 0x10;  // size + 4096
             return r;
         }},
        {"size shorter than the name",
         [](uint32_t) {
             // The true size is 5 + 5 = 10. A size of 6 cannot hold the fixed bytes and the
             // five-character name.
             auto r = record(0, "A.dll", "");
             r[4] = 6;
             return r;
         }},
        {"name with a folder", [](uint32_t) { return record(0, "..\\evil.dll", "x"); }},
        {"empty name", [](uint32_t) { return record(0, "", "x"); }},
    };
    for (const auto& c : cases) {
        FakeData d;
        // The record will sit at this address, which lets the "loops" case point an entry at
        // itself.
        uint32_t self = d.address();
        d.addBytes(c.bytes(self));
        std::vector<rt::EmbeddedPluginFile> files;
        EXPECT_NE(rt::readEmbeddedPluginList(reinterpret_cast<void*>(self), d.bounds(), files), "") << c.what;
    }
}

std::string readFileBytes(const std::string& path) { return readWhole(path); }

// Reads one of the prebuilt DLLs in TEST_PLUGIN_DIR. The result is empty when the file is absent,
// which one test checks for.
std::string pluginBytes(const char* name) {
    return readWhole(std::string(TEST_PLUGIN_DIR) + "/plugtest_" + name + ".dll");
}

// The list of one embedded file, handed over as an image would.
struct EmbeddedList {
    // Entries are added from last to first, so each next word holds an address that already exists
    // and first ends up at the head.
    FakeData data;
    uint32_t first = 0;
    rt::SegmentBounds bounds;
    explicit EmbeddedList(const std::vector<std::pair<std::string, std::string>>& files) {
        uint32_t next = 0;
        for (auto it = files.rbegin(); it != files.rend(); ++it) next = data.addBytes(record(next, it->first, it->second));
        first = next;
        bounds = data.bounds();
    }
    // The bounds override lets the list checks accept the fake segment. Win32InstallPlugins
    // receives the head of the list, and installEmbeddedPlugins writes each file and offers it.
    void install() {
        rt::setSegmentBoundsOverride(&bounds);
        Win32InstallPlugins(reinterpret_cast<void*>(first));
        rt::installEmbeddedPlugins();
    }
};

// The path pluginFilePath gives for an application, a file name and its contents. Tests compare
// the offered paths with it.
std::string privatePath(const std::string& name, const std::string& contents, const std::string& app = rt::applicationName()) {
    return rt::pluginFilePath(app, name, reinterpret_cast<const uint8_t*>(contents.data()),
                              static_cast<uint32_t>(contents.size()));
}

// Removes the file, then the folder holding it (everything before the last backslash).
// RemoveDirectoryA succeeds only if that folder is now empty.
void removePrivateFile(const std::string& path) {
    DeleteFileA(path.c_str());
    RemoveDirectoryA(path.substr(0, path.find_last_of('\\')).c_str());
}

std::vector<std::string> reports;
// Empty when LoadLibraryA failed, in which case the matching loadedModules entry is null.
std::vector<std::string> loadedFrom;  // GetModuleFileName of what LoadLibraryA gave
std::vector<HMODULE> loadedModules;

// Records the path for cleanup before loading, then records which file Windows actually mapped.
void loadForReal(const char* path) {
    offered.push_back(path);
    HMODULE m = LoadLibraryA(path);
    char name[MAX_PATH] = "";
    if (m) GetModuleFileNameA(m, name, MAX_PATH);
    loadedFrom.push_back(name);
    loadedModules.push_back(m);
}

// Loads each offered file for real and collects every report, instead of using the real hooks.
struct PrivatePluginFilesTest : PluginFilesTest {
    void SetUp() override {
        PluginFilesTest::SetUp();
        reports.clear();
        loadedFrom.clear();
        loadedModules.clear();
        rt::pluginHooks().loadPlugin = &loadForReal;
        rt::pluginHooks().report = [](const std::string& text) { reports.push_back(text); };
    }
    // Modules are freed before their files are deleted, because Windows does not delete a DLL file
    // while it is mapped.
    void TearDown() override {
        for (HMODULE m : loadedModules)
            if (m) FreeLibrary(m);
        for (const auto& path : offered) removePrivateFile(path);
        offered.clear();
        PluginFilesTest::TearDown();
    }
};

TEST_F(PrivatePluginFilesTest, FilesGoToAPrivateFolderOfTheApplicationAndAreOfferedByFullPath) {
    const std::string a = "first contents", b = "second";
    EmbeddedList list({{"startup_test_a.dll", a}, {"startup_test_b.dll", b}});
    // A stale copy from an earlier run, with other bytes, is replaced.
    std::string folderA = privatePath("startup_test_a.dll", a);
    std::string why;
    ASSERT_TRUE(rt::makePrivateFolderFor(folderA, why)) << why;
    std::ofstream(folderA, std::ios::binary) << "stale bytes";
    list.install();

    // Files are offered in list order, each by its full private path.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], privatePath("startup_test_a.dll", a));
    EXPECT_EQ(offered[1], privatePath("startup_test_b.dll", b));
    char localData[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", localData, MAX_PATH);
    // The path must begin with LOCALAPPDATA, a backslash, the application name and "\Plug-ins\",
    // so the name starts at the variable's length + 1.
    EXPECT_EQ(offered[0].find(rt::applicationName() + "\\Plug-ins\\"), std::string(localData).size() + 1) << offered[0];
    EXPECT_EQ(readFileBytes(offered[0]), a);
    EXPECT_EQ(readFileBytes(offered[1]), b);
    EXPECT_TRUE(reports.empty()) << reports[0];

    // The folder holding the file admits the current user alone.
    std::string folder = offered[0].substr(0, offered[0].find_last_of('\\'));
    // The first call only reports the needed size. A size of 0 still gets a 1-byte buffer, so
    // data() is not null.
    DWORD size = 0;
    GetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<uint8_t> descriptor(size ? size : 1);
    ASSERT_TRUE(GetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    // The current user's SID comes from the process token, held in a 256-byte buffer.
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<uint8_t> me(256);
    DWORD meSize = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, me.data(), static_cast<DWORD>(me.size()), &meSize));
    CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(me.data())->User.Sid;
    // Only the user, and the operating system itself (which Wine always lists).
    PSID system = nullptr;
    // The local system account's SID, built to compare against each entry.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    bool userAllowed = false;
    // Every entry in the folder's DACL must be for the user or the system, and one of them must
    // allow the user.
    for (int i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        PSID who = reinterpret_cast<PSID>(&ace->SidStart);
        char* text = nullptr;
        ConvertSidToStringSidA(who, &text);
        EXPECT_TRUE(EqualSid(who, user) || EqualSid(who, system)) << "the folder admits " << text;
        LocalFree(text);
        userAllowed = userAllowed || (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(who, user));
    }
    FreeSid(system);
    EXPECT_TRUE(userAllowed);

    // The list is handed over once.
    rt::installEmbeddedPlugins();
    EXPECT_EQ(offered.size(), 2u);
}

// A different DLL with the same name is planted in the system folder and the current folder. Only
// the private copy written from the embedded bytes may be loaded.
TEST_F(PrivatePluginFilesTest, DllsOfTheSameNameInTheSystemAndCurrentFoldersAreNeverLoaded) {
    const std::string name = "plugtest_same_name.dll";
    char system[MAX_PATH], current[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string planted[] = {std::string(system) + "\\" + name, std::string(current) + "\\" + name};
    const std::string stranger = pluginBytes("noentry_plugin"), own = pluginBytes("legacy_plugin");
    ASSERT_FALSE(stranger.empty());
    ASSERT_NE(stranger, own);
    for (const auto& path : planted) std::ofstream(path, std::ios::binary) << stranger;

    // Written and compared: the application's own DLL is what gets loaded.
    EmbeddedList({{name, own}}).install();
    ASSERT_EQ(loadedFrom.size(), 1u);
    EXPECT_EQ(loadedFrom[0], privatePath(name, own));
    for (const auto& path : planted) EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << path;
    for (HMODULE m : loadedModules) FreeLibrary(m);
    loadedModules.clear();

    // The private file cannot be written (another program holds it with other
    // bytes): reported once, and nothing of that name is loaded.
    const std::string target = privatePath(name, own);
    // The private path is filled with other bytes and opened with no sharing. The install can then
    // neither write it nor find the right bytes there.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "held by someone else";
    HANDLE holder = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EmbeddedList({{name, own}}).install();
    CloseHandle(holder);
    // loadedFrom still holds only the load from the first half, so nothing was loaded this time.
    EXPECT_TRUE(loadedFrom.size() == 1u) << "loaded " << loadedFrom.back();
    ASSERT_EQ(reports.size(), 1u);
    // The report must begin with this text; more may follow it.
    EXPECT_EQ(reports[0].find("The plug-in " + name + " was not loaded: it could not be written to " + target), 0u)
        << reports[0];
    EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr);
    for (const auto& path : planted) DeleteFileA(path.c_str());
}

// The same name with different bytes, or the same bytes under another application name, must give
// different paths. All three files stay loaded at once.
TEST_F(PrivatePluginFilesTest, ApplicationsWithDifferentPluginsOfTheSameNameKeepTheirOwn) {
    const std::string name = "plugtest_shared_name.dll";
    const std::string first = pluginBytes("legacy_plugin"), second = pluginBytes("noentry_plugin");
    rt::EmbeddedPluginFile a{name, reinterpret_cast<const uint8_t*>(first.data()), static_cast<uint32_t>(first.size())};
    rt::EmbeddedPluginFile b{name, reinterpret_cast<const uint8_t*>(second.data()), static_cast<uint32_t>(second.size())};
    // Two applications of the same name (the plain runtime serves every
    // development folder), then a second application name: each keeps its own.
    struct Case { const char* app; const rt::EmbeddedPluginFile* file; const std::string* bytes; };
    const Case cases[] = {{"OneApp", &a, &first}, {"OneApp", &b, &second}, {"OtherApp", &a, &first}};
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        rt::PluginOnDisk written = rt::writePluginFile(*c.file, c.app);
        ASSERT_EQ(written.failure, "") << c.app;
        loadForReal(written.path.c_str());  // loaded while the guard holds it
        paths.push_back(written.path);
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[0], paths[2]);
    ASSERT_EQ(loadedFrom.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loadedFrom[i], paths[i]) << i;
        EXPECT_EQ(readFileBytes(paths[i]), *cases[i].bytes) << i;
    }
    // Two different files give two distinct modules, although the DLL names are the same.
    EXPECT_NE(loadedModules[0], loadedModules[1]);
}

// One call to resolveDeferredSymbol: the kind letter, then the class and member parts of the
// symbol.
struct Resolved {
    char kind;
    std::string className, member;
};
std::vector<Resolved> resolved;
// Its address is what the resolver returns, so it is the target each displacement must reach.
int pluginRoutine;

TEST_F(PluginFilesTest, DeferredSymbolsAreBoundNewestFirstAndTheListEmptied) {
    std::vector<uint8_t> code(64, 0x90);
    // At each site, 4 bytes hold the offset of the next site in the same chain, and 0 ends the
    // chain. Sites 8 and 20 form one chain; 40 is alone.
    uint32_t links[][2] = {{8, 20}, {20, 0}, {40, 0}};  // chain 8 -> 20, and a chain of one site at 40
    for (auto& l : links) std::memcpy(code.data() + l[0], &l[1], 4);
    // The loaded image's code is pointed at the test buffer while binding, then put back.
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

    // Resolution follows the list from its front, so the newer "GWidget!Caption" is resolved
    // first.
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].kind, 'G');
    EXPECT_EQ(resolved[0].className, "Widget");
    EXPECT_EQ(resolved[0].member, "Caption");
    EXPECT_EQ(resolved[1].kind, 'M');
    EXPECT_EQ(resolved[1].className, "");
    EXPECT_EQ(resolved[1].member, "Run");
    EXPECT_TRUE(rt::deferredSymbols().empty());
    // Each site must hold a 32-bit displacement measured from the end of its 4-byte field. Site 8,
    // for example, gets the target minus (buffer + 12).
    for (uint32_t site : {8u, 20u, 40u}) {
        uint32_t displacement;
        std::memcpy(&displacement, code.data() + site, 4);
        EXPECT_EQ(displacement, reinterpret_cast<uint32_t>(&pluginRoutine) -
                                    (reinterpret_cast<uint32_t>(code.data()) + site + 4))
            << site;
    }
}

}  // namespace
