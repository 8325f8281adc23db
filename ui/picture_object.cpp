/*
 * Builds Picture and RGBSurface objects by writing raw fields at fixed layout offsets. A picture
 * holds a heap PictureImage through a raw pointer, along with a transparency flag and a cached
 * Graphics. pictureDestructor unlocks the Graphics before it deletes the image. An RGBSurface
 * locks its picture and stores the image's 32-bit pixel pointer, size and stride, so pixel reads
 * and writes go straight to the image's buffer. drawPicture fills in kNaturalSize arguments and
 * draws at the state's port coordinates.
 */
#include "ui/picture_object.h"

#include "object/class_registry.h"
#include "ui/graphics_object.h"
#include "ui/graphics_state.h"

namespace rt {
namespace {

template <typename T>
T& field(const ObjectInstance* object, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(const_cast<ObjectInstance*>(object)) + offset);
}

}  // namespace

ObjectInstance* newPictureObject(std::unique_ptr<PictureImage> image) {
    ClassRecord* cls = pictureClass();
    // When the class is not available, the unique_ptr still owns the image and frees it on return.
    if (!cls) return nullptr;
    ObjectInstance* picture = newObject(cls);
    field<PictureImage*>(picture, layout::picture::Image) = image.release();
    return picture;
}

ObjectInstance* newPictureFromCompiledData(uint32_t value, const uint8_t* data, uint32_t available) {
    ObjectInstance* picture = newPictureObject(CompiledImage::fromCompiledData(data, available));
    // The value is stored even when the data was malformed and the picture has no image.
    if (picture) field<uint32_t>(picture, layout::picture::Value) = value;
    return picture;
}

PictureImage* pictureImageOf(const ObjectInstance* picture) {
    return picture ? field<PictureImage*>(picture, layout::picture::Image) : nullptr;
}

bool pictureTransparent(const ObjectInstance* picture) {
    return picture && field<int32_t>(picture, layout::picture::Transparent) != 0;
}

void setPictureTransparent(ObjectInstance* picture, bool transparent) {
    if (!picture) return;
    bool was = pictureTransparent(picture);
    field<int32_t>(picture, layout::picture::Transparent) = transparent ? 1 : 0;
    // The image is told only when transparency goes from on to off, so it can drop what
    // transparent drawing built.
    if (was && !transparent)
        if (PictureImage* image = pictureImageOf(picture)) image->transparencyOff();
}

void drawPicture(GraphicsState* state, ObjectInstance* picture, int x, int y, int w, int h, int srcX, int srcY,
                 int srcW, int srcH) {
    PictureImage* image = pictureImageOf(picture);
    if (!state || !image) return;
    int naturalW = 0, naturalH = 0;
    image->size(&naturalW, &naturalH);
    // kNaturalSize resolves to the image size, and an unset source size takes the destination
    // size: a 40x30 image drawn at w=80 with natural height and source gives srcW 80 and srcH 30.
    if (w == kNaturalSize) w = naturalW;
    if (h == kNaturalSize) h = naturalH;
    if (srcW == kNaturalSize) srcW = w;
    if (srcH == kNaturalSize) srcH = h;
    HDC dc = state->context();
    if (!dc) return;
    int left = state->toPortX(x), top = state->toPortY(y);
    image->drawPart(dc, RECT{srcX, srcY, srcX + srcW, srcY + srcH}, RECT{left, top, left + w, top + h},
                    pictureTransparent(picture));
}

ObjectInstance* newRGBSurface(ObjectInstance* picture) {
    PictureImage* image = pictureImageOf(picture);
    ClassRecord* cls = builtInClass("RGBSurface");
    uint8_t* pixels = nullptr;
    int bytesPerRow = 0;
    // Images without a 32-bit buffer give nil.
    if (!image || !cls || !image->pixelBuffer(&pixels, &bytesPerRow)) return nullptr;
    int w = 0, h = 0;
    image->size(&w, &h);
    ObjectInstance* surface = newObject(cls);
    // The surface's lock on the picture is released in rgbSurfaceDestructor.
    lockObject(picture);
    field<ObjectInstance*>(surface, layout::rgbSurface::Picture) = picture;
    field<int32_t>(surface, layout::rgbSurface::Width) = w;
    field<int32_t>(surface, layout::rgbSurface::Height) = h;
    field<uint8_t*>(surface, layout::rgbSurface::Pixels) = pixels;
    field<int32_t>(surface, layout::rgbSurface::BytesPerRow) = bytesPerRow;
    return surface;
}

namespace {
uint32_t* surfacePixelAddress(const ObjectInstance* surface, int x, int y) {
    if (!surface) return nullptr;
    if (x < 0 || y < 0 || x >= field<int32_t>(surface, layout::rgbSurface::Width) ||
        y >= field<int32_t>(surface, layout::rgbSurface::Height))
        return nullptr;
    uint8_t* pixels = field<uint8_t*>(surface, layout::rgbSurface::Pixels);
    if (!pixels) return nullptr;
    // For example, x=2 and y=1 with 40 bytes per row address byte 48; points outside the stored
    // size read as 0, and writes to them are dropped.
    return reinterpret_cast<uint32_t*>(pixels + y * field<int32_t>(surface, layout::rgbSurface::BytesPerRow) + x * 4);
}
}  // namespace

uint32_t rgbSurfacePixel(const ObjectInstance* surface, int x, int y) {
    uint32_t* p = surfacePixelAddress(surface, x, y);
    return p ? *p : 0;
}

void setRGBSurfacePixel(ObjectInstance* surface, int x, int y, uint32_t value) {
    if (uint32_t* p = surfacePixelAddress(surface, x, y)) *p = value;
}

void pictureDestructor(ObjectInstance* picture, ClassRecord*) {
    // The Graphics goes first: its state may still draw on the image's port.
    ObjectInstance*& graphics = field<ObjectInstance*>(picture, layout::picture::Graphics);
    unlockObject(graphics);
    graphics = nullptr;
    PictureImage*& image = field<PictureImage*>(picture, layout::picture::Image);
    delete image;
    image = nullptr;
}

void rgbSurfaceDestructor(ObjectInstance* surface, ClassRecord*) {
    ObjectInstance*& picture = field<ObjectInstance*>(surface, layout::rgbSurface::Picture);
    unlockObject(picture);
    picture = nullptr;
    field<uint8_t*>(surface, layout::rgbSurface::Pixels) = nullptr;
}

}  // namespace rt
