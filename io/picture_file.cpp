#include "io/picture_file.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

// What GDI reads for one DIB, worked out from its information header alone,
// in 64-bit arithmetic so that no header value can wrap it: the bytes of the
// header and its colour table (and masks), and the bytes of the rows. Readers
// compare both with what the file or block really holds before they allocate
// anything, and allocate exactly these.
struct DibExtent {
    uint64_t infoBytes = 0;
    uint64_t pixelBytes = 0;
};

bool dibExtent(const BITMAPINFOHEADER& h, DibExtent* extent) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 0x10000) return false;
    if (h.biWidth <= 0 || h.biWidth > 0x10000 || h.biHeight == 0 || h.biHeight < -0x10000 || h.biHeight > 0x10000 ||
        h.biPlanes != 1)
        return false;
    const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    switch (h.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS:
        switch (h.biBitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
        }
        extent->pixelBytes = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * rows;
        break;
    // Run-length rows have no fixed size: the header says how many bytes they take.
    case BI_RLE8:
        if (h.biBitCount != 8 || h.biSizeImage == 0) return false;
        extent->pixelBytes = h.biSizeImage;
        break;
    case BI_RLE4:
        if (h.biBitCount != 4 || h.biSizeImage == 0) return false;
        extent->pixelBytes = h.biSizeImage;
        break;
    default: return false;
    }
    const uint64_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
    const uint64_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    extent->infoBytes = h.biSize + masks + colours * 4;
    return true;
}

// A buffer of exactly count bytes, or null when the process cannot have it:
// a size that passed every check may still be more than a 32-bit process can
// find in one piece, and that is a picture that does not open, not an end.
std::unique_ptr<uint8_t[]> allocate(uint64_t count) {
    if (count == 0 || count > SIZE_MAX) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
}

ObjectInstance* pictureFromDib(const BITMAPINFOHEADER& info, const void* pixels);

ObjectInstance* readBmp(const std::string& path) {
    FileObject file;
    if (!file.openReadOnly(path)) return nullptr;
    uint8_t header[kFileHeaderSize];
    if (!file.readAt(0, header, sizeof header) || header[0] != 'B' || header[1] != 'M') return nullptr;
    const uint32_t fileSize = littleEndian32(header + 2);
    const uint32_t pixelOffset = littleEndian32(header + 10);
    const int64_t actual = file.length();
    // The header's numbers decide what is read; they must describe this file.
    if (pixelOffset < kFileHeaderSize + sizeof(BITMAPINFOHEADER) || fileSize <= pixelOffset || actual < 0 ||
        fileSize > static_cast<uint64_t>(actual))
        return nullptr;
    BITMAPINFOHEADER h;
    if (!file.readAt(kFileHeaderSize, &h, sizeof h)) return nullptr;
    DibExtent extent;
    if (!dibExtent(h, &extent)) return nullptr;
    // The bitmap information starts after the file header and may run up to
    // pixelOffset bytes (the colour table's last entries sharing bytes with
    // the first row, as some writers leave it); the rows start at the pixel
    // offset and end within the header's file size.
    if (extent.infoBytes > pixelOffset || kFileHeaderSize + extent.infoBytes > static_cast<uint64_t>(actual) ||
        extent.pixelBytes > fileSize - pixelOffset)
        return nullptr;
    // Aligned: GDI reads the information header in place.
    std::unique_ptr<uint8_t[]> info = allocate(extent.infoBytes);
    std::unique_ptr<uint8_t[]> pixels = allocate(extent.pixelBytes);
    if (!info || !pixels) return nullptr;
    if (!file.readAt(kFileHeaderSize, info.get(), static_cast<uint32_t>(extent.infoBytes)) ||
        !file.readAt(pixelOffset, pixels.get(), static_cast<uint32_t>(extent.pixelBytes)))
        return nullptr;
    memcpy(info.get(), &h, sizeof h);  // the header that was checked, whatever the file says now
    file.close();
    return pictureFromDib(*reinterpret_cast<const BITMAPINFOHEADER*>(info.get()), pixels.get());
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
    BITMAPINFOHEADER h;
    memcpy(&h, data, sizeof h);
    DibExtent extent;
    if (!dibExtent(h, &extent)) return nullptr;
    // The colour table (and masks) sit between the header and the rows; only
    // what the header describes is copied, however large the block is.
    const uint64_t needed = extent.infoBytes + extent.pixelBytes;
    if (needed > size) return nullptr;
    // Aligned copy: the information header is read in place by GDI.
    std::unique_ptr<uint8_t[]> copy = allocate(needed);
    if (!copy) return nullptr;
    memcpy(copy.get(), data, static_cast<size_t>(needed));
    memcpy(copy.get(), &h, sizeof h);  // the header that was checked
    return pictureFromDib(*reinterpret_cast<const BITMAPINFOHEADER*>(copy.get()), copy.get() + extent.infoBytes);
}

ObjectInstance* openPictureFile(const std::string& path) {
    if (hasBmpExtension(path)) return readBmp(path);
    // Other formats need the movie library's importers, which are never used here.
    return nullptr;
}

}  // namespace rt
