#include "io/picture_file.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/file_object.h"
#include "object/string_value.h"
#include "ui/picture_object.h"

namespace rt {
namespace {

constexpr uint32_t kFileHeaderSize = 14;

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool hasBmpExtension(const std::string& path) {
    return path.size() >= 4 && nameEqual(std::string_view(path).substr(path.size() - 4), ".bmp");
}

// GDI reads the colour table and the rows that the information header
// promises: both must lie inside what was read from the file.
bool describesBuffers(const BITMAPINFOHEADER& h, uint32_t infoBytes, size_t pixelBytes) {
    if (h.biWidth <= 0 || h.biWidth > 0x10000 || h.biHeight == 0 || h.biHeight < -0x10000 || h.biHeight > 0x10000 ||
        h.biPlanes != 1)
        return false;
    uint64_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
    uint64_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    if (h.biSize + masks + colours * 4 > infoBytes) return false;
    uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    switch (h.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS: {
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
            h.biBitCount != 32)
            return false;
        uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
        return stride * rows <= pixelBytes;
    }
    case BI_RLE8:
    case BI_RLE4: return h.biSizeImage != 0 && h.biSizeImage <= pixelBytes;
    default: return false;
    }
}

ObjectInstance* pictureFromDib(const BITMAPINFOHEADER& info, const void* pixels);

ObjectInstance* readBmp(const std::string& path) {
    FileObject file;
    if (!file.openReadOnly(path)) return nullptr;
    uint8_t header[kFileHeaderSize];
    if (!file.readAt(0, header, sizeof header) || header[0] != 'B' || header[1] != 'M') return nullptr;
    uint32_t fileSize = littleEndian32(header + 2);
    uint32_t pixelOffset = littleEndian32(header + 10);
    int64_t actual = file.length();
    // The header's numbers decide what is read; they must describe this file.
    if (pixelOffset < kFileHeaderSize + sizeof(BITMAPINFOHEADER) || fileSize <= pixelOffset || actual < 0 ||
        fileSize > static_cast<uint64_t>(actual))
        return nullptr;
    // The bitmap information is read from just after the file header; n bytes
    // as the header's pixel offset says cover it and its colour table.
    std::vector<uint8_t> info(pixelOffset);
    uint32_t got = 0;
    if (!file.seek(kFileHeaderSize) || !file.read(info.data(), pixelOffset, &got)) return nullptr;
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    if (got < sizeof(BITMAPINFOHEADER) || bih->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    std::vector<uint8_t> pixels(fileSize - pixelOffset);
    if (!file.readAt(pixelOffset, pixels.data(), static_cast<uint32_t>(pixels.size()))) return nullptr;
    if (!describesBuffers(*bih, got, pixels.size())) return nullptr;
    file.close();
    return pictureFromDib(*bih, pixels.data());
}

ObjectInstance* pictureFromDib(const BITMAPINFOHEADER& info, const void* pixels) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info, CBM_INIT, pixels, reinterpret_cast<const BITMAPINFO*>(&info),
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!bitmap) return nullptr;
    return newPictureObject(std::make_unique<BitmapImage>(bitmap));
}

}  // namespace

ObjectInstance* pictureFromPackedDib(const uint8_t* data, size_t size) {
    if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    // Aligned copy: the information header is read in place by GDI.
    std::vector<uint8_t> copy(data, data + size);
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(copy.data());
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size) return nullptr;
    // The colour table (and masks) sit between the header and the rows.
    uint64_t colours = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? (1u << h->biBitCount) : 0);
    uint64_t infoBytes = h->biSize + (h->biCompression == BI_BITFIELDS ? 12 : 0) + colours * 4;
    if (infoBytes > size) return nullptr;
    auto info = static_cast<uint32_t>(infoBytes);
    if (!describesBuffers(*h, info, size - info)) return nullptr;
    return pictureFromDib(*h, copy.data() + info);
}

ObjectInstance* openPictureFile(const std::string& path) {
    if (hasBmpExtension(path)) return readBmp(path);
    // Other formats need the movie library's importers, which are never used here.
    return nullptr;
}

}  // namespace rt
