// Damaged application images in both forms: 10,000 seeded mutations each of a
// real image (the binding test image) as appended to an executable and as the
// four development files. Each goes through the loader's steps (read, bind,
// relocate, find the entry; nothing of it runs): every step either succeeds
// or reports what is wrong, never crashes or hangs. Outcome counts and the
// seed are printed; IMAGE_MUTATION_SEED replays a run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "loader/image_loader.h"
#include "object/memory.h"
#include "../campaign_seed.h"

namespace {

const std::string kImageDir = TEST_IMAGE_DIR;
const char* const kDevFiles[4] = {"code1.dat", "code2.dat", "data1.dat", "data2.dat"};

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The image bytes of an executable: from the offset its "PICKLE" resource names.
std::vector<uint8_t> appendedImageOf(const std::string& exe) {
    HMODULE m = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!m) return {};
    uint32_t offset = 0;
    if (HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(101), "PICKLE"))
        if (HGLOBAL g = LoadResource(m, r)) offset = le32(static_cast<const uint8_t*>(LockResource(g)));
    FreeLibrary(m);
    std::vector<uint8_t> all = readFile(exe);
    if (offset == 0 || offset >= all.size()) return {};
    // Four blocks, each a little-endian length and its bytes.
    size_t end = offset;
    for (int i = 0; i < 4 && end + 4 <= all.size(); ++i) end += 4 + le32(all.data() + end);
    return std::vector<uint8_t>(all.begin() + offset, all.begin() + std::min(end, all.size()));
}

void release(rt::Image& image) { rt::releaseImage(image); }

enum Stage { Read, Bind, Relocate, Entry, Loaded, kStages };
const char* const kStageNames[kStages] = {"refused reading", "refused binding", "refused relocating",
                                          "refused the entry", "loaded"};

// The loader's steps after reading; the stage that refused, or Loaded.
Stage laterSteps(rt::Image& image) {
    std::string failure = rt::bindImports(image, rt::resolveEntryPoint);
    Stage stage = Bind;
    if (failure.empty()) {
        stage = Relocate;
        failure = rt::applyRelocations(image);
    }
    if (failure.empty()) {
        stage = Entry;
        void (*entry)() = nullptr;
        failure = rt::findEntry(image, &entry);
    }
    rt::deferredSymbols().clear();
    release(image);
    if (failure.empty()) return Loaded;
    EXPECT_FALSE(failure.empty());
    return stage;
}

class Mutations {
public:
    explicit Mutations(uint32_t seed) : rng_(seed) {}
    uint32_t pick(uint32_t n) { return rng_() % n; }

    // Bytes changed, a length or word set to an odd value, or the end cut off.
    void mutate(std::vector<uint8_t>& b, const std::vector<size_t>& wordsAt) {
        switch (b.empty() ? 0 : pick(5)) {
        case 0:
            b.resize(b.empty() ? 0 : pick(uint32_t(b.size())));
            break;
        case 1:
            if (!wordsAt.empty()) {
                size_t at = wordsAt[pick(uint32_t(wordsAt.size()))];
                uint32_t odd[] = {0, 1, 3, 0xFFFFFFFF, 0x7FFFFFFF, uint32_t(b.size()), rng_()};
                uint32_t v = odd[pick(7)];
                if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
                break;
            }
            [[fallthrough]];
        default:
            for (uint32_t n = 1 + pick(pick(4) ? 4 : 64); n > 0; --n) b[pick(uint32_t(b.size()))] = uint8_t(rng_());
        }
    }

private:
    std::mt19937 rng_;
};

uint32_t campaignSeed() { return testseed::campaignSeed("IMAGE_MUTATION_SEED", "image mutation"); }

void printOutcomes(const char* form, int runs, const int (&counts)[kStages]) {
    std::printf("%d mutated %s images:", runs, form);
    for (int s = 0; s < kStages; ++s) std::printf(" %d %s%s", counts[s], kStageNames[s], s + 1 < kStages ? "," : "\n");
}

std::string scratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "imgmut_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

TEST(ImageMutation, DamagedAppendedAndDevelopmentImagesAreReportedNeverRun) {
    rt::initGlobalLock();
    const uint32_t seed = campaignSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mutations m(seed);
    const std::string dir = scratchFolder();
    const int kEach = 10000;

    // Appended: the image bytes alone in a file, read from offset 0 (the rest
    // of an executable is never looked at once the offset is known).
    const std::vector<uint8_t> appended = appendedImageOf(kImageDir + "\\binding_image.exe");
    ASSERT_GT(appended.size(), 64u) << "no appended image in binding_image.exe";
    std::vector<size_t> lengthWords;
    for (size_t at = 0, i = 0; i < 4 && at + 4 <= appended.size(); ++i) {
        lengthWords.push_back(at);
        at += 4 + le32(appended.data() + at);
    }
    const std::string path = dir + "\\appended.bin";
    int counts[kStages] = {};
    {
        writeFile(path, appended);
        rt::Image image;
        ASSERT_TRUE(rt::readAppendedImage(path.c_str(), 0, image).empty());
        ASSERT_EQ(laterSteps(image), Loaded) << "the sound image";
    }
    for (int i = 0; i < kEach && !HasFatalFailure(); ++i) {
        std::vector<uint8_t> bytes = appended;
        m.mutate(bytes, lengthWords);
        writeFile(path, bytes);
        uint32_t offset = m.pick(50) == 0 ? m.pick(uint32_t(bytes.size()) + 16) : 0;
        rt::Image image;
        std::string failure = rt::readAppendedImage(path.c_str(), offset, image);
        ++counts[failure.empty() ? laterSteps(image) : Read];
    }
    printOutcomes("appended", kEach, counts);

    // Development: the four files in a folder made current, one or two damaged or missing.
    std::vector<uint8_t> dev[4];
    for (int f = 0; f < 4; ++f) {
        dev[f] = readFile(kImageDir + "\\binding_image\\" + kDevFiles[f]);
        ASSERT_FALSE(dev[f].empty()) << kDevFiles[f];
    }
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    int devCounts[kStages] = {};
    bool changed[4] = {true, true, true, true};
    for (int i = 0; i < kEach && !HasFatalFailure(); ++i) {
        for (int f = 0; f < 4; ++f)
            if (std::exchange(changed[f], false)) writeFile(kDevFiles[f], dev[f]);
        for (int n = 1 + (m.pick(4) == 0); n > 0; --n) {
            int f = int(m.pick(4));
            changed[f] = true;
            if (m.pick(40) == 0) {
                DeleteFileA(kDevFiles[f]);
                continue;
            }
            std::vector<uint8_t> bytes = dev[f];
            m.mutate(bytes, {});
            writeFile(kDevFiles[f], bytes);
        }
        rt::Image image;
        std::string failure = rt::readDevelopmentImage(image);
        ++devCounts[failure.empty() ? laterSteps(image) : Read];
    }
    for (const char* f : kDevFiles) DeleteFileA(f);
    SetCurrentDirectoryA(previous);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
    printOutcomes("development", kEach, devCounts);
}

}  // namespace
