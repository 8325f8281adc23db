// Movies without the movie library (it is not installed here): the on-demand
// load fails once and every bridge call answers its error result; movie
// sizes are 0, players stay empty, binding parts do nothing. Picture files:
// BMP files read by the runtime itself, everything else nil.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "io/movie_object.h"
#include "io/picture_file.h"
#include "io/quicktime_bridge.h"
#include "library_fixture.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "ui/picture_object.h"

extern "C" {
// Picture getters with C linkage; every call here passes 0 as the second argument.
int32_t pictureWidthGetter(ObjectInstance* picture, int32_t param);
int32_t pictureHeightGetter(ObjectInstance* picture, int32_t param);
}

namespace {

using rt::ObjRef;

namespace Q = rt::quicktime;

struct MoviesTest : libtest::LibraryTest {};

TEST_F(MoviesTest, BridgeWithoutTheLibraryAnswersNotLoaded) {
    // The checks below only mean something when the library cannot be loaded, so the test stops if
    // it can.
    ASSERT_EQ(LoadLibraryA(Q::kLibraryName), nullptr) << "the movie library is installed on this machine";
    EXPECT_FALSE(Q::load());
    EXPECT_TRUE(Q::loadWasTried());
    EXPECT_FALSE(Q::loaded());
    // The outputs keep their sentinel values, 77 here and right 4 below, because no library
    // routine ran.
    int32_t response = 77;
    EXPECT_EQ(Q::gestalt(0x7174696D, &response), Q::kNotLoaded);
    EXPECT_EQ(response, 77);  // nothing was called
    Q::MacRect box{1, 2, 3, 4};
    EXPECT_EQ(Q::getMovieBox(nullptr, &box), Q::kNotLoaded);
    EXPECT_EQ(box.right, 4);
    Q::MatrixRecord m{};
    EXPECT_EQ(Q::setIdentityMatrix(&m), Q::kNotLoaded);
    EXPECT_EQ(Q::disposeMovie(nullptr), Q::kNotLoaded);
    Q::MovieHandle movie = nullptr;
    EXPECT_EQ(Q::newMovieFromFileData("C:\\x.mov", 0, &movie), Q::kNotLoaded);
    EXPECT_EQ(Q::version(), 0);
    EXPECT_FALSE(Q::canImportPictures());
    EXPECT_FALSE(Q::canImportMultiImagePictures());
    Q::unload();  // nothing loaded: nothing to do
    // Routine names are looked up by index; kRoutineCount, one past the last routine, gives
    // nullptr.
    EXPECT_EQ(std::string(Q::routineName(Q::kGestalt)), "Gestalt");
    EXPECT_EQ(std::string(Q::routineName(Q::kNewHandle)), "NewHandle");
    EXPECT_EQ(Q::routineName(Q::kRoutineCount), nullptr);
}

TEST_F(MoviesTest, MovieSizesAreZeroAndPlayersStayEmpty) {
    ObjRef movie = ObjRef::adopt(rt::newObject(rt::movieClass()));
    // Writes the ResourceNumber field as an int32 at its byte offset divided by 4; even with a
    // resource number set, every size is 0.
    reinterpret_cast<int32_t*>(movie.get())[rt::layout::movie::ResourceNumber / 4] = 1;
    for (auto getter : {&movieWidthGetter, &movieHeightGetter, &movieBaseWidthGetter, &movieBaseHeightGetter})
        EXPECT_EQ(getter(movie.get(), 0), 0);
    rt::Str url("http://127.0.0.1/clip.mov");
    // Neither a URL nor a file opens a movie without the library.
    EXPECT_EQ(openURLMovie(url.get()), nullptr);
    ObjRef file = ObjRef::adopt(rt::newFolderItem("C:\\windows\\clip.mov"));
    EXPECT_EQ(FolderItemOpenMovie(file.get()), nullptr);

    ObjRef player = ObjRef::adopt(rt::newObject(rt::builtInClass("MoviePlayer")));
    EXPECT_EQ(mediaControllerWidthGetter(player.get(), 0), 0);
    EXPECT_EQ(mediaControllerHeightGetter(player.get(), 0), 0);
    // Setting a movie makes the player take a reference, replacing it drops the old one, and
    // releasing the player drops the new one: 2 is the ObjRef plus the player.
    int before = movie.get()->refCount;
    mediaMovieSetter(player.get(), 0, movie.get());
    EXPECT_EQ(movie.get()->refCount, before + 1);
    ObjRef other = ObjRef::adopt(rt::newObject(rt::movieClass()));
    mediaMovieSetter(player.get(), 0, other.get());
    EXPECT_EQ(movie.get()->refCount, before);  // the old one is dropped
    EXPECT_EQ(other.get()->refCount, 2);
    player = ObjRef();
    EXPECT_EQ(other.get()->refCount, 1);  // the player let go of it
}

TEST_F(MoviesTest, BoundPartsPlayOrStopTheirPlayer) {
    ObjRef player = ObjRef::adopt(rt::newObject(rt::builtInClass("MoviePlayer")));
    // Only getPlayAction and getStopAction make a MoviePlayerAction part, which holds a reference
    // to the player until released; any other name, the empty one included, gives nullptr.
    struct Case {
        const char* name;
        bool part;
    } cases[] = {{"getPlayAction", true}, {"getStopAction", true}, {"getValue", false}, {"", false}};
    for (const Case& c : cases) {
        rt::Str name(c.name);
        int before = player.get()->refCount;
        ObjRef part = ObjRef::adopt(mediaGetBoundPart(player.get(), name.get()));
        EXPECT_EQ(part.get() != nullptr, c.part) << c.name;
        if (!part.get()) continue;
        EXPECT_EQ(rt::strView(part.get()->cls->name), "MoviePlayerAction");
        EXPECT_EQ(player.get()->refCount, before + 1);  // the part holds the player
        rt::moviePlayerActionPerformAction(part.get());  // nothing to play: quiet
        part = ObjRef();
        EXPECT_EQ(player.get()->refCount, before);
    }
}

// A 3 by 2 24-bit bottom-up BMP file.
std::vector<uint8_t> smallBmp() {
    // A row of 3 pixels is 9 bytes, padded to a multiple of 4 as 12; the file is 54 header bytes
    // plus 2 rows, 78 bytes, with little-endian size, pixel offset 54, header size 40, width,
    // height, 1 plane and 24 bits.
    const int w = 3, h = 2, stride = 12;
    std::vector<uint8_t> f(54 + stride * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    // Rows are stored bottom-up and pixels as blue, green, red, so byte 2 of each pixel in the
    // first stored row makes the bottom row red.
    for (int x = 0; x < w; ++x) f[54 + x * 3 + 2] = 0xFF;  // bottom row red
    return f;
}

// A picture opens only with a .bmp extension in any case, the BM signature and enough bytes for
// the header and every claimed row; a PNG name or a bare bmp gives nil even with good bytes.
TEST_F(MoviesTest, PictureFilesOpenAsBmpOrNotAtAll) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string base = std::string(folder) + "movies_test_";
    std::vector<uint8_t> good = smallBmp();
    std::vector<uint8_t> badSignature = good;
    badSignature[0] = 'X';
    std::vector<uint8_t> tallerThanFile = good;
    // Byte 22 is the low byte of the height: 200 rows need 2400 pixel bytes and the file has 24.
    tallerThanFile[22] = 200;  // claims 200 rows of pixels it does not have
    // 20 bytes end inside the 54-byte header.
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 20);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;  // nullptr: no file
        bool opens;
    } cases[] = {
        {"good.bmp", &good, true},        {"UPPER.BMP", &good, true},     {"mixed.BmP", &good, true},
        {"sig.bmp", &badSignature, false}, {"tall.bmp", &tallerThanFile, false}, {"short.bmp", &shortFile, false},
        {"missing.bmp", nullptr, false},   {"good.png", &good, false},    {"bmp", &good, false},
    };
    for (const Case& c : cases) {
        std::string path = base + c.name;
        if (c.bytes) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes->data()), std::streamsize(c.bytes->size()));
        }
        ObjRef picture = ObjRef::adopt(rt::openPictureFile(path));
        EXPECT_EQ(picture.get() != nullptr, c.opens) << c.name;
        ObjRef item = ObjRef::adopt(rt::newFolderItem(path));
        ObjRef throughItem = ObjRef::adopt(FolderItemOpenImage(item.get()));
        EXPECT_EQ(throughItem.get() != nullptr, c.opens) << c.name << " through a FolderItem";
        EXPECT_EQ(FolderItemOpenImage(nullptr), nullptr);
        if (picture.get()) {
            EXPECT_EQ(pictureWidthGetter(picture.get(), 0), 3) << c.name;
            EXPECT_EQ(pictureHeightGetter(picture.get(), 0), 2) << c.name;
            // The pixels arrived: draw into a screen-compatible bitmap and read back.
            HDC screen = GetDC(nullptr);
            HDC mem = CreateCompatibleDC(screen);
            HBITMAP target = CreateCompatibleBitmap(screen, 3, 2);
            HGDIOBJ old = SelectObject(mem, target);
            // In the top-down 3 by 2 target, y 1 is the bottom row, red, and y 0 the top row, left
            // black.
            rt::pictureImageOf(picture.get())->draw(mem, RECT{0, 0, 3, 2}, false);
            EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0)) << c.name;  // bottom row
            EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0)) << c.name;
            SelectObject(mem, old);
            DeleteObject(target);
            DeleteDC(mem);
            ReleaseDC(nullptr, screen);
        }
        // For the missing case there is no file, and the call simply fails.
        DeleteFileA(path.c_str());
    }
}

}  // namespace
