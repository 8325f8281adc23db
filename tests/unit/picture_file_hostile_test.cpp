// BMP files and clipboard DIBs whose headers lie: every size a header states
// is checked against the image it describes and the bytes really there, so
// that a file claiming gigabytes opens as nil instead of ending the process,
// while honest files of every kind still open with their pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "io/picture_file.h"
#include "library_fixture.h"
#include "ui/picture_object.h"

namespace {

using rt::ObjRef;
using Bytes = std::vector<uint8_t>;

// Writes v little-endian into four existing bytes, so 0x11223344 becomes 44 33 22 11; at+4 must
// not pass the vector's size, since nothing grows it.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

constexpr int kWidth = 3;
// Offsets in a BMP file of the fields the cases change.
enum : size_t { kFileSize = 2, kPixelOffset = 10, kInfoSize = 14, kWidthAt = 18, kHeightAt = 22, kPlanes = 26,
                kBitCount = 28, kCompression = 30, kImageSize = 34, kColoursUsed = 46, kInfo = 54 };

// A 3 by 2 BMP file whose bottom row is red and top row black, in the given
// depth, row order (height 2 bottom-up, -2 top-down) and compression.
Bytes makeBmp(int bits, int32_t height, uint32_t compression = BI_RGB) {
    // Palette depths get 1<<bits entries (2, 16 or 256); 24 and 32 bits get none.
    const int colours = bits <= 8 ? 1 << bits : 0;
    Bytes rows;
    for (int stored = 0; stored < 2; ++stored) {
        // For height 2, stored row 0 is red; for -2 the top row comes first, so stored row 1 is
        // red.
        const bool red = (height > 0) == (stored == 0);  // bottom-up files store the bottom row first
        if (compression == BI_RLE8) {
            // An encoded run of 3 pixels of index 1 for red or 0 for black, then the 0,0 escape.
            rows.insert(rows.end(), {uint8_t(kWidth), uint8_t(red), 0, 0});  // a run, end of line
            continue;
        }
        // Rows are padded to whole 4-byte words: 24 bits gives (72+31)/32*4 = 12 bytes, and 1 or 4
        // bits give 4.
        Bytes row(((kWidth * bits + 31) / 32) * 4, 0);
        for (int x = 0; x < kWidth && red; ++x) {
            // 1 bit fills from the top bit, 4 bits put the first pixel in the high nibble, 8 bits
            // store index 1 per byte, and 24 or 32 bits set byte 2 of each pixel.
            switch (bits) {
            case 1: row[0] |= uint8_t(0x80 >> x); break;
            case 4: row[x / 2] |= uint8_t(x % 2 ? 0x01 : 0x10); break;
            case 8: row[x] = 1; break;
            default: row[x * (bits / 8) + 2] = 0xFF; break;  // blue, green, red
            }
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    // The 0,1 escape closes the run-length data.
    if (compression == BI_RLE8) rows.insert(rows.end(), {0, 1});  // end of bitmap
    // Headers plus palette, with the pixels right after; for 8 bits that is 54 + 256*4 = 1078, and
    // this size becomes the pixel offset.
    Bytes f(kInfo + colours * 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, kPixelOffset, uint32_t(f.size()));
    put32(f, kInfoSize, 40);
    put32(f, kWidthAt, kWidth);
    put32(f, kHeightAt, uint32_t(height));
    put16(f, kPlanes, 1);
    put16(f, kBitCount, uint16_t(bits));
    put32(f, kCompression, compression);
    // Only compressed files state their image size; for BI_RGB the field stays 0.
    if (compression != BI_RGB) put32(f, kImageSize, uint32_t(rows.size()));
    // Byte 2 of palette entry 1 is red in its blue, green, red order, while entry 0 stays black.
    if (colours) f[kInfo + 4 + 2] = 0xFF;  // entry 0 black, entry 1 red
    f.insert(f.end(), rows.begin(), rows.end());
    // The file size is written last, once the rows are in.
    put32(f, kFileSize, uint32_t(f.size()));
    return f;
}

// Builds the name in the temporary folder from the process id and the given name; GetTempPathA's
// result already ends in a separator, so none is added.
std::string tempPath(const std::string& name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "hostile_" + std::to_string(GetCurrentProcessId()) + "_" + name + ".bmp";
}

// The stream is closed at the end of its scope before the file is opened, and the file is deleted
// right after, so the checks on the returned picture run with no file on disk.
ObjRef openFile(const std::string& name, const Bytes& bytes) {
    const std::string path = tempPath(name);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ObjRef picture = ObjRef::adopt(rt::openPictureFile(path));
    DeleteFileA(path.c_str());
    return picture;
}

// The packed DIB a clipboard holds: the file without its 14-byte file header.
ObjRef openPacked(const Bytes& file) {
    // Drops the file header so the bytes start at the information header.
    Bytes dib(file.begin() + 14, file.end());
    return ObjRef::adopt(rt::pictureFromPackedDib(dib.data(), dib.size()));
}

// The picture is 3 by 2 with a red bottom row and a black top row.
void expectRedOverBlack(ObjectInstance* picture, const std::string& what) {
    int w = 0, h = 0;
    rt::pictureImageOf(picture)->size(&w, &h);
    EXPECT_EQ(w, kWidth) << what;
    EXPECT_EQ(h, 2) << what;
    // The picture is drawn into a 3 by 2 screen-compatible bitmap and read back with GetPixel,
    // where row 1 is the bottom row.
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, kWidth, 2);
    // The screen DC is released once the memory DC and bitmap exist; the bitmap is selected out
    // again before it is deleted.
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, target);
    rt::pictureImageOf(picture)->draw(mem, RECT{0, 0, kWidth, 2}, false);
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(GetPixel(mem, x, 1), RGB(255, 0, 0)) << what << " bottom row, x " << x;
        EXPECT_EQ(GetPixel(mem, x, 0), RGB(0, 0, 0)) << what << " top row, x " << x;
    }
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
}

