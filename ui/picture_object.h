// Picture objects: instances of the built-in "Picture" class holding an image,
// the Transparent flag and the Graphics they lend; and RGBSurface objects, a
// window onto a picture's 32-bit pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "object/object.h"
#include "ui/picture_image.h"

namespace rt::layout::picture {
constexpr int32_t Value = 16;        // the project item's value word
constexpr int32_t Image = 24;        // PictureImage*, may be null
constexpr int32_t Transparent = 28;  // 32-bit flag
constexpr int32_t Graphics = 32;     // cached Graphics object
}  // namespace rt::layout::picture
namespace rt::layout::rgbSurface {
constexpr int32_t Picture = 24, Width = 28, Height = 32, Pixels = 36, BytesPerRow = 40;
}  // namespace rt::layout::rgbSurface

namespace rt {

class GraphicsState;

// A new Picture (one reference) holding the image (which may be null).
ObjectInstance* newPictureObject(std::unique_ptr<PictureImage> image);
// Project item kind 1: the value word and compiled picture data in place
// (available: how many bytes may be read). Malformed data gives a picture
// without an image.
ObjectInstance* newPictureFromCompiledData(uint32_t value, const uint8_t* data, uint32_t available);

PictureImage* pictureImageOf(const ObjectInstance* picture);
bool pictureTransparent(const ObjectInstance* picture);
void setPictureTransparent(ObjectInstance* picture, bool transparent);

// Draws part of the picture into the state. w, h of -10000 mean the picture's
// size; srcW, srcH of -10000 mean the resolved w, h. Nil picture or image
// draws nothing.
void drawPicture(GraphicsState* state, ObjectInstance* picture, int x, int y, int w, int h, int srcX, int srcY,
                 int srcW, int srcH);
constexpr int kNaturalSize = -10000;

// A new RGBSurface over the picture's 32-bit pixels, or nil when it has none.
ObjectInstance* newRGBSurface(ObjectInstance* picture);
uint32_t rgbSurfacePixel(const ObjectInstance* surface, int x, int y);
void setRGBSurfacePixel(ObjectInstance* surface, int x, int y, uint32_t value);

// Destructor hooks of "Picture" and "RGBSurface".
void pictureDestructor(ObjectInstance* picture, ClassRecord* cls);
void rgbSurfaceDestructor(ObjectInstance* surface, ClassRecord* cls);

}  // namespace rt
