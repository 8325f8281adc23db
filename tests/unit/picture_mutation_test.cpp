// Damaged pictures from outside the image: 10,000 seeded mutations each of BMP
// files opened as FolderItems do, of packed DIBs as the clipboard hands them
// over (the first 100 through the real clipboard), and of compiled picture
// data. Each gives nil (a compiled picture: one without image) or a picture
// that draws; never a crash or a hang. PICTURE_MUTATION_SEED replays a run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "graphics_test_support.h"
#include "io/clipboard_entry_points.h"
#include "io/picture_file.h"
#include "../campaign_seed.h"

extern "C" void RuntimeGraphicsDrawPicture(ObjectInstance*, ObjectInstance*, int32_t, int32_t, int32_t, int32_t,
                                           int32_t, int32_t, int32_t, int32_t);

namespace {

constexpr int N = rt::kNaturalSize;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A BMP file of the given depth (a grey palette up to 8 bits), bottom-up rows.
std::vector<uint8_t> bmp(int depth, int width, int height, std::mt19937& rng) {
    const uint32_t colours = depth <= 8 ? 1u << depth : 0;
    const uint32_t stride = ((uint32_t(width) * depth + 31) / 32) * 4;
    const uint32_t offBits = 14 + 40 + 4 * colours;
    std::vector<uint8_t> b(offBits + stride * height);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, offBits);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, uint16_t(depth));
    put32(b, 34, stride * height);
    put32(b, 46, colours);
    for (uint32_t c = 0; c < colours; ++c) b[54 + 4 * c] = b[55 + 4 * c] = b[56 + 4 * c] = uint8_t(c * 255 / (colours - 1 ? colours - 1 : 1));
    for (size_t i = offBits; i < b.size(); ++i) b[i] = uint8_t(rng());
    return b;
}

std::vector<uint8_t> compiledData(int depth, int width, int height, std::mt19937& rng) {
    int stride = rt::dibRowStride(depth, width);
    std::vector<uint8_t> d(16 + size_t(stride) * height);
    uint32_t header[4] = {uint32_t(depth), uint32_t(width), uint32_t(height), uint32_t(stride * height)};
    std::memcpy(d.data(), header, 16);
    for (size_t i = 16; i < d.size(); ++i) d[i] = uint8_t(rng());
    return d;
}

class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng(seed) {}
    uint32_t pick(uint32_t n) { return n ? rng() % n : 0; }
    // Header words set to odd values, bytes changed, or the end cut off.
    void mutate(std::vector<uint8_t>& b, const std::vector<size_t>& words) {
        for (uint32_t n = 1 + pick(3); n > 0 && !b.empty(); --n) {
            switch (pick(5)) {
            case 0: b.resize(pick(uint32_t(b.size()))); break;
            case 1: case 2: {
                size_t at = words[pick(uint32_t(words.size()))];
                const uint32_t odd[] = {0, 1, 2, 3, 4, 8, 16, 24, 32, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                        uint32_t(-int32_t(1 + pick(64))), 1 + pick(5000), rng()};
                uint32_t v = odd[pick(16)];
                if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, pick(3) ? 4 : 2);
                break;
            }
            default:
                for (uint32_t k = 1 + pick(8); k > 0; --k) b[pick(uint32_t(b.size()))] = uint8_t(rng());
            }
        }
    }
    std::mt19937 rng;
};

uint32_t campaignSeed() { return testseed::campaignSeed("PICTURE_MUTATION_SEED", "picture mutation"); }

// Draws what came out (if anything); true when it was a picture with an image.
bool drawn(ObjectInstance* picture, gfxtest::Offscreen& o) {
    if (!picture) return false;
    RuntimeGraphicsDrawPicture(o.g(), picture, 0, 0, N, N, 0, 0, N, N);
    RuntimeGraphicsDrawPicture(o.g(), picture, 1, 1, 3, 2, 0, 0, 5, 5);
    bool image = rt::pictureImageOf(picture) != nullptr;
    rt::unlockObject(picture);
    return image;
}