struct PictureFileHostileTest : libtest::LibraryTest {};

TEST_F(PictureFileHostileTest, HonestFilesOfEveryKindOpenWithTheirPixels) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // One MiB of 0xAA after the rows, with the file size updated so the header still tells the
    // truth.
    Bytes trailing = makeBmp(24, 2);
    trailing.resize(trailing.size() + 1024 * 1024, 0xAA);  // bytes past the rows that nothing reads
    put32(trailing, kFileSize, uint32_t(trailing.size()));
    const Case cases[] = {
        {"24-bit bottom-up", makeBmp(24, 2)},
        {"24-bit top-down", makeBmp(24, -2)},
        {"32-bit", makeBmp(32, 2)},
        {"8-bit with a palette", makeBmp(8, 2)},
        {"4-bit with a palette", makeBmp(4, -2)},
        {"1-bit with a palette", makeBmp(1, 2)},
        {"8-bit run-length", makeBmp(8, 2, BI_RLE8)},
        {"a megabyte past the rows", trailing},
    };
    for (const Case& c : cases) {
        ObjRef picture = openFile("good", c.bytes);
        ASSERT_NE(picture.get(), nullptr) << c.name;
        expectRedOverBlack(picture.get(), c.name);
        // Every honest file must also open from its packed form.
        ObjRef packed = openPacked(c.bytes);
        ASSERT_NE(packed.get(), nullptr) << c.name << " as a packed DIB";
        expectRedOverBlack(packed.get(), std::string(c.name) + " as a packed DIB");
    }
}

