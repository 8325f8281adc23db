/*
 * Converts an uncompressed BMP into compiled picture data and serialises it. pictureFromBmp
 * validates the headers, reads any palette and picks the output depth. It then converts row by
 * row, reading bottom-up BMP rows in top-down order. compiledPictureData puts four little-endian
 * header words before the rows, and pictureItemAsCSource wraps that in a C array after a kind word
 * and a value.
 */
#include "bmp_picture.h"

#include <cstdio>

namespace imagetool {
namespace {

struct Bgr {
    uint8_t b, g, r;
};

// Pixels are packed from the most significant bit; e.g. depth 4, x = 3 gives bit 12, byte 1, shift
// 0, the low nibble.
uint32_t bitsAt(const uint8_t* row, int x, int depth) {
    int bit = x * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

}  // namespace

// Every stride is a whole number of 4-byte words, e.g. depth 16 with width 3 gives 8 bytes;
// unlisted depths give 0.
int compiledRowStride(int depth, int width) {
    switch (depth) {
        case 1: return ((width + 31) / 32) * 4;
        case 2: return ((width + 15) / 16) * 4;
        case 4: return ((width + 7) / 8) * 4;
        case 8: return ((width + 3) / 4) * 4;
        case 16: return ((width + 1) / 2) * 4;
        case 32: return width * 4;
        default: return 0;
    }
}

CompiledPicture pictureFromBmp(ByteView bmp, int depth) {
    if (depth != 0 && depth != 16 && depth != 32) throw Error("the depth must be 16 or 32");
    // The 14-byte file header plus the 40-byte info header must be present.
    requireRange(bmp, 0, 14 + 40, "BMP header");
    if (bmp[0] != 'B' || bmp[1] != 'M') throw Error("not a BMP file (no \"BM\" signature)");
    uint32_t pixelOffset = readLE32(bmp, 10);
    uint32_t headerSize = readLE32(bmp, 14);
    // Larger info headers are accepted; the palette always starts right after the header, at 14 +
    // headerSize.
    if (headerSize < 40) throw Error("unsupported BMP header (OS/2 or unknown)");
    int32_t width = int32_t(readLE32(bmp, 18)), rawHeight = int32_t(readLE32(bmp, 22));
    int bpp = readLE16(bmp, 28);
    uint32_t compression = readLE32(bmp, 30), coloursUsed = readLE32(bmp, 46);
    if (compression != 0) throw Error("compressed BMPs are not supported");
    // INT32_MIN is excluded because negating it overflows; the 0x7FFF limits keep the size
    // products small.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 0x7FFF)
        throw Error("bad BMP size");
    bool topDown = rawHeight < 0;
    int height = topDown ? -rawHeight : rawHeight;
    if (height > 0x7FFF) throw Error("bad BMP size");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw Error("unsupported BMP depth " + std::to_string(bpp));

    std::vector<Bgr> palette;
    if (bpp <= 8) {
        // A count of 0 means the full palette for the bit depth.
        uint32_t count = coloursUsed ? coloursUsed : (1u << bpp);
        if (count > (1u << bpp)) throw Error("BMP palette too large");
        requireRange(bmp, 14 + headerSize, size_t(count) * 4, "BMP palette");
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = 14 + headerSize + 4 * i;
            palette.push_back(Bgr{bmp[at], bmp[at + 1], bmp[at + 2]});
        }
    }
    // BMP rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes, rounded to 12.
    size_t inStride = ((size_t(width) * bpp + 31) / 32) * 4;
    requireRange(bmp, pixelOffset, inStride * height, "BMP pixels");
    // Bottom-up files store the top row last, so output row y reads file row height - 1 - y.
    auto rowAt = [&](int y) { return bmp.data() + pixelOffset + inStride * size_t(topDown ? y : height - 1 - y); };

