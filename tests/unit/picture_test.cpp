// Pictures from compiled picture data, drawn for real into a 32-bit offscreen
// picture: palettes of every depth, transparency, natural size, partial
// drawing, drawable pictures and RGB surfaces.
#include <cstring>
#include <vector>

#include "graphics_test_support.h"

extern "C" {
// Arguments run graphics, picture, destination x, y, width, height, then source x, y, width,
// height; N in a width or height asks for the picture's natural size, as the tests below use it.
void RuntimeGraphicsDrawPicture(ObjectInstance*, ObjectInstance*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t);
int32_t pictureWidthGetter(ObjectInstance*, int32_t);
int32_t pictureHeightGetter(ObjectInstance*, int32_t);
void pictureTransparentSetter(ObjectInstance*, int32_t, int32_t);
ObjectInstance* pictureRGBSurfaceGetter(ObjectInstance*, int32_t);
int32_t rgbSurfaceGetPixel(ObjectInstance*, int32_t, int32_t);
void rgbSurfaceSetPixel(ObjectInstance*, int32_t, int32_t, int32_t);
void RuntimeGraphicsFillRect(ObjectInstance*, int32_t, int32_t, int32_t, int32_t);
void graphicsForeColorSetter(ObjectInstance*, int32_t, int32_t);
}

