// The picture routines of the plug-in callback interface. A plug-in locks a
// picture to read or write its pixels in place, unlocks it when done, and
// draws it into a device context of its own; all three go to the picture's
// image.
#pragma once

#include <windows.h>

#include <cstdint>

#include "object/object.h"

// What lockPictureDescription fills in. pixels is null when the image keeps no
// pixel buffer of its own (a device-dependent bitmap); otherwise rows are
// top-down, bytesPerRow apart, 32 bits a pixel (0x00RRGGBB).
struct PluginPictureDescription {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t bytesPerRow;
    void* pixels;
};

extern "C" {
// Fills the description and holds the picture until the matching unlock;
// returns 1, or 0 (description zeroed) for nil, a picture without an image or
// a null description.
int32_t lockPictureDescription(ObjectInstance* picture, PluginPictureDescription* description);
// Ends one lock; an unlock without a lock does nothing.
void unlockPictureDescription(ObjectInstance* picture);
// Draws the whole picture scaled into the rectangle of the device context,
// transparent when the picture's Transparent is set; nothing for nil
// arguments or a picture without an image.
void drawPicturePrimitive(ObjectInstance* picture, HDC dc, const RECT* destination);
}
