/* Calls an entry point that no runtime has: binding must refuse the image before
 * anything in it runs, so "ran.txt" must never appear. */
#include "image_io.h"

extern void NoSuchEntryPoint(void);

void ImageMain(void) {
    CloseHandle_(out_open("ran.txt"));
    NoSuchEntryPoint();
}
