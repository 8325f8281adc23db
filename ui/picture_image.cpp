/*
 * Keeps picture pixels in GDI bitmaps and draws them with StretchBlt. Compiled data is validated
 * and copied once. It becomes a top-down DIB section on the first draw or pixel access, with 2-bit
 * rows widened to 4-bit. Drawing a transparent 16-bit image also builds a 1-bit mask from that DIB
 * and draws in two passes. Drawable images create their DIB section at once and draw through a
 * PictureSurfacePort they own. Device-dependent bitmaps are only measured and copied.
 */
#include "ui/picture_image.h"

#include <cstring>

#include "ui/graphics_state.h"

namespace rt {
namespace {

uint32_t readWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

RGBQUAD grey(int level) { return RGBQUAD{BYTE(level), BYTE(level), BYTE(level), 0}; }

// Fills the palette of a depth; answers the entry count.
int fillPalette(int bitsPerPixel, RGBQUAD* palette) {
    switch (bitsPerPixel) {
        case 1:
            palette[0] = grey(255);
            palette[1] = grey(0);
            return 2;
        case 2:  // held as 4-bit: the four colours, the rest unused
            palette[0] = grey(255);
            palette[1] = grey(192);
            palette[2] = grey(128);
            palette[3] = grey(0);
            for (int i = 4; i < 16; ++i) palette[i] = grey(0);
            return 16;
        case 4:
            // This is a grey ramp from white to black: index 0 is 255, index 1 is 238 and index 15
            // is 0.
            for (int i = 0; i < 16; ++i) palette[i] = grey(255 - i * 255 / 15);
            return 16;
        case 8:
            // Entries 216 to 255 stay black, and the first 216 form a 6x6x6 cube in steps of 51;
            // RGBQUAD order is blue, green, red, so index 215 (r=g=b=5) is white.
            for (int i = 0; i < 256; ++i) palette[i] = grey(0);
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b)
                        palette[36 * r + 6 * g + b] = RGBQUAD{BYTE(51 * b), BYTE(51 * g), BYTE(51 * r), 0};
            return 256;
        default:
            return 0;
    }
}

struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
};

HBITMAP createDib(int bitsPerPixel, int width, int height, const RGBQUAD* palette, int paletteCount, void** bits) {
    DibHeader info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;  // top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitsPerPixel);
    info.header.biCompression = BI_RGB;
    // At 16 and 32 bits the count is 0, so no palette is copied.
    info.header.biClrUsed = paletteCount;
    if (paletteCount) std::memcpy(info.palette, palette, paletteCount * sizeof(RGBQUAD));
    *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
    if (!dib) *bits = nullptr;
    return dib;
}

}  // namespace

bool knownPictureDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: case 2: case 4: case 8: case 16: case 32: return true;
        default: return false;
    }
}

int dibRowStride(int bitsPerPixel, int width) {
    switch (bitsPerPixel) {
        // Rows are padded to a multiple of 4 bytes: 1-bit width 33 gives 8 bytes, and 16-bit width
        // 3 gives 8 bytes (6 rounded up).
        case 1: return ((width + 31) / 32) * 4;
        case 2: return ((width + 15) / 16) * 4;
        case 4: return ((width + 7) / 8) * 4;
        case 8: return ((width + 3) / 4) * 4;
        case 16: return ((width + 1) / 2) * 4;
        case 32: return width * 4;
        default: return 0;
    }
}

HBITMAP createPictureDib(int bitsPerPixel, int width, int height, void** bits) {
    *bits = nullptr;
    if (!knownPictureDepth(bitsPerPixel) || width <= 0 || height <= 0) return nullptr;
    RGBQUAD palette[256];
    int count = fillPalette(bitsPerPixel, palette);
    // At 2 bits the four-colour palette fills 16 slots, and the DIB itself is made 4-bit.
    return createDib(bitsPerPixel == 2 ? 4 : bitsPerPixel, width, height, palette, count, bits);
}