TEST_F(PictureFileHostileTest, HeadersThatClaimMoreThanIsThereOpenAsNil) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool packedToo;  // false: only the file header is wrong, the packed DIB is sound
    };
    // Each helper returns a damage step that writes one field with the given value.
    auto field32 = [](size_t at, uint32_t v) { return [=](Bytes& b) { put32(b, at, v); }; };
    auto field16 = [](size_t at, uint16_t v) { return [=](Bytes& b) { put16(b, at, v); }; };
    const Case cases[] = {
        {"pixel offset of gigabytes", field32(kPixelOffset, 0xF0000000u), false},
        {"pixel offset at the end of the file", [](Bytes& b) { put32(b, kPixelOffset, uint32_t(b.size())); }, false},
        {"pixel offset inside the information header", field32(kPixelOffset, 20), false},
        {"file size of gigabytes", field32(kFileSize, 0xFFFFFFF0u), false},
        {"file size past the end of the file", [](Bytes& b) { put32(b, kFileSize, uint32_t(b.size() + 1)); }, false},
        {"width and height of gigabytes", [](Bytes& b) { put32(b, kWidthAt, 0x10000); put32(b, kHeightAt, 0x10000); }, true},
        {"width past the largest", field32(kWidthAt, 0x7FFFFFFF), true},
        {"height past the largest", field32(kHeightAt, 0x7FFFFFFF), true},
        {"zero width", field32(kWidthAt, 0), true},
        {"negative width", field32(kWidthAt, uint32_t(-3)), true},
        {"zero height", field32(kHeightAt, 0), true},
        {"most negative height", field32(kHeightAt, 0x80000000u), true},
        {"more rows than the file holds", field32(kHeightAt, 200), true},
        {"rows cut short", [](Bytes& b) { b.resize(b.size() - 5); put32(b, kFileSize, uint32_t(b.size())); }, true},
        {"file cut short of its stated size", [](Bytes& b) { b.resize(b.size() - 5); }, false},
        {"bit depth 0", field16(kBitCount, 0), true},
        {"bit depth 7", field16(kBitCount, 7), true},
        {"bit depth 64", field16(kBitCount, 64), true},
        {"two planes", field16(kPlanes, 2), true},
        {"colour table of gigabytes", field32(kColoursUsed, 0x40000000), true},
        {"information header of gigabytes", field32(kInfoSize, 0x7FFFFFFF), true},
        {"information header shorter than its fields", field32(kInfoSize, 12), true},
        {"unknown compression", field32(kCompression, 9), true},
        {"run-length rows of gigabytes", [](Bytes& b) { put16(b, kBitCount, 8); put32(b, kCompression, BI_RLE8);
                                                        // An image size of nearly 4 GiB for rows that are
                                                        // really 24 bytes.
                                                        put32(b, kImageSize, 0xFFFFFF00u); }, true},
        {"run-length rows of no size", [](Bytes& b) { put16(b, kBitCount, 8); put32(b, kCompression, BI_RLE8);
                                                       put32(b, kImageSize, 0); }, true},
        {"run-length 8 at 24 bits", [](Bytes& b) { put32(b, kCompression, BI_RLE8); put32(b, kImageSize, 12); }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh honest 24-bit bottom-up file, so damage never carries over
        // between cases.
        Bytes bytes = makeBmp(24, 2);
        c.damage(bytes);
        EXPECT_EQ(openFile("bad", bytes).get(), nullptr) << c.name;
        if (c.packedToo) {
            EXPECT_EQ(openPacked(bytes).get(), nullptr) << c.name << " as a packed DIB";
        }
    }
    // A packed DIB shorter than its information header.
    const Bytes good = makeBmp(24, 2);
    // 39 bytes: one short of the 40-byte information header makeBmp writes.
    EXPECT_EQ(rt::pictureFromPackedDib(good.data() + 14, 39), nullptr);
    // A null pointer with a nonzero length must give nil too.
    EXPECT_EQ(rt::pictureFromPackedDib(nullptr, 100), nullptr);
}

TEST_F(PictureFileHostileTest, FilesOfGigabytesReadOnlyWhatTheirImageNeeds) {
    // A file that really is 3.75 GB (sparse: it costs no disk), whose header
    // says so: reading it whole would need more memory than the process has.
    constexpr uint32_t kFileBytes = 0xF0000000u;
    // The second case needs 0x10000 * 3 = 196,608 bytes per row, already a multiple of 4, times
    // 0x4000 rows: 3,221,225,472 bytes, or 3 GiB.
    struct Case {
        const char* name;
        int32_t width, height;
        bool opens;
    } cases[] = {
        {"a 3 by 2 image", kWidth, 2, true},
        {"an image of 3 GB, past what the process can hold", 0x10000, 0x4000, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = makeBmp(24, 2);
        // Only the header's width, height and file size change; the pixel offset stays 54 and the
        // honest 3 by 2 rows follow it, so the first case finds its pixels in the first bytes of
        // the huge file.
        put32(bytes, kWidthAt, uint32_t(c.width));
        put32(bytes, kHeightAt, uint32_t(c.height));
        put32(bytes, kFileSize, kFileBytes);
        const std::string path = tempPath("huge");
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = kFileBytes;
        // The header bytes are written, then the end of the file is moved out to kFileBytes;
        // SetEndOfFile runs only if the seek worked.
        const bool sized = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
        CloseHandle(f);
        if (!sized) {
            DeleteFileA(path.c_str());
            // GTEST_SKIP returns from the test, so a failure on the first case skips the second as
            // well.
            GTEST_SKIP() << "no 3.75 GB file can be made here";
        }
        ObjRef picture = ObjRef::adopt(rt::openPictureFile(path));
        DeleteFileA(path.c_str());
        // Only a picture that opened is checked for its pixels.
        EXPECT_EQ(picture.get() != nullptr, c.opens) << c.name;
        if (picture.get()) expectRedOverBlack(picture.get(), c.name);
    }
}

}  // namespace
