/* A plug-in that works on pictures through the picture callbacks: it locks a
 * picture to read and change its pixels in place and draws one into a device
 * context of the caller's. The test calls its exported routines. */
#include <windows.h>

#include "plugin_abi.h"

typedef struct {
    int width;
    int height;
    int bitsPerPixel;
    int bytesPerRow;
    void* pixels;
} PictureDescription;

typedef int (*LockFn)(void* picture, PictureDescription* description);
typedef void (*UnlockFn)(void* picture);
typedef void (*DrawFn)(void* picture, HDC dc, const RECT* destination);

static LockFn lockPicture;
static UnlockFn unlockPicture;
static DrawFn drawPicture;

PLUGIN_EXPORT void MORXPluginMain(Resolver resolve) {
    lockPicture = (LockFn)resolve("lockPictureDescription");
    unlockPicture = (UnlockFn)resolve("UnlockPictureDescription"); /* names are found in any case */
    drawPicture = (DrawFn)resolve("drawPicturePrimitive");
}

/* Inverts every pixel's colour in place; answers width * 1000 + height, or -1
 * when the picture could not be locked and -2 when it has no pixel buffer. */
PLUGIN_EXPORT int pictureInvert(void* picture) {
    PictureDescription d;
    if (!lockPicture || !lockPicture(picture, &d)) return -1;
    if (!d.pixels || d.bitsPerPixel != 32) {
        unlockPicture(picture);
        return -2;
    }
    for (int y = 0; y < d.height; ++y) {
        unsigned* row = (unsigned*)((char*)d.pixels + y * d.bytesPerRow);
        for (int x = 0; x < d.width; ++x) row[x] ^= 0x00FFFFFF;
    }
    unlockPicture(picture);
    return d.width * 1000 + d.height;
}

/* Locks without unlocking, for the test of what a lock holds. */
PLUGIN_EXPORT int pictureLockOnly(void* picture) {
    PictureDescription d;
    return lockPicture(picture, &d);
}
PLUGIN_EXPORT void pictureUnlockOnly(void* picture) { unlockPicture(picture); }

/* Draws the picture into the rectangle (left, top, right, bottom). */
PLUGIN_EXPORT void pictureDrawInto(void* picture, HDC dc, int left, int top, int right, int bottom) {
    RECT r = {left, top, right, bottom};
    drawPicture(picture, dc, &r);
}
