// BMP files of each depth turned into compiled picture data.
#include <gtest/gtest.h>

#include "bmp_picture.h"
#include "error.h"

using namespace imagetool;

namespace {

// A BMP with a 40-byte header; rows given bottom-up unless topDown.
Bytes bmp(int width, int height, int bpp, const std::vector<uint32_t>& palette, const std::vector<Bytes>& rows,
          bool topDown = false, uint32_t compression = 0) {
    // 54 bytes: the 14-byte file header followed by the 40-byte info header, with the palette and
    // rows appended after it.
    Bytes b(54, 0);
    b[0] = 'B', b[1] = 'M';
    uint32_t pixelOffset = 54 + uint32_t(palette.size()) * 4;
    writeLE32(b, 10, pixelOffset);
    writeLE32(b, 14, 40);
    writeLE32(b, 18, uint32_t(width));
    // A negative height marks top-down row order.
    writeLE32(b, 22, uint32_t(topDown ? -height : height));
    b[26] = 1;
    b[28] = uint8_t(bpp);
    writeLE32(b, 30, compression);
    writeLE32(b, 46, uint32_t(palette.size()));
    for (uint32_t c : palette) {
        // Each palette entry is stored blue, green, red, zero, so 0xABCDEF becomes EF CD AB 00.
        b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16)), b.push_back(0);
    }
    // Rows are padded to whole 32-bit words; width 3 at 24 bits is 72 bits, rounded up to 96,
    // giving 12 bytes.
    size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    for (Bytes row : rows) {
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    // The file size is written last, once all palette and row bytes are in.
    writeLE32(b, 2, uint32_t(b.size()));
    return b;
}

uint32_t pixel32(const CompiledPicture& p, int x, int y) {
    // Compiled 32-bit pixels are read little-endian with the top byte masked off, giving 0xRRGGBB;
    // y counts from the top row.
    return readLE32(p.pixels, size_t(y) * compiledRowStride(32, p.width) + 4 * x) & 0xFFFFFF;
}

TEST(BmpPicture, DepthsConvertToTheRuntimeFormats) {
    // 24-bit, bottom-up: the first stored row is the bottom one.
    CompiledPicture p24 = pictureFromBmp(bmp(2, 2, 24, {}, {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}));
    EXPECT_EQ(p24.depth, 32);
    EXPECT_EQ(pixel32(p24, 0, 0), 0x0000FFu);  // blue (top row from the last stored row)
    EXPECT_EQ(pixel32(p24, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel32(p24, 0, 1), 0xFF0000u);
    EXPECT_EQ(pixel32(p24, 1, 1), 0x00FF00u);

    // 8-bit with its own palette becomes 32-bit colours; top-down rows stay in order.
    CompiledPicture p8 = pictureFromBmp(bmp(3, 1, 8, {0x102030, 0xABCDEF}, {{1, 0, 1}}, true));
    EXPECT_EQ(p8.depth, 32);
    EXPECT_EQ(pixel32(p8, 0, 0), 0xABCDEFu);
    EXPECT_EQ(pixel32(p8, 1, 0), 0x102030u);

    // 4-bit nibbles, high first.
    CompiledPicture p4 = pictureFromBmp(bmp(2, 1, 4, {0, 0x111111, 0x222222}, {{0x21}}));
    EXPECT_EQ(pixel32(p4, 0, 0), 0x222222u);
    EXPECT_EQ(pixel32(p4, 1, 0), 0x111111u);

    // 1-bit white/black stays 1-bit; black/white is inverted into it.
    CompiledPicture wb = pictureFromBmp(bmp(3, 1, 1, {0xFFFFFF, 0}, {{0xA0}}));
    EXPECT_EQ(wb.depth, 1);
    EXPECT_EQ(wb.pixels[0], 0xA0);
    CompiledPicture bw = pictureFromBmp(bmp(3, 1, 1, {0, 0xFFFFFF}, {{0xA0}}));
    EXPECT_EQ(bw.depth, 1);
    // 0xA0 holds bits 1,0,1 for three pixels; with black as index 0 they are inverted to 0,1,0,
    // which is 0x40 in the top three bits.
    EXPECT_EQ(bw.pixels[0] & 0xE0, 0x40);
    // One byte of pixels, padded to a 4-byte row.
    EXPECT_EQ(bw.pixels.size(), 4u);

    // 16-bit stays 5-5-5; forcing 32 expands the channels.
    CompiledPicture p16 = pictureFromBmp(bmp(2, 1, 16, {}, {{0xFF, 0x7F, 0x00, 0x7C}}));
    EXPECT_EQ(p16.depth, 16);
    // Bytes FF 7F read as 0x7FFF, with all three 5-bit channels full; 00 7C is 0x7C00, red alone.
    EXPECT_EQ(readLE16(p16.pixels, 0), 0x7FFF);
    EXPECT_EQ(readLE16(p16.pixels, 2), 0x7C00);
    EXPECT_EQ(pixel32(pictureFromBmp(bmp(2, 1, 16, {}, {{0xFF, 0x7F, 0x00, 0x7C}}), 32), 1, 0), 0xFF0000u);
    // 24-bit forced to 16.
    CompiledPicture to16 = pictureFromBmp(bmp(1, 1, 24, {}, {{255, 255, 255}}), 16);
    EXPECT_EQ(readLE16(to16.pixels, 0), 0x7FFF);
    EXPECT_EQ(to16.pixels.size(), 4u) << "16-bit rows are padded to whole words";
}

TEST(BmpPicture, DataAndItemSource) {
    CompiledPicture p = pictureFromBmp(bmp(1, 1, 32, {}, {{1, 2, 3, 4}}));
    Bytes data = compiledPictureData(p);
    // Four header words (depth, width, height, row stride) and one 4-byte pixel.
    ASSERT_EQ(data.size(), 20u);
    EXPECT_EQ(readLE32(data, 0), 32u);
    EXPECT_EQ(readLE32(data, 4), 1u);
    EXPECT_EQ(readLE32(data, 8), 1u);
    EXPECT_EQ(readLE32(data, 12), 4u);
    EXPECT_EQ(readLE32(data, 16), 0x00030201u) << "the fourth byte of a 32-bit pixel is dropped";
    std::string source = pictureItemAsCSource("logo", 7, p);
    EXPECT_NE(source.find("unsigned int logo[] = {"), std::string::npos);
    EXPECT_NE(source.find("1u, 7u,"), std::string::npos);
    EXPECT_NE(source.find("0x00000020u, 0x00000001u, 0x00000001u, 0x00000004u, 0x00030201u,"), std::string::npos);
}

TEST(BmpPicture, RefusesWhatItCannotRead) {
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"not a BMP", Bytes(60, 0)},
        {"compressed", bmp(1, 1, 8, {0}, {{0}}, false, 1)},
        {"2-bit", bmp(1, 1, 2, {0, 0, 0, 0}, {{0}})},
        {"zero width", bmp(0, 1, 24, {}, {{}})},
        {"truncated pixels", [] { Bytes b = bmp(4, 4, 24, {}, {{0}, {0}, {0}, {0}}); b.resize(b.size() - 5); return b; }()},
        {"pixel beyond palette", bmp(1, 1, 8, {0}, {{3}})},
        {"short header", Bytes{'B', 'M', 0, 0}},
    };
    // Each malformed input must throw Error rather than yield a picture.
    for (const auto& c : cases) EXPECT_THROW(pictureFromBmp(c.file), Error) << c.what;
    EXPECT_THROW(pictureFromBmp(bmp(1, 1, 24, {}, {{0, 0, 0}}), 8), Error) << "depth 8 cannot be forced";
}

}  // namespace
