// Entry points of Picture and RGBSurface objects and picture drawing.

#include "ui/graphics_object.h"
#include "ui/picture_object.h"

using rt::PictureImage;

extern "C" {

// A picture the application can draw into; depth 24 is kept as 32 bits.
ObjectInstance* newPicture(int32_t width, int32_t height, int32_t depth) {
    if (depth == 24) depth = 32;
    auto image = rt::DrawableImage::create(width, height, depth);
    if (!image) return nullptr;
    return rt::newPictureObject(std::move(image));
}

int32_t pictureWidthGetter(ObjectInstance* picture, int32_t) {
    int w = 0, h = 0;
    if (PictureImage* image = rt::pictureImageOf(picture)) image->size(&w, &h);
    return w;
}
int32_t pictureHeightGetter(ObjectInstance* picture, int32_t) {
    int w = 0, h = 0;
    if (PictureImage* image = rt::pictureImageOf(picture)) image->size(&w, &h);
    return h;
}

int32_t pictureTransparentGetter(ObjectInstance* picture, int32_t) { return rt::pictureTransparent(picture) ? 1 : 0; }
void pictureTransparentSetter(ObjectInstance* picture, int32_t, int32_t transparent) {
    rt::setPictureTransparent(picture, transparent != 0);
}

ObjectInstance* pictureGraphicsGetter(ObjectInstance* picture, int32_t) {
    PictureImage* image = rt::pictureImageOf(picture);
    if (!image) return nullptr;
    auto** slot = reinterpret_cast<ObjectInstance**>(reinterpret_cast<uint8_t*>(picture) + rt::layout::picture::Graphics);
    if (!*slot) {
        rt::GraphicsState* state = image->newGraphicsState();
        if (!state) return nullptr;
        *slot = rt::newGraphicsObject(state);
    }
    rt::lockObject(*slot);
    return *slot;
}

ObjectInstance* pictureRGBSurfaceGetter(ObjectInstance* picture, int32_t) { return rt::newRGBSurface(picture); }
int32_t rgbSurfaceGetPixel(ObjectInstance* surface, int32_t x, int32_t y) {
    return int32_t(rt::rgbSurfacePixel(surface, x, y));
}
void rgbSurfaceSetPixel(ObjectInstance* surface, int32_t x, int32_t y, int32_t value) {
    rt::setRGBSurfacePixel(surface, x, y, uint32_t(value));
}

void RuntimeGraphicsDrawPicture(ObjectInstance* g, ObjectInstance* picture, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH) {
    rt::drawPicture(rt::graphicsStateOf(g), picture, x, y, w, h, srcX, srcY, srcW, srcH);
}

}  // extern "C"

extern "C" {

// A picture here holds one image (pictures made from multi-image files keep
// the first), so the count is 1 with an image and 0 without.
int32_t pictureImageCountGetter(ObjectInstance* picture, int32_t) { return rt::pictureImageOf(picture) ? 1 : 0; }

// Image 0 of a picture with one image is the picture itself (a new
// reference); any other index, or a picture without an image, gives nil.
ObjectInstance* pictureIndexedImage(ObjectInstance* picture, int32_t index) {
    if (index != 0 || !rt::pictureImageOf(picture)) return nullptr;
    rt::lockObject(picture);
    return picture;
}
}
