// Picture images: the pixels behind a Picture object.
//
// Three kinds share one interface: a device-dependent bitmap, compiled picture
// data (the image's own format, turned into a DIB section on first use), and a
// drawable DIB section with its own drawing port. Compiled picture data is
// 32-bit bits per pixel, width, height and byte count, then the pixel rows
// top-down with the strides of dibRowStride.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/draw_port.h"

namespace rt {

class GraphicsState;

// Row stride in bytes of a top-down DIB row of w pixels at that depth; 0 for
// a depth the runtime does not know.
int dibRowStride(int bitsPerPixel, int width);
// Whether a depth is one of 1, 2, 4, 8, 16, 32.
bool knownPictureDepth(int bitsPerPixel);
// A top-down BI_RGB DIB section with the depth's palette; null on failure.
// 2-bit pixels have no DIB format: they are held as 4-bit (same palette colours).
HBITMAP createPictureDib(int bitsPerPixel, int width, int height, void** bits);

class PictureImage {
public:
    virtual ~PictureImage() = default;
    virtual void size(int* width, int* height) const = 0;
    void draw(HDC dc, const RECT& destination, bool transparent) {
        int w = 0, h = 0;
        size(&w, &h);
        drawPart(dc, RECT{0, 0, w, h}, destination, transparent);
    }
    virtual void drawPart(HDC dc, const RECT& source, const RECT& destination, bool transparent) = 0;
    // Builds what drawing needs (the DIB section of compiled data).
    virtual void prepare() {}
    // A new state drawing into the image, or null when it cannot be drawn into.
    virtual GraphicsState* newGraphicsState() { return nullptr; }
    // The 32-bit pixel buffer; false when the image has none.
    virtual bool pixelBuffer(uint8_t** pixels, int* bytesPerRow) { return false; }
    // Transparency was switched off: drop what transparent drawing built.
    virtual void transparencyOff() {}
};

// StretchBlt of part of a bitmap; nothing when the bitmap is null.
void blitBitmap(HDC dc, HBITMAP bitmap, const RECT& source, const RECT& destination, DWORD rop);

class BitmapImage : public PictureImage {
public:
    explicit BitmapImage(HBITMAP bitmap);  // takes the bitmap
    ~BitmapImage() override;
    void size(int* width, int* height) const override;
    void drawPart(HDC dc, const RECT& source, const RECT& destination, bool transparent) override;

private:
    HBITMAP bitmap_;
};

class CompiledImage : public PictureImage {
public:
    // Null when the data is malformed (unknown depth, sizes, short bytes).
    static std::unique_ptr<CompiledImage> fromCompiledData(const uint8_t* data, uint32_t available);
    ~CompiledImage() override;
    void size(int* width, int* height) const override;
    void drawPart(HDC dc, const RECT& source, const RECT& destination, bool transparent) override;
    void prepare() override;
    bool pixelBuffer(uint8_t** pixels, int* bytesPerRow) override;
    void transparencyOff() override;
    int depth() const { return depth_; }
    HBITMAP bitmap() const { return dib_; }
    HBITMAP mask() const { return mask_; }

private:
    CompiledImage() = default;
    void buildMask();
    void dropBitmaps();

    int depth_ = 0, width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;  // rows as compiled
    HBITMAP dib_ = nullptr;
    uint8_t* dibBits_ = nullptr;
    HBITMAP mask_ = nullptr;
};

class DrawableImage : public PictureImage {
public:
    // Null for a non-positive size, an unknown depth or a failed DIB section.
    static std::unique_ptr<DrawableImage> create(int width, int height, int bitsPerPixel);
    ~DrawableImage() override;
    void size(int* width, int* height) const override;
    void drawPart(HDC dc, const RECT& source, const RECT& destination, bool transparent) override;
    GraphicsState* newGraphicsState() override;
    bool pixelBuffer(uint8_t** pixels, int* bytesPerRow) override;
    DrawPort* port() const { return port_.get(); }

private:
    DrawableImage() = default;
    int depth_ = 0, width_ = 0, height_ = 0;
    HBITMAP dib_ = nullptr;
    uint8_t* bits_ = nullptr;
    std::unique_ptr<PictureSurfacePort> port_;
};

}  // namespace rt