    CompiledPicture out;
    out.width = width;
    out.height = height;
    // Only a two-entry palette of exactly white and black, in either order, keeps 1 bit per pixel.
    bool whiteBlack = bpp == 1 && palette.size() == 2 && palette[0].r == 255 && palette[0].g == 255 &&
                      palette[0].b == 255 && palette[1].r == 0 && palette[1].g == 0 && palette[1].b == 0;
    bool blackWhite = bpp == 1 && palette.size() == 2 && palette[1].r == 255 && palette[1].g == 255 &&
                      palette[1].b == 255 && palette[0].r == 0 && palette[0].g == 0 && palette[0].b == 0;
    // A forced depth wins even for 1-bit BMPs, which then go through the palette path below.
    out.depth = depth ? depth : (whiteBlack || blackWhite) ? 1 : bpp == 16 ? 16 : 32;
    int outStride = compiledRowStride(out.depth, width);
    out.pixels.assign(size_t(outStride) * height, 0);

    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rowAt(y);
        uint8_t* row = out.pixels.data() + size_t(outStride) * y;
        if (out.depth == 1) {
            for (int x = 0; x < width; ++x) {
                uint32_t index = bitsAt(in, x, 1);
                // An output bit of 1 marks black, matching index 1 of a white/black palette.
                if (blackWhite) index ^= 1;  // palette index 1 is black here
                if (index) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            Bgr c{};
            if (bpp <= 8) {
                uint32_t index = bitsAt(in, x, bpp);
                if (index >= palette.size()) throw Error("BMP pixel outside its palette");
                c = palette[index];
            } else if (bpp == 16) {
                // 16-bit pixels are read as 5-5-5; at output depth 16 they are copied unchanged.
                uint16_t v = uint16_t(in[2 * x] | (in[2 * x + 1] << 8));
                if (out.depth == 16) {
                    row[2 * x] = uint8_t(v);
                    row[2 * x + 1] = uint8_t(v >> 8);
                    continue;
                }
                // The top bits are repeated into the low bits, so 31 becomes 255 and 16 becomes
                // 132.
                auto expand = [](unsigned five) { return uint8_t((five << 3) | (five >> 2)); };
                c = Bgr{expand(v & 31), expand((v >> 5) & 31), expand((v >> 10) & 31)};
            } else {
                // 24- and 32-bit pixels store blue, green, red; any fourth byte is ignored.
                const uint8_t* p = in + x * (bpp / 8);
                c = Bgr{p[0], p[1], p[2]};
            }
            if (out.depth == 16) {
                // Each channel keeps its top 5 bits and bit 15 stays 0.
                uint16_t v = uint16_t(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            } else {
                // The fourth byte stays 0 from the zero-filled assign.
                row[4 * x] = c.b;
                row[4 * x + 1] = c.g;
                row[4 * x + 2] = c.r;
            }
        }
    }
    return out;
}

Bytes compiledPictureData(const CompiledPicture& picture) {
    Bytes data;
    data.reserve(16 + picture.pixels.size());
    data.resize(16);
    writeLE32(data, 0, uint32_t(picture.depth));
    writeLE32(data, 4, uint32_t(picture.width));
    writeLE32(data, 8, uint32_t(picture.height));
    // The last word is the byte count of the rows only, not counting this header.
    writeLE32(data, 12, uint32_t(picture.pixels.size()));
    data.insert(data.end(), picture.pixels.begin(), picture.pixels.end());
    return data;
}

std::string pictureItemAsCSource(const std::string& symbol, uint32_t value, const CompiledPicture& picture) {
    Bytes data = compiledPictureData(picture);  // rows are whole words: the strides are multiples of 4
    std::string s = "/* Generated by picturetool: a picture project item (kind 1). */\n";
    s += "unsigned int " + symbol + "[] = {\n  1u, " + std::to_string(value) + "u,";
    char word[16];
    for (size_t i = 0; i < data.size(); i += 4) {
        // Eight words per output line.
        if ((i / 4) % 8 == 0) s += "\n ";
        std::snprintf(word, sizeof word, " 0x%08Xu,", unsigned(readLE32(data, i)));
        s += word;
    }
    s += "\n};\n";
    return s;
}

}  // namespace imagetool
