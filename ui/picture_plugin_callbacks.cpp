/*
 * Serves the plug-in picture callbacks. A lock zeroes and fills the description from the picture's
 * image, takes one object reference and counts it in a map shared by the whole process. An unlock
 * acts only while that picture has a count, erasing its entry at zero and dropping one reference.
 * Drawing goes straight to the image, with the picture's Transparent flag.
 */
#include "ui/picture_plugin_callbacks.h"

#include <cstring>
#include <map>

#include "ui/picture_object.h"

namespace rt {
namespace {

// Locks per picture: each holds one reference, so the pixels a plug-in was
// given stay valid even if the application drops the picture meanwhile.
std::map<ObjectInstance*, int>& pictureLocks() {
    static std::map<ObjectInstance*, int> locks;
    return locks;
}

}  // namespace
}  // namespace rt

extern "C" {
using namespace rt;

int32_t lockPictureDescription(ObjectInstance* picture, PluginPictureDescription* description) {
    if (!description) return 0;
    std::memset(description, 0, sizeof *description);
    PictureImage* image = pictureImageOf(picture);
    if (!image) return 0;
    image->prepare();
    image->size(&description->width, &description->height);
    uint8_t* pixels = nullptr;
    int bytesPerRow = 0;
    // With no pixel buffer, bitsPerPixel, bytesPerRow and pixels stay zero from the memset, yet
    // the lock still succeeds and holds a reference.
    if (image->pixelBuffer(&pixels, &bytesPerRow)) {
        description->bitsPerPixel = 32;
        description->bytesPerRow = bytesPerRow;
        description->pixels = pixels;
    }
    lockObject(picture);
    ++pictureLocks()[picture];
    return 1;
}

void unlockPictureDescription(ObjectInstance* picture) {
    auto found = pictureLocks().find(picture);
    if (found == pictureLocks().end()) return;
    if (--found->second == 0) pictureLocks().erase(found);
    unlockObject(picture);
}

void drawPicturePrimitive(ObjectInstance* picture, HDC dc, const RECT* destination) {
    PictureImage* image = pictureImageOf(picture);
    if (!image || !dc || !destination) return;
    image->draw(dc, *destination, pictureTransparent(picture));
}
}