void blitBitmap(HDC dc, HBITMAP bitmap, const RECT& source, const RECT& destination, DWORD rop) {
    if (!dc || !bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    // The previous object is selected back before DeleteDC, because GDI lets a bitmap be selected
    // into only one DC at a time.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, destination.left, destination.top, destination.right - destination.left,
               destination.bottom - destination.top, memory, source.left, source.top, source.right - source.left,
               source.bottom - source.top, rop);
    SetStretchBltMode(dc, previousMode);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

// ---- bitmap image ----

BitmapImage::BitmapImage(HBITMAP bitmap) : bitmap_(bitmap) {}
BitmapImage::~BitmapImage() {
    if (bitmap_) DeleteObject(bitmap_);
}

void BitmapImage::size(int* width, int* height) const {
    BITMAP info{};
    // When the handle is null or GetObjectA fails, the size reads 0 by 0.
    if (!bitmap_ || !GetObjectA(bitmap_, sizeof info, &info)) info = BITMAP{};
    *width = info.bmWidth;
    *height = info.bmHeight;
}

void BitmapImage::drawPart(HDC dc, const RECT& source, const RECT& destination, bool) {
    blitBitmap(dc, bitmap_, source, destination, SRCCOPY);
}

// ---- compiled image ----

std::unique_ptr<CompiledImage> CompiledImage::fromCompiledData(const uint8_t* data, uint32_t available) {
    // The 16-byte header holds depth, width, height and byte count as 32-bit words, copied out
    // with memcpy in host byte order.
    if (!data || available < 16) return nullptr;
    int depth = int(readWord(data)), width = int(readWord(data + 4)), height = int(readWord(data + 8));
    uint32_t byteCount = readWord(data + 12);
    // Capping each side at 0x7FFF keeps stride times height small. For example, depth 8, width 5
    // and height 3 give stride 8 and 24 bytes needed.
    if (!knownPictureDepth(depth) || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
    uint64_t needed = uint64_t(dibRowStride(depth, width)) * uint64_t(height);
    // Here available is at least 16, so the subtraction cannot wrap; byteCount may exceed what is
    // needed, but only the needed bytes are copied.
    if (byteCount < needed || byteCount > available - 16) return nullptr;
    std::unique_ptr<CompiledImage> image(new CompiledImage());
    image->depth_ = depth;
    image->width_ = width;
    image->height_ = height;
    image->pixels_.assign(data + 16, data + 16 + needed);
    return image;
}

CompiledImage::~CompiledImage() { dropBitmaps(); }

void CompiledImage::dropBitmaps() {
    if (mask_) DeleteObject(mask_);
    if (dib_) DeleteObject(dib_);
    mask_ = nullptr;
    dib_ = nullptr;
    dibBits_ = nullptr;
}

void CompiledImage::size(int* width, int* height) const {
    *width = width_;
    *height = height_;
}

void CompiledImage::prepare() {
    // The DIB is built once; dropBitmaps clears dib_ so the next call rebuilds it from pixels_.
    if (dib_) return;
    void* bits = nullptr;
    dib_ = createPictureDib(depth_, width_, height_, &bits);
    if (!dib_) return;
    dibBits_ = static_cast<uint8_t*>(bits);
    int stride = dibRowStride(depth_, width_);
    if (depth_ != 2) {
        std::memcpy(dibBits_, pixels_.data(), size_t(stride) * height_);
    } else {
        // Each 2-bit pixel becomes a 4-bit one of the same palette index.
        int dibStride = dibRowStride(4, width_);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* in = pixels_.data() + size_t(y) * stride;
            uint8_t* out = dibBits_ + size_t(y) * dibStride;
            for (int x = 0; x < width_; ++x) {
                // Four 2-bit pixels share a byte, leftmost in the high bits. For x=5 the index is
                // bits 5..4 of in[1], and an odd x fills the low nibble of out[2].
                int index = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
                out[x / 2] |= uint8_t(x % 2 ? index : index << 4);
            }
        }
    }
    GdiFlush();
}

void CompiledImage::buildMask() {
    void* bits = nullptr;
    RGBQUAD palette[2] = {grey(0), grey(255)};
    mask_ = createDib(1, width_, height_, palette, 2, &bits);
    if (!mask_) return;
    auto* maskBits = static_cast<uint8_t*>(bits);
    int maskStride = dibRowStride(1, width_), stride = dibRowStride(16, width_);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(dibBits_ + size_t(y) * stride);
        for (int x = 0; x < width_; ++x) {
            // In the 5-5-5 format 0x7FFF is white, with the top bit ignored; white pixels get a 1
            // in the mask and are set to 0 in the DIB.
            if ((row[x] & 0x7FFF) != 0x7FFF) continue;
            maskBits[size_t(y) * maskStride + x / 8] |= uint8_t(0x80 >> (x % 8));
            row[x] = 0;
        }
    }
    GdiFlush();
}