TEST(PictureMutation, DamagedPicturesGiveNilOrAPictureThatDraws) {
    gfxtest::ensureClasses();
    const uint32_t seed = campaignSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mutator m(seed);
    gfxtest::Offscreen o(16, 16);
    const int kEach = 10000;

    std::vector<std::vector<uint8_t>> files;
    for (int depth : {1, 4, 8, 16, 24, 32}) files.push_back(bmp(depth, 5 + depth % 3, 3, m.rng));
    // The words of the file and information headers, where the mutations aim.
    const std::vector<size_t> bmpWords = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46, 50};

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string path = std::string(temp) + "picmut_" + std::to_string(GetCurrentProcessId()) + ".bmp";
    for (const auto& b : files) {
        ASSERT_TRUE(drawn(rt::pictureFromPackedDib(b.data() + 14, b.size() - 14), o)) << "sound DIB of " << int(b[28]) << " bits";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        ASSERT_TRUE(drawn(rt::openPictureFile(path), o)) << "sound BMP file of " << int(b[28]) << " bits";
    }
    int fileNil = 0, fileDrawn = 0;
    for (int i = 0; i < kEach && !HasFatalFailure(); ++i) {
        std::vector<uint8_t> b = files[m.pick(uint32_t(files.size()))];
        m.mutate(b, bmpWords);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        ObjectInstance* p = rt::openPictureFile(path);
        (p ? fileDrawn : fileNil)++;
        drawn(p, o);
    }
    DeleteFileA(path.c_str());

    // Packed DIBs: the same without the 14-byte file header.
    std::vector<size_t> dibWords;
    for (size_t w : bmpWords)
        if (w >= 14) dibWords.push_back(w - 14);
    // The first few hundred go through the real clipboard and its Picture
    // property; the rest straight to the routine that property uses.
    const int kThroughClipboard = 100;
    int dibNil = 0, dibDrawn = 0;
    for (int i = 0; i < kEach; ++i) {
        const auto& file = files[m.pick(uint32_t(files.size()))];
        std::vector<uint8_t> b(file.begin() + 14, file.end());
        m.mutate(b, dibWords);
        ObjectInstance* p = nullptr;
        if (i < kThroughClipboard) {
            ASSERT_TRUE(OpenClipboard(nullptr));
            EmptyClipboard();
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, b.empty() ? 1 : b.size());
            if (!b.empty()) std::memcpy(GlobalLock(block), b.data(), b.size()), GlobalUnlock(block);
            SetClipboardData(CF_DIB, block);
            CloseClipboard();
            ObjectInstance* clipboard = rt::newObject(rt::builtInClass("Clipboard"));
            p = clipboardPictureGetter(clipboard, 0);
            rt::unlockObject(clipboard);
        } else {
            p = rt::pictureFromPackedDib(b.data(), b.size());
        }
        (p ? dibDrawn : dibNil)++;
        drawn(p, o);
    }

    std::vector<std::vector<uint8_t>> compiled;
    for (int depth : {1, 2, 4, 8, 16, 32}) compiled.push_back(compiledData(depth, 3 + depth % 4, 2, m.rng));
    for (const auto& b : compiled)
        ASSERT_TRUE(drawn(rt::newPictureFromCompiledData(7, b.data(), uint32_t(b.size())), o)) << "sound compiled picture of " << int(b[0]) << " bits";
    int withImage = 0, without = 0;
    for (int i = 0; i < kEach; ++i) {
        std::vector<uint8_t> b = compiled[m.pick(uint32_t(compiled.size()))];
        m.mutate(b, {0, 4, 8, 12});
        ObjectInstance* p = rt::newPictureFromCompiledData(7, b.data(), uint32_t(b.size()));
        (drawn(p, o) ? withImage : without)++;
    }
    std::printf("%d mutated BMP files: %d nil, %d pictures drawn\n", kEach, fileNil, fileDrawn);
    std::printf("%d mutated clipboard DIBs: %d nil, %d pictures drawn\n", kEach, dibNil, dibDrawn);
    std::printf("%d mutated compiled pictures: %d without image, %d drawn\n", kEach, without, withImage);
}

}  // namespace