namespace {

using gfxtest::Offscreen;
constexpr int N = rt::kNaturalSize;

// Compiled picture data: depth, width, height, byte count, then the rows.
std::vector<uint8_t> compiled(int depth, int width, int height, const std::vector<uint8_t>& rows) {
    // The header is four 32-bit words in native byte order, followed by the rows exactly as given,
    // so the caller supplies any row padding; compiled(32, 2, 1, eight bytes) gives 24 bytes in
    // all.
    std::vector<uint8_t> data(16);
    uint32_t header[4] = {uint32_t(depth), uint32_t(width), uint32_t(height), uint32_t(rows.size())};
    std::memcpy(data.data(), header, 16);
    data.insert(data.end(), rows.begin(), rows.end());
    return data;
}

// The new picture's reference is adopted, so the ObjRef releases it at scope end; classes are set
// up first because the picture needs its class.
rt::ObjRef pictureFrom(const std::vector<uint8_t>& data) {
    gfxtest::ensureClasses();
    return rt::ObjRef::adopt(rt::newPictureFromCompiledData(7, data.data(), uint32_t(data.size())));
}

// Pixels go in native byte order into a zero-filled row of stride bytes, so stride must hold every
// pixel; row16({0x7C00, 0x001F}, 4) gives 00 7C 1F 00 on a little-endian machine.
std::vector<uint8_t> row16(std::initializer_list<uint16_t> pixels, int stride) {
    std::vector<uint8_t> bytes(stride);
    int i = 0;
    for (uint16_t p : pixels) std::memcpy(&bytes[2 * i++], &p, 2);
    return bytes;
}

struct DepthCase {
    int depth;
    std::vector<uint8_t> rows;  // one row of 2 pixels
    uint32_t first, second;     // their colours once drawn
};

TEST(Pictures, CompiledDataOfEveryDepthDrawsItsPalette) {
    // Each row is padded to four bytes; 1 bit 0x40 puts index 0 then 1, 4 bit 0x5F puts 5 then 15,
    // 8 bit puts 188 then 215, and 32 bit reads its first three bytes as 0x123456.
    const DepthCase cases[] = {
        {1, {0x40, 0, 0, 0}, 0xFFFFFF, 0x000000},           // white, black
        {2, {0x60, 0, 0, 0}, 0xC0C0C0, 0x808080},           // indices 1 and 2
        {4, {0x5F, 0, 0, 0}, 0xAAAAAA, 0x000000},           // 255 - 5*255/15, then 15
        {8, {36 * 5 + 6 * 1 + 2, 215, 0, 0}, 0xFF3366, 0xFFFFFF},
        {16, row16({0x7C00, 0x001F}, 4), 0xFF0000, 0x0000FF},
        {32, {0x56, 0x34, 0x12, 0, 0x01, 0x02, 0x03, 0}, 0x123456, 0x030201},
    };
    for (const DepthCase& c : cases) {
        rt::ObjRef picture = pictureFrom(compiled(c.depth, 2, 1, c.rows));
        ASSERT_NE(rt::pictureImageOf(picture.get()), nullptr) << c.depth;
        EXPECT_EQ(pictureWidthGetter(picture.get(), 0), 2);
        EXPECT_EQ(pictureHeightGetter(picture.get(), 0), 1);
        // The green fill marks every pixel the picture leaves alone, so the two checks after the
        // picture's pixels show that it stopped at 2 by 1.
        Offscreen o(6, 6, 0x00FF00);
        RuntimeGraphicsDrawPicture(o.g(), picture.get(), 1, 1, N, N, 0, 0, N, N);
        EXPECT_EQ(gfxtest::hex(o.at(1, 1)), gfxtest::hex(c.first)) << "depth " << c.depth;
        EXPECT_EQ(gfxtest::hex(o.at(2, 1)), gfxtest::hex(c.second)) << "depth " << c.depth;
        EXPECT_EQ(o.at(3, 1), 0x00FF00u) << "natural size only, depth " << c.depth;
        EXPECT_EQ(o.at(1, 2), 0x00FF00u) << "natural size only, depth " << c.depth;
    }
}

TEST(Pictures, MalformedCompiledDataGivesAPictureWithoutImage) {
    const std::vector<uint8_t> bad[] = {
        compiled(3, 2, 1, {0, 0, 0, 0}),   // unknown depth
        compiled(32, 0, 1, {}),            // no width
        compiled(32, 2, 2, {0, 0, 0, 0}),  // fewer bytes than the rows need
        {1, 0, 0},                         // shorter than the header
    };
    // Every malformed input still gives a picture object, but with no image and width 0, and
    // drawing it leaves the white offscreen untouched.
    for (const auto& data : bad) {
        rt::ObjRef picture = pictureFrom(data);
        ASSERT_NE(picture.get(), nullptr);
        EXPECT_EQ(rt::pictureImageOf(picture.get()), nullptr);
        EXPECT_EQ(pictureWidthGetter(picture.get(), 0), 0);
        Offscreen o(4, 4);
        RuntimeGraphicsDrawPicture(o.g(), picture.get(), 0, 0, N, N, 0, 0, N, N);
        EXPECT_FALSE(o.anyNot(gfxtest::kWhite, 0, 0, 4, 4));
    }
    // The byte count claims more than the data holds.
    std::vector<uint8_t> lying = compiled(32, 1, 1, {1, 2, 3, 4});
    // Byte 12 is the low byte of the byte-count word, so the header now claims 200 row bytes where
    // only 4 follow.
    lying[12] = 200;
    EXPECT_EQ(rt::pictureImageOf(pictureFrom(lying).get()), nullptr);
}

TEST(Pictures, PureWhiteOfA16BitPictureIsSeeThroughWhenTransparent) {
    // white (low 15 bits set), white with bit 15, nearly white, red
    rt::ObjRef picture = pictureFrom(compiled(16, 4, 1, row16({0x7FFF, 0xFFFF, 0x7FFE, 0x7C00}, 8)));
    // Each call draws onto a fresh blue strip, so what shows blue afterwards is what transparency
    // removed.
    auto drawOnBlue = [&] {
        Offscreen o(4, 1, gfxtest::kBlue);
        RuntimeGraphicsDrawPicture(o.g(), picture.get(), 0, 0, N, N, 0, 0, N, N);
        return std::vector<uint32_t>{o.at(0, 0), o.at(1, 0), o.at(2, 0), o.at(3, 0)};
    };
    std::vector<uint32_t> opaque = drawOnBlue();
    EXPECT_EQ(opaque[0], 0xFFFFFFu);
    pictureTransparentSetter(picture.get(), 0, 1);
    std::vector<uint32_t> see = drawOnBlue();
    EXPECT_EQ(see[0], gfxtest::kBlue);
    EXPECT_EQ(see[1], gfxtest::kBlue);
    EXPECT_EQ(see[2], opaque[2]) << "nearly white stays";
    EXPECT_EQ(see[3], 0xFF0000u);
    // Switching transparency off again must give back the opaque pixels, including the white ones
    // it had made see-through.
    pictureTransparentSetter(picture.get(), 0, 0);
    EXPECT_EQ(drawOnBlue(), opaque) << "the image is rebuilt from the compiled data";
}

TEST(Pictures, StretchedAndPartialDrawing) {
    rt::ObjRef picture = pictureFrom(compiled(32, 2, 1, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));  // red, blue
    Offscreen o(10, 10);
    // The 2 by 1 source stretches to 4 by 2, so each source pixel covers a 2 by 2 block: columns 0
    // and 1 red, 2 and 3 blue.
    RuntimeGraphicsDrawPicture(o.g(), picture.get(), 0, 0, 4, 2, 0, 0, 2, 1);
    EXPECT_EQ(o.at(0, 0), 0xFF0000u);
    EXPECT_EQ(o.at(1, 1), 0xFF0000u);
    EXPECT_EQ(o.at(3, 1), 0x0000FFu);
    // Only the second pixel, at natural size: srcW/srcH follow the resolved w/h.
    RuntimeGraphicsDrawPicture(o.g(), picture.get(), 5, 5, 1, 1, 1, 0, N, N);
    EXPECT_EQ(o.at(5, 5), 0x0000FFu);
    EXPECT_EQ(o.at(6, 5), gfxtest::kWhite);
    RuntimeGraphicsDrawPicture(o.g(), nullptr, 0, 0, N, N, 0, 0, N, N);  // nothing, no crash
}

TEST(Pictures, DrawablePictureAndItsRGBSurface) {
    gfxtest::ensureClasses();
    // Zero width and depth 3 are both rejected with nil; the arguments run width, height, depth.
    EXPECT_EQ(newPicture(0, 5, 32), nullptr);
    EXPECT_EQ(newPicture(5, 5, 3), nullptr);
    rt::ObjRef drawn = rt::ObjRef::adopt(newPicture(3, 2, 32));
    rt::ObjRef g = rt::ObjRef::adopt(pictureGraphicsGetter(drawn.get(), 0));
    rt::ObjRef again = rt::ObjRef::adopt(pictureGraphicsGetter(drawn.get(), 0));
    EXPECT_EQ(g.get(), again.get()) << "the Graphics is cached";
    graphicsForeColorSetter(g.get(), 0, 0xFF0000);
    RuntimeGraphicsFillRect(g.get(), 0, 0, 3, 2);

    rt::ObjRef surface = rt::ObjRef::adopt(pictureRGBSurfaceGetter(drawn.get(), 0));
    ASSERT_NE(surface.get(), nullptr);
    // Only the low 24 bits are compared, leaving out whatever the high byte of the answer holds.
    EXPECT_EQ(rgbSurfaceGetPixel(surface.get(), 2, 1) & 0xFFFFFF, 0xFF0000);
    rgbSurfaceSetPixel(surface.get(), 1, 1, 0x00ABCDEF);
    EXPECT_EQ(rgbSurfaceGetPixel(surface.get(), 1, 1), 0x00ABCDEF);
    // Each point lies one step past an edge of the 3 by 2 picture.
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, 2}, {0, -1}};
    for (const auto& p : outside) {
        rgbSurfaceSetPixel(surface.get(), p[0], p[1], 0x123456);  // ignored
        EXPECT_EQ(rgbSurfaceGetPixel(surface.get(), p[0], p[1]), 0);
    }
    // Dropping the test's reference leaves the surface as the only holder, and its pixel still
    // reads back.
    drawn = rt::ObjRef();  // the surface keeps the picture alive
    EXPECT_EQ(rgbSurfaceGetPixel(surface.get(), 1, 1), 0x00ABCDEF);

    Offscreen o(4, 4);
    rt::ObjRef copy = rt::ObjRef::adopt(newPicture(3, 2, 32));
    EXPECT_EQ(pictureRGBSurfaceGetter(rt::ObjRef::adopt(newPicture(3, 2, 8)).get(), 0), nullptr) << "8-bit: none";
    rt::ObjRef compiledOnly = pictureFrom(compiled(8, 1, 1, {0, 0, 0, 0}));
    EXPECT_EQ(pictureGraphicsGetter(compiledOnly.get(), 0), nullptr) << "compiled pictures cannot be drawn into";
}

}  // namespace