void CompiledImage::drawPart(HDC dc, const RECT& source, const RECT& destination, bool transparent) {
    prepare();
    if (!dib_) return;
    // Only 16-bit images draw transparently; if the mask cannot be built, the image is copied
    // opaquely.
    if (transparent && depth_ == 16) {
        if (!mask_) buildMask();
        if (mask_) {
            // SRCAND with the mask blacks out the destination under opaque pixels and keeps it
            // under white ones; SRCPAINT then ORs in the image, whose transparent pixels are now
            // 0.
            blitBitmap(dc, mask_, source, destination, SRCAND);
            blitBitmap(dc, dib_, source, destination, SRCPAINT);
            return;
        }
    }
    blitBitmap(dc, dib_, source, destination, SRCCOPY);
}

bool CompiledImage::pixelBuffer(uint8_t** pixels, int* bytesPerRow) {
    // Only 32-bit images expose pixels, and these are the DIB's bits, so writes show on the next
    // draw but never reach pixels_.
    if (depth_ != 32) return false;
    prepare();
    if (!dibBits_) return false;
    *pixels = dibBits_;
    *bytesPerRow = dibRowStride(32, width_);
    return true;
}

void CompiledImage::transparencyOff() {
    // The mask build changed the pixels: rebuild from the compiled data next time.
    if (mask_) dropBitmaps();
}

// ---- drawable image ----

std::unique_ptr<DrawableImage> DrawableImage::create(int width, int height, int bitsPerPixel) {
    void* bits = nullptr;
    HBITMAP dib = createPictureDib(bitsPerPixel, width, height, &bits);
    if (!dib) return nullptr;
    std::unique_ptr<DrawableImage> image(new DrawableImage());
    image->depth_ = bitsPerPixel;
    image->width_ = width;
    image->height_ = height;
    image->dib_ = dib;
    image->bits_ = static_cast<uint8_t*>(bits);
    image->port_ = std::make_unique<PictureSurfacePort>(dib, width, height);
    return image;
}

DrawableImage::~DrawableImage() {
    port_.reset();  // detaches states still drawing here
    if (dib_) DeleteObject(dib_);
}

void DrawableImage::size(int* width, int* height) const {
    *width = width_;
    *height = height_;
}

void DrawableImage::drawPart(HDC dc, const RECT& source, const RECT& destination, bool) {
    GdiFlush();
    // When the port reports a context in use, the copy is taken straight from it rather than
    // selecting the DIB into a second memory DC.
    if (HDC own = port_->activeContext()) {
        StretchBlt(dc, destination.left, destination.top, destination.right - destination.left,
                   destination.bottom - destination.top, own, source.left, source.top, source.right - source.left,
                   source.bottom - source.top, SRCCOPY);
        return;
    }
    blitBitmap(dc, dib_, source, destination, SRCCOPY);
}

GraphicsState* DrawableImage::newGraphicsState() { return new GraphicsState(port_.get()); }

bool DrawableImage::pixelBuffer(uint8_t** pixels, int* bytesPerRow) {
    if (depth_ != 32 || !bits_) return false;
    GdiFlush();  // GDI may still owe the buffer pending drawing
    *pixels = bits_;
    *bytesPerRow = dibRowStride(32, width_);
    return true;
}

}  // namespace rt
